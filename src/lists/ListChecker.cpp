#include "lists/ListChecker.h"

#include "lists/EntryFilter.h"
#include "lists/EntryRules.h"
#include "lists/HostInfo.h"
#include "lists/ListStore.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace ListChecker {
namespace {

// Open-addressing table of row ids; the caller gives each key's hash and says which stored id
// holds an equal key, so keys need not exist as strings. Nothing is allocated per row.
class IdTable
{
public:
    explicit IdTable(size_t n)
    {
        size_t capacity = 16;
        while (capacity < n * 2)
            capacity <<= 1;
        m_slots.assign(capacity, Slot{0, -1});
        m_mask = capacity - 1;
    }
    // The id stored under an equal key, or -1 after storing id.
    template <typename Same> int findOrInsert(size_t hash, int id, Same same)
    {
        size_t slot = hash & m_mask;
        const quint32 tag = quint32(hash >> 32);
        while (m_slots[slot].id >= 0) {
            if (m_slots[slot].tag == tag && same(m_slots[slot].id))
                return m_slots[slot].id;
            slot = (slot + 1) & m_mask;
        }
        m_slots[slot] = Slot{tag, id};
        return -1;
    }
    template <typename Same> int find(size_t hash, Same same) const
    {
        size_t slot = hash & m_mask;
        const quint32 tag = quint32(hash >> 32);
        while (m_slots[slot].id >= 0) {
            if (m_slots[slot].tag == tag && same(m_slots[slot].id))
                return m_slots[slot].id;
            slot = (slot + 1) & m_mask;
        }
        return -1;
    }

private:
    struct Slot {
        quint32 tag;  // high bits of the hash: most unequal keys are told apart without a compare
        qint32 id;
    };
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

size_t mixHash(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return size_t(h);
}

// Hash of the plate as EntryFilter::FoldPlate folds it, and the folded length; no string is made.
size_t foldedPlateHash(QStringView plate, qsizetype& length)
{
    quint64 h = 0xcbf29ce484222325ULL;
    qsizetype len = 0;
    for (QChar ch : plate) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'-')
            continue;
        h = (h ^ EntryFilter::FoldCase(c)) * 0x100000001b3ULL;
        ++len;
    }
    length = len;
    return mixHash(h ^ quint64(len));
}

// The two plates fold to the same key.
bool sameFoldedPlate(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < a.size() && (a[i] == u' ' || a[i] == u'-'))
            ++i;
        while (j < b.size() && (b[j] == u' ' || b[j] == u'-'))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (EntryFilter::FoldCase(a[i].unicode()) != EntryFilter::FoldCase(b[j].unicode()))
            return false;
        ++i;
        ++j;
    }
}

// For each row, the first row of the list with an equal plate: exactly equal, or equal once
// folded. -1 for rows whose (folded) plate is empty.
std::vector<int> firstRowsOfPlates(const ListStore& list, bool folded, IdTable& table)
{
    const int n = list.count();
    std::vector<int> first(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        const PackedText::View held(list.entry(r).first);
        const QStringView plate = held;
        int f;
        if (folded) {
            qsizetype len = 0;
            const size_t h = foldedPlateHash(plate, len);
            if (len == 0)
                continue;
            f = table.findOrInsert(
                h, r, [&](int id) { return sameFoldedPlate(PackedText::View(list.entry(id).first), plate); });
        } else {
            if (plate.isEmpty())
                continue;
            f = table.findOrInsert(mixHash(qHash(plate)), r, [&](int id) { return list.entry(id).first == plate; });
        }
        first[size_t(r)] = f < 0 ? r : f;
    }
    return first;
}

// The groups of rows sharing a first row, each ascending, ordered by first row; with onlyRepeated
// only groups of more than one row. Vectors are made only for the groups returned.
std::vector<std::vector<int>> groupsOf(const std::vector<int>& first, bool onlyRepeated)
{
    std::vector<int> size(first.size(), 0);
    for (int f : first)
        if (f >= 0)
            ++size[size_t(f)];
    std::vector<int> groupIndex(first.size(), -1);
    std::vector<std::vector<int>> groups;
    for (size_t r = 0; r < first.size(); ++r) {
        const int f = first[r];
        if (f < 0 || (onlyRepeated && size[size_t(f)] < 2))
            continue;
        if (size_t(f) == r) {
            groupIndex[r] = int(groups.size());
            groups.emplace_back().reserve(size_t(size[r]));
        }
        groups[size_t(groupIndex[size_t(f)])].push_back(int(r));
    }
    return groups;
}

