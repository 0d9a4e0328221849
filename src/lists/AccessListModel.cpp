#include "lists/AccessListModel.h"

#include "lists/EntryRules.h"
#include "lists/HostInfo.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <numeric>

const QString AccessListModel::kPasswordMask = QStringLiteral("************");

AccessListModel::AccessListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_sortColumn(kind == Kind::Host ? -1 : 0)
{}

QString AccessListModel::cell(int row, int column) const
{
    if (row < 0 || row >= count())
        return {};
    const ListEntry& e = entry(row);
    switch (column) {
    case 0: return e.captionText();
    case 1: return e.first.toString();
    case 2: return e.second.toString();
    default: return {};
    }
}

void AccessListModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= count() || column < 0 || column > 2)
        return;
    ListEntry& e = m_rows[static_cast<size_t>(row)];
    switch (column) {
    case 0: e.caption = text; break;
    case 1: e.first = text; break;
    case 2: e.second = text; break;
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    touched();
}

void AccessListModel::touched()
{
    ++m_revision;
    emit contentChanged();
}

int AccessListModel::findItem(const QString& text, int column) const
{
    if (column < 0 || column > 2)
        return -1;
    const int n = count();
    for (int r = 0; r < n; ++r) {
        const ListEntry& e = m_rows[static_cast<size_t>(r)];
        switch (column) {
        case 0:
            if (e.captionText().compare(text, Qt::CaseInsensitive) == 0)
                return r;
            break;
        case 1:
            if (e.first == text)
                return r;
            break;
        case 2:
            if (e.second == text)
                return r;
            break;
        }
    }
    return -1;
}

int AccessListModel::append(const QString& first, const QString& second)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    ListEntry e;
    e.first = first;
    e.second = second;
    e.rowNumber = row + 1;
    m_rows.push_back(std::move(e));
    endInsertRows();
    touched();
    return row;
}

int AccessListModel::appendHost(const QString& host, const QString& user, const QString& password)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    ListEntry e;
    e.caption = host;
    e.first = user;
    e.second = password;
    e.rowNumber = row + 1;
    m_rows.push_back(std::move(e));
    endInsertRows();
    touched();
    return row;
}

int AccessListModel::addOrUpdate(const QString& first, const QString& second, bool update)
{
    if (!update)
        return append(first, second);
    int row = findItem(first, 1);
    if (row >= 0) {
        if (m_rows[static_cast<size_t>(row)].second != second)
            setCell(row, 2, second);
    } else {
        row = append(first, second);
    }
    setSelected(row, true);
    emit scrollToRowRequested(row);
    return row;
}

void AccessListModel::replaceAll(ListRows&& rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // One pass over a list that may hold a million rows: numbers for new rows, and the selection.
    ListRows& v = m_rows.mut();
    int selected = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        ListEntry& e = v[i];
        if (e.rowNumber == 0 && e.caption.isNull())
            e.rowNumber = static_cast<qint32>(i + 1);
        selected += e.selected ? 1 : 0;
    }
    m_selectedCount = selected;
    endResetModel();
    emit selectionReset();
    touched();
}

void AccessListModel::appendAll(ListRows&& rows)
{
    if (rows.empty())
        return;
    if (m_rows.empty()) {
        // Taking the vector over avoids holding two copies of a large list at once.
        replaceAll(std::move(rows));
        return;
    }
    beginResetModel();
    const size_t base = m_rows.size();
    m_rows.reserve(base + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ListEntry& e = rows[i];
        if (e.rowNumber == 0 && e.caption.isNull())
            e.rowNumber = static_cast<qint32>(base + i + 1);
        m_rows.push_back(std::move(e));
    }
    recountSelection();
    endResetModel();
    emit selectionReset();
    touched();
}

void AccessListModel::clearList()
{
    beginResetModel();
    m_rows = ListRows();
    m_selectedCount = 0;
    endResetModel();
    if (m_kind == Kind::Host) {
        m_sortColumn = -1;
    } else {
        m_sortColumn = 0;
        m_sortAscending = true;
    }
    emit selectionReset();
    touched();
}

bool AccessListModel::isSelected(int row) const
{
    return row >= 0 && row < count() && m_rows[static_cast<size_t>(row)].selected;
}

void AccessListModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= count())
        return;
    ListEntry& e = m_rows[static_cast<size_t>(row)];
    if (e.selected == selected)
        return;
    e.selected = selected;
    m_selectedCount += selected ? 1 : -1;
    emit dataChanged(index(row, 0), index(row, 2), {Qt::BackgroundRole});
    emit rowSelectionChanged(row, selected);
}

int AccessListModel::setRowsSelected(int first, int last, bool selected)
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    int changed = -1;
    for (int row = first; row <= last; ++row) {
        ListEntry& e = m_rows[static_cast<size_t>(row)];
        if (e.selected != selected) {
            e.selected = selected;
            changed = row;
            m_selectedCount += selected ? 1 : -1;
        }
    }
    if (changed >= 0)
        emit rowFlagsChanged();
    return changed;
}

