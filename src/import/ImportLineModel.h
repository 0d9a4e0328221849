#pragma once
// The lines of the file being imported, as a read-only list model: the view asks only for
// the rows it shows, so a file of a million lines opens at once.

#include <QAbstractListModel>
#include <QStringList>

class ImportLineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ImportLineModel(QObject* parent = nullptr);

    // Replaces the lines in one reset.
    void setLines(QStringList lines);
    const QStringList& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_lines;
};
