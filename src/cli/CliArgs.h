#pragma once
// The command line of kova-list-cli taken apart: positional words, options with a value and
// flags, in any order; "--" ends the options.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct CliArgs {
    QStringList positional;
    QHash<QString, QString> values;  // option name without dashes -> its value (the last one given)
    QSet<QString> flags;             // flag names without dashes
    QStringList given;               // every option name in the order given, for the per-command check
    bool help = false;
    QString error;  // set when the line cannot be taken apart

    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
    QString value(const QString& name) const { return values.value(name); }
};

// valueOptions take the next word (or "=value"); flagOptions take none. "-h" and "--help" set help.
CliArgs ParseCliArgs(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flagOptions);
