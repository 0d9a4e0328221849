#include "lists/AccessListModel.h"

#include "lists/EntryRules.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <numeric>

const QString AccessListModel::kPasswordMask = QStringLiteral("************");

AccessListModel::AccessListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_sortColumn(kind == Kind::Host ? -1 : 0)
{
}

QString AccessListModel::cell(int row, int column) const
{
    if (row < 0 || row >= count())
        return {};
    const ListEntry& e = entry(row);
    switch (column) {
    case 0: return e.captionText();
    case 1: return e.first;
    case 2: return e.second;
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
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowNumber == 0 && m_rows[i].caption.isNull())
            m_rows[i].rowNumber = static_cast<qint32>(i + 1);
    recountSelection();
    endResetModel();
    emit selectionReset();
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
}

void AccessListModel::clearList()
{
    beginResetModel();
    ListRows().swap(m_rows);
    m_selectedCount = 0;
    endResetModel();
    if (m_kind == Kind::Host) {
        m_sortColumn = -1;
    } else {
        m_sortColumn = 0;
        m_sortAscending = true;
    }
    emit selectionReset();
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
        emit dataChanged(index(first, 0), index(last, 2), {Qt::BackgroundRole});
    return changed;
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
        emit dataChanged(index(0, 0), index(count() - 1, 2), {Qt::BackgroundRole});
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
        emit dataChanged(index(0, 0), index(count() - 1, 2), {Qt::BackgroundRole});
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

void AccessListModel::resetMarks()
{
    for (ListEntry& e : m_rows)
        e.mark = 0;
    if (count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, 2), {Qt::BackgroundRole});
}

int AccessListModel::deleteSelected()
{
    if (m_selectedCount == 0)
        return 0;
    beginResetModel();
    const size_t before = m_rows.size();
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }),
                 m_rows.end());
    m_selectedCount = 0;
    endResetModel();
    emit selectionReset();
    return static_cast<int>(before - m_rows.size());
}

int AccessListModel::deleteRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }),
               rows.end());
    if (rows.empty())
        return 0;
    beginResetModel();
    size_t out = 0;
    size_t k = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (k < rows.size() && static_cast<size_t>(rows[k]) == i) {
            ++k;
            continue;
        }
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        ++out;
    }
    m_rows.resize(out);
    recountSelection();
    endResetModel();
    emit selectionReset();
    return static_cast<int>(rows.size());
}

int AccessListModel::deleteDuplicates()
{
    // One pass with an open-addressing table of the rows kept so far; the first row of each
    // plate survives. Rows are compacted in place, so nothing is allocated per row.
    const size_t n = m_rows.size();
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity <<= 1;
    std::vector<qint32> table(capacity, -1);
    const size_t maskBits = capacity - 1;
    size_t out = 0;
    int removed = 0;
    for (size_t i = 0; i < n; ++i) {
        const QString& plate = m_rows[i].first;
        size_t slot = size_t(qHash(plate)) & maskBits;
        bool duplicate = false;
        while (table[slot] >= 0) {
            if (m_rows[size_t(table[slot])].first == plate) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & maskBits;
        }
        if (duplicate) {
            ++removed;
            continue;
        }
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        table[slot] = static_cast<qint32>(out);
        ++out;
    }
    if (removed == 0)
        return 0;
    beginResetModel();
    m_rows.resize(out);
    recountSelection();
    endResetModel();
    emit selectionReset();
    return removed;
}

template <typename F> void AccessListModel::transformPlates(F&& f)
{
    if (m_rows.empty())
        return;
    for (ListEntry& e : m_rows)
        f(e.first);
    emit dataChanged(index(0, 1), index(count() - 1, 1));
}

void AccessListModel::removeSpaces()
{
    transformPlates([](QString& p) {
        if (p.contains(u' '))
            p.remove(u' ');
    });
}

void AccessListModel::insertSpaces()
{
    transformPlates([](QString& p) { p = EntryRules::SpacePlate(p); });
}

void AccessListModel::toUpperCase()
{
    transformPlates([](QString& p) {
        // Most plates are upper case already; keep them shared instead of copying.
        for (QChar c : std::as_const(p)) {
            if (c.isLower() || c.isTitleCase() || c.isSurrogate()) {
                p = EntryRules::UpperPlate(p);
                return;
            }
        }
    });
}

void AccessListModel::setSortState(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
}

