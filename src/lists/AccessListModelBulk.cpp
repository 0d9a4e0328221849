// Bulk commands: each changes the rows in one pass and tells the view once.
#include "lists/AccessListModel.h"

#include "lists/EntryRules.h"
#include "lists/ListChecker.h"

#include <algorithm>
#include <optional>

int AccessListModel::deleteSelected()
{
    if (m_selectedCount == 0)
        return 0;
    beginResetModel();
    const size_t before = m_rows.size();
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }), m_rows.end());
    m_selectedCount = 0;
    endResetModel();
    emit selectionReset();
    touched();
    return static_cast<int>(before - m_rows.size());
}

int AccessListModel::deleteRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }), rows.end());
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
    touched();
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
        const PackedText& plate = m_rows[i].first;
        size_t slot = size_t(plate.withView([](QStringView v) { return qHash(v); })) & maskBits;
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
    touched();
    return removed;
}

template <typename F> void AccessListModel::transformPlates(F&& f)
{
    if (m_rows.empty())
        return;
    // f gives the new text, or nothing where the plate stays as it is.
    for (ListEntry& e : m_rows) {
        std::optional<QString> changed = e.first.withView(f);
        if (changed)
            e.first = *changed;
    }
    emit dataChanged(index(0, 1), index(count() - 1, 1));
    touched();
}

void AccessListModel::removeSpaces()
{
    transformPlates([](QStringView p) -> std::optional<QString> {
        if (!p.contains(u' '))
            return std::nullopt;
        return p.toString().remove(u' ');
    });
}

void AccessListModel::insertSpaces()
{
    transformPlates([](QStringView p) -> std::optional<QString> {
        QString spaced = EntryRules::SpacePlate(p.toString());
        if (spaced == p)
            return std::nullopt;
        return spaced;
    });
}

void AccessListModel::toUpperCase()
{
    transformPlates([](QStringView p) -> std::optional<QString> {
        // Most plates are upper case already; leave them untouched.
        for (QChar c : p) {
            if (c.isLower() || c.isTitleCase() || c.isSurrogate())
                return EntryRules::UpperPlate(p.toString());
        }
        return std::nullopt;
    });
}

std::vector<int> AccessListModel::endedPeriodRows(QDate today) const
{
    std::vector<int> ended;
    if (m_kind != Kind::Plate)
        return ended;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].second.withView([&](QStringView v) { return ListChecker::PeriodEnded(v, today); }))
            ended.push_back(static_cast<int>(i));
    return ended;
}

int AccessListModel::deleteEndedPeriods(QDate today)
{
    return deleteRows(endedPeriodRows(today));
}
