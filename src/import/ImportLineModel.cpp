#include "import/ImportLineModel.h"

#include "storage/TextFile.h"

ImportLineModel::ImportLineModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void ImportLineModel::setText(QString text)
{
    beginResetModel();
    m_text = std::move(text);
    m_lines.clear();
    const QChar* base = m_text.constData();
    ForEachTextLine(QStringView(m_text), [&](QStringView line, qsizetype) {
        m_lines.push_back({line.data() - base, line.size()});
    });
    m_lines.shrink_to_fit();
    endResetModel();
}

QStringView ImportLineModel::line(qsizetype i) const
{
    if (i < 0 || i >= lineCount())
        return {};
    const Span& s = m_lines[static_cast<size_t>(i)];
    return QStringView(m_text).sliced(s.start, s.length);
}

int ImportLineModel::rowCount(const QModelIndex& parent) const
{
    // The spin box stops at 999999 anyway; the view cannot count beyond int.
    return parent.isValid() ? 0 : static_cast<int>(qMin<qsizetype>(lineCount(), INT_MAX));
}

QVariant ImportLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lineCount() || role != Qt::DisplayRole)
        return QVariant();
    return line(index.row()).toString();
}

Qt::ItemFlags ImportLineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