bool AccessListModel::isNumberColumn(int column) const
{
    switch (m_kind) {
    case Kind::Wiegand: return column == 0 || column == 2;
    case Kind::Plate: return column == 0;
    case Kind::Host: return false; // host names sort as text
    }
    return false;
}

void AccessListModel::columnClicked(int column)
{
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    sortBy(m_sortColumn, m_sortAscending);
}

int AccessListModel::compareRows(int a, int b) const
{
    if (m_sortColumn < 0 || m_sortColumn > 2)
        return 0;
    int r = 0;
    if (isNumberColumn(m_sortColumn)) {
        const qint64 x = m_sortColumn == 0 && entry(a).caption.isNull()
            ? entry(a).rowNumber
            : EntryRules::ParseWiegandNumber(cell(a, m_sortColumn));
        const qint64 y = m_sortColumn == 0 && entry(b).caption.isNull()
            ? entry(b).rowNumber
            : EntryRules::ParseWiegandNumber(cell(b, m_sortColumn));
        r = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        r = EntryRules::CompareText(cell(a, m_sortColumn), cell(b, m_sortColumn));
    }
    return m_sortAscending ? r : -r;
}

namespace {

// Sort key of a text cell: the first eight code units, a-z folded, packed so that comparing
// the two words compares those units in order. Only equal keys need the whole texts.
struct TextKey {
    quint64 hi = 0;
    quint64 lo = 0;
    qint32 row = 0;
};

TextKey makeTextKey(QStringView s, int row)
{
    TextKey k;
    k.row = row;
    for (qsizetype i = 0; i < 8; ++i) {
        quint64 u = 0;
        if (i < s.size()) {
            u = s[i].unicode();
            if (u >= 'a' && u <= 'z')
                u -= 32;
        }
        if (i < 4)
            k.hi = (k.hi << 16) | u;
        else
            k.lo = (k.lo << 16) | u;
    }
    return k;
}

} // namespace

void AccessListModel::sortBy(int column, bool ascending)
{
    if (column < 0 || column > 2 || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged();
    const size_t n = m_rows.size();
    std::vector<int> order(n);

    if (isNumberColumn(column)) {
        // Read every number once instead of in every comparison.
        std::vector<std::pair<qint64, qint32>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const ListEntry& e = m_rows[i];
            const qint64 key = (column == 0 && e.caption.isNull())
                ? e.rowNumber
                : EntryRules::ParseWiegandNumber(column == 0 ? e.captionText() : (column == 1 ? e.first : e.second));
            keys[i] = {key, static_cast<qint32>(i)};
        }
        std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        for (size_t i = 0; i < n; ++i)
            order[i] = keys[i].second;
    } else {
        auto text = [&](int i) -> QStringView {
            const ListEntry& e = m_rows[size_t(i)];
            return column == 1 ? QStringView(e.first) : (column == 2 ? QStringView(e.second) : QStringView(e.caption));
        };
        std::vector<TextKey> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = makeTextKey(text(int(i)), int(i));
        std::stable_sort(keys.begin(), keys.end(), [&](const TextKey& a, const TextKey& b) {
            int c;
            if (a.hi != b.hi)
                c = a.hi < b.hi ? -1 : 1;
            else if (a.lo != b.lo)
                c = a.lo < b.lo ? -1 : 1;
            else
                c = EntryRules::CompareText(text(a.row), text(b.row));
            return ascending ? c < 0 : c > 0;
        });
        for (size_t i = 0; i < n; ++i)
            order[i] = keys[i].row;
    }

    ListRows sorted;
    sorted.reserve(n);
    for (int i : order)
        sorted.push_back(std::move(m_rows[size_t(i)]));
    m_rows.swap(sorted);

    // Persistent indexes (the view's current item) follow their rows.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        std::vector<int> newPos(n);
        for (size_t i = 0; i < n; ++i)
            newPos[size_t(order[i])] = static_cast<int>(i);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(index(newPos[size_t(i.row())], i.column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged();
    emit selectionReset();
}

void AccessListModel::recountSelection()
{
    m_selectedCount = static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }));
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

QVariant AccessListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::BackgroundRole:
        if (!e.selected)
            return {};
        if (m_kind != Kind::Host)
            return QBrush(QColor(153, 204, 255));
        return QBrush(e.mark == 1 ? QColor(255, 100, 100) : QColor(100, 255, 100));
    default:
        return {};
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
