#pragma once
// One line of a list text file as a delimited record: fields joined by a separator, quoted
// when they hold the quote character, the separator or a blank.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// Splits a line into its fields. Blanks (codes 1 to 32) separate fields like the separator
// but never make an empty field; a character 0 ends the line. With blanksSeparate false only
// the separator and quotes split: blanks inside a field stay, those around it are dropped.
QStringList ReadRecord(QStringView line, QChar delimiter, QChar quote, bool blanksSeparate = true);

// Reads at most maxFields fields into fields[0..] and returns how many were read; faster than
// ReadRecord when only the first fields matter (later fields are not scanned).
int ReadRecordFields(
    QStringView line, QChar delimiter, QChar quote, QString* fields, int maxFields, bool blanksSeparate = true);

// Calls sink with each field in turn (a view valid during the call) until it returns false;
// spares a copy of fields the caller only looks at.
void ReadRecordViews(QStringView line, QChar delimiter, QChar quote, const std::function<bool(QStringView field)>& sink,
    bool blanksSeparate = true);

// Joins fields into one line, quoting a field that holds the quote character, the separator
// or a character with a code from 1 to 32 (quote characters doubled inside).
QString WriteRecord(const QStringList& fields, QChar delimiter, QChar quote);

// Appends the line of a two-field record to out (no line end).
void AppendRecord2(QString& out, QStringView first, QStringView second, QChar delimiter, QChar quote);
