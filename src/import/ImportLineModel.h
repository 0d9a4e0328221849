#pragma once
// The lines of the file being imported, as a read-only list model over the file's decoded
// text: lines are cut out only when the view asks for the rows it shows, so a file of a
// million lines opens at once.

#include "storage/ImportReader.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class ImportLineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ImportLineModel(QObject* parent = nullptr);

    // Replaces the text in one reset; lines end at CR LF, CR or LF as in every list file.
    void setText(QString text);
    qsizetype lineCount() const { return static_cast<qsizetype>(m_lines.size()); }
    // Line i (from 0); valid until the next setText.
    QStringView line(qsizetype i) const;

    // The lines are judged as the import will read them: those it skips show in red with the
    // reason in their tooltip, those before its first line in grey. nullopt: nothing is marked
    // (columns that cannot be read). Each shown line is judged once, when the view asks for it.
    void setImportSettings(const std::optional<ImportSettings>& settings);
    // "skipped: not a validity: "100000"" for line i (from 0); empty when it is taken, lies
    // before the first line imported or nothing is judged.
    QString skipNote(qsizetype i) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    QString m_text;
    std::vector<Span> m_lines;
    std::optional<ImportSettings> m_settings;
    // The judge reads on from one line to the next (equal periods share a text): it is the model's alone.
    mutable std::unique_ptr<ImportLineJudge> m_judge;
    mutable QHash<qsizetype, QString> m_notes;  // the lines judged so far: their note
};