int dayKey(QDate d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

int digitsAt(QStringView s, qsizetype from, qsizetype count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}  // namespace

namespace {

// The last day of a readable period as yyyymmdd, or -1.
int periodEnd(QStringView validity)
{
    if (validity.size() < 17 || validity[8] != u'-')
        return -1;
    const int end = digitsAt(validity, 9, 8);
    if (end < 0 || !QDate(end / 10000, end / 100 % 100, end % 100).isValid())
        return -1;
    return end;
}

// The detail of a PeriodEnded finding, made once per distinct end date: validity texts repeat a lot.
class EndedDetails
{
public:
    explicit EndedDetails(QDate today)
        : m_today(dayKey(today))
    {}
    // The detail for an ended period, or null when the period has not ended or does not read.
    const QString* detailOf(QStringView validity)
    {
        // Whether and when a period ended depends on its first 17 units only.
        if (validity.size() < 17)
            return nullptr;
        const QStringView head = validity.first(17);
        if (!m_haveLast || head != QStringView(m_lastHead.data(), 17)) {
            std::copy(head.begin(), head.end(), m_lastHead.begin());
            m_haveLast = true;
            const int end = periodEnd(head);
            m_lastEnded = end >= 0 && end < m_today;
            if (m_lastEnded)
                m_lastDetail = detailFor(end);
        }
        return m_lastEnded ? &m_lastDetail : nullptr;
    }

private:
    QString detailFor(int end)
    {
        auto it = m_details.find(end);
        if (it == m_details.end()) {
            const QString digits = QStringLiteral("%1").arg(end, 8, 10, QLatin1Char('0'));
            it = m_details.insert(
                end, QStringLiteral("ended ") + digits.mid(0, 4) + u'-' + digits.mid(4, 2) + u'-' + digits.mid(6, 2));
        }
        return *it;
    }

    int m_today;
    bool m_haveLast = false;
    std::array<QChar, 17> m_lastHead;
    bool m_lastEnded = false;
    QString m_lastDetail;
    QHash<int, QString> m_details;
};

}  // namespace

bool PeriodEnded(QStringView validity, QDate today)
{
    const int end = periodEnd(validity);
    return end >= 0 && end < dayKey(today);
}

std::vector<Finding> CheckLists(const std::array<const ListStore*, 4>& lists, QDate today)
{
    std::vector<Finding> out;
    const ListStore* white = lists[1];
    const ListStore* black = lists[2];

    // (a) White and black: folded plates, as the find box compares them.
    if (white && black && white->count() > 0 && black->count() > 0) {
        IdTable table(size_t(white->count()));
        const std::vector<int> whiteFirst = firstRowsOfPlates(*white, true, table);
        // (first white row of the group, black row), black rows ascending.
        std::vector<std::pair<int, int>> hits;
        for (int r = 0; r < black->count(); ++r) {
            const PackedText::View held(black->entry(r).first);
            const QStringView plate = held;
            qsizetype len = 0;
            const size_t h = foldedPlateHash(plate, len);
            if (len == 0)
                continue;
            const int first = table.find(
                h, [&](int id) { return sameFoldedPlate(PackedText::View(white->entry(id).first), plate); });
            if (first >= 0)
                hits.emplace_back(first, r);
        }
        std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        // White rows of the groups hit, gathered in one pass.
        std::vector<int> hitIndex(whiteFirst.size(), -1);
        std::vector<std::vector<int>> whiteRows;
        for (const auto& [first, r] : hits) {
            if (hitIndex[size_t(first)] < 0) {
                hitIndex[size_t(first)] = int(whiteRows.size());
                whiteRows.emplace_back();
            }
        }
        for (size_t r = 0; r < whiteFirst.size(); ++r)
            if (whiteFirst[r] >= 0 && hitIndex[size_t(whiteFirst[r])] >= 0)
                whiteRows[size_t(hitIndex[size_t(whiteFirst[r])])].push_back(int(r));
        const QString alsoBlack = QStringLiteral("also on the black list");
        const QString alsoWhite = QStringLiteral("also on the white list");
        for (size_t i = 0; i < hits.size();) {
            std::vector<int> b;
            const int first = hits[i].first;
            for (; i < hits.size() && hits[i].first == first; ++i)
                b.push_back(hits[i].second);
            std::vector<int>& w = whiteRows[size_t(hitIndex[size_t(first)])];
            out.push_back(
                {FindingKind::WhiteAndBlack, 1, white->entry(w.front()).first.toString(), std::move(w), alsoBlack});
            out.push_back(
                {FindingKind::WhiteAndBlack, 2, black->entry(b.front()).first.toString(), std::move(b), alsoWhite});
        }
    }

    // (b) Duplicates within a list: exact plates, as "Delete duplicates" removes them.
    for (int page = 0; page < 4; ++page) {
        const ListStore* list = lists[size_t(page)];
        if (!list)
            continue;
        IdTable table(size_t(list->count()));
        for (std::vector<int>& rows : groupsOf(firstRowsOfPlates(*list, false, table), true)) {
            const QString detail = QString::number(rows.size()) + QStringLiteral(" entries");
            out.push_back(
                {FindingKind::Duplicate, page, list->entry(rows.front()).first.toString(), std::move(rows), detail});
        }
    }

    // (c) Ended periods, one finding per entry.
    EndedDetails ended(today);
    for (int page = 1; page < 4; ++page) {
        const ListStore* list = lists[size_t(page)];
        if (!list)
            continue;
        for (int r = 0; r < list->count(); ++r) {
            const ListEntry& e = list->entry(r);
            if (const QString* detail = ended.detailOf(PackedText::View(e.second)))
                out.push_back({FindingKind::PeriodEnded, page, e.first.toString(), {r}, *detail});
        }
    }

    // (d) What a camera would refuse.
    const QString noPlate = QStringLiteral("no plate");
    const QString noNumber = QStringLiteral("no valid wiegand id-number");
    for (int page = 0; page < 4; ++page) {
        const ListStore* list = lists[size_t(page)];
        if (!list)
            continue;
        for (int r = 0; r < list->count(); ++r) {
            const ListEntry& e = list->entry(r);
            if (!EntryRules::IsValidPlate(PackedText::View(e.first)))
                out.push_back({FindingKind::Rejected, page, e.first.toString(), {r}, noPlate});
            else if (page == 0 && !EntryRules::IsValidWiegandNumber(PackedText::View(e.second)))
                out.push_back({FindingKind::Rejected, page, e.first.toString(), {r}, noNumber});
            else if (page > 0 && !EntryRules::IsReadableValidity(PackedText::View(e.second)))
                // A camera reads no period from it: the entry would hold always, or not at all.
                out.push_back({FindingKind::Rejected, page, e.first.toString(), {r},
                    QStringLiteral("validity \"%1\" cannot be read").arg(e.second.toString())});
        }
    }
    return out;
}

QString KindText(FindingKind kind)
{
    switch (kind) {
    case FindingKind::WhiteAndBlack: return QStringLiteral("On white and black list");
    case FindingKind::Duplicate: return QStringLiteral("Duplicate");
    case FindingKind::PeriodEnded: return QStringLiteral("Period ended");
    case FindingKind::Rejected: return QStringLiteral("Rejected by the camera");
    case FindingKind::PlainHttp: return QStringLiteral("Plain http");
    case FindingKind::WeakPassword: return QStringLiteral("Weak password");
    }
    return {};
}

QString KindKey(FindingKind kind)
{
    switch (kind) {
    case FindingKind::WhiteAndBlack: return QStringLiteral("white-and-black");
    case FindingKind::Duplicate: return QStringLiteral("duplicate");
    case FindingKind::PeriodEnded: return QStringLiteral("ended");
    case FindingKind::Rejected: return QStringLiteral("rejected");
    case FindingKind::PlainHttp: return QStringLiteral("plain-http");
    case FindingKind::WeakPassword: return QStringLiteral("weak-password");
    }
    return {};
}

QString ListTitle(int page)
{
    static const char* const kTitles[5]
        = {"Wiegand match list", "White list", "Black list", "Ignore list", "Device list"};
    return page >= 0 && page < 5 ? QString::fromLatin1(kTitles[page]) : QString();
}

std::vector<Finding> CheckDevices(const ListStore& hosts)
{
    std::vector<Finding> plain;
    std::vector<Finding> weak;
    for (int row = 0; row < hosts.count(); ++row) {
        const THostInfo d = HostAt(hosts, row);
        if (!HostUsesTls(d.hostname))
            plain.push_back({FindingKind::PlainHttp, kDeviceListFindings, d.hostname, {row}, kPlainHttpWarning});
        QString why;
        if (d.password.isEmpty())
            why = QStringLiteral("the password is empty");
        else if (d.password.compare(d.username, Qt::CaseInsensitive) == 0)
            why = QStringLiteral("the password is the user name");
        else if (d.password == QLatin1String("admin") || d.password == QLatin1String("12345")
            || d.password.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            why = QStringLiteral("the password is a well-known default");
        if (!why.isEmpty())
            weak.push_back({FindingKind::WeakPassword, kDeviceListFindings, d.hostname, {row}, why});
    }
    plain.insert(plain.end(), weak.begin(), weak.end());
    return plain;
}

}  // namespace ListChecker