int AccessListModel::setRowsSelected(std::span<const int> rows, bool selected)
{
    int changed = -1;
    for (int row : rows) {
        if (row < 0 || row >= count())
            continue;
        ListEntry& e = m_rows[static_cast<size_t>(row)];
        if (e.selected != selected) {
            e.selected = selected;
            m_selectedCount += selected ? 1 : -1;
            changed = row;
        }
    }
    if (changed >= 0)
        emit rowFlagsChanged();
    return changed;
}

void AccessListModel::setSelection(std::span<const int> rows)
{
    for (ListEntry& e : m_rows)
        e.selected = false;
    for (int row : rows)
        if (row >= 0 && row < count())
            m_rows[static_cast<size_t>(row)].selected = true;
    recountSelection();
    if (count() > 0)
        emit rowFlagsChanged();
    emit selectionReset();
}

int AccessListModel::firstSelected() const
{
    if (m_selectedCount == 0)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> AccessListModel::selectedRows() const
{
    std::vector<int> out;
    out.reserve(static_cast<size_t>(m_selectedCount));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            out.push_back(static_cast<int>(i));
    return out;
}

void AccessListModel::selectAll()
{
    for (ListEntry& e : m_rows)
        e.selected = true;
    m_selectedCount = count();
    if (count() > 0)
        emit rowFlagsChanged();
    emit selectionReset();
}

int AccessListModel::deselectAll()
{
    int last = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected) {
            m_rows[i].selected = false;
            last = static_cast<int>(i);
        }
    }
    m_selectedCount = 0;
    if (last >= 0)
        emit rowFlagsChanged();
    emit selectionReset();
    return last;
}

int AccessListModel::mark(int row) const
{
    return (row >= 0 && row < count()) ? m_rows[static_cast<size_t>(row)].mark : 0;
}

void AccessListModel::setMark(int row, int mark)
{
    if (row < 0 || row >= count())
        return;
    m_rows[static_cast<size_t>(row)].mark = static_cast<qint8>(mark);
    emit dataChanged(index(row, 0), index(row, 2), {Qt::BackgroundRole});
}

int AccessListModel::selectMarked(int mark)
{
    int selected = 0;
    for (ListEntry& e : m_rows) {
        e.selected = e.mark == mark;
        selected += e.selected ? 1 : 0;
    }
    m_selectedCount = selected;
    if (count() > 0)
        emit rowFlagsChanged();
    emit selectionReset();
    return selected;
}

int AccessListModel::countMarked(int mark) const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [mark](const ListEntry& e) { return e.mark == mark; }));
}

void AccessListModel::resetMarks()
{
    for (ListEntry& e : m_rows)
        e.mark = 0;
    if (count() > 0)
        emit rowFlagsChanged();
}

void AccessListModel::recountSelection()
{
    m_selectedCount
        = static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }));
}

int AccessListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int AccessListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QString AccessListModel::displayText(int row, int column) const
{
    if (column == 2) {
        if (m_kind == Kind::Plate)
            return EntryRules::ValidityText(cell(row, 2));
        if (m_kind == Kind::Host)
            return kPasswordMask;
    }
    return cell(row, column);
}

namespace {

// The mark of a device reached over plain http: an open, orange padlock of the theme, or a drawn
// orange dot where the theme has none.
QIcon plainHttpIcon()
{
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("security-low"));
        if (!themed.isNull())
            return themed;
        QPixmap dot(16, 16);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 120, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(8, 5, 8, 9);
        p.drawPoint(8, 12);
        return QIcon(dot);
    }();
    return icon;
}

}  // namespace

QVariant AccessListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    case Qt::BackgroundRole:
        if (!e.selected)
            return {};
        if (m_kind != Kind::Host)
            return QBrush(QColor(153, 204, 255));
        return QBrush(e.mark == 1 ? QColor(255, 100, 100) : QColor(100, 255, 100));
    case Qt::DecorationRole:
        if (m_kind == Kind::Host && index.column() == 0 && !HostUsesTls(e.captionText()))
            return plainHttpIcon();
        return {};
    case Qt::ToolTipRole:
        if (m_kind == Kind::Host && index.column() == 0 && !HostUsesTls(e.captionText()))
            return kPlainHttpWarning;
        return {};
    default: return {};
    }
}

QVariant AccessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (m_kind) {
    case Kind::Wiegand: {
        static const char* const h[] = {" ", "number plate", "wiegand id-number"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    case Kind::Plate: {
        static const char* const h[] = {" ", "number plate", "validity"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    case Kind::Host: {
        static const char* const h[] = {"hostname / ip-address", "username", "password"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    }
    return {};
}
