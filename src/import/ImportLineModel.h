#pragma once
// The lines of the file being imported, as a read-only list model over the file's decoded
// text: lines are cut out only when the view asks for the rows it shows, so a file of a
// million lines opens at once.

#include <QAbstractListModel>
#include <QString>
#include <QStringView>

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
};
