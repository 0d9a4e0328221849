/*
 * Parses INI text lines into ordered sections of items and writes them back, with lookups that
 * take the first section and key matching a name in any letter case. load fills m_sections; the
 * read methods go through findSection and value; writes go through writeString, which edits an
 * item in place or appends one. Integers are parsed by parseInteger, which readInteger and
 * readBool share.
 */
#include "storage/IniStore.h"

#include "lists/EntryRules.h"

namespace {

// Blanks and control characters at both ends.
QString trimmed(QStringView text)
{
    return EntryRules::TrimBlanks(text).toString();
}

}  // namespace

void IniStore::load(const QStringList& lines)
{
    // Clearing first makes load a replace rather than a merge; current is set again after each
    // push_back, because a push may move the vector's elements.
    m_sections.clear();
    Section* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = trimmed(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            // The name between the brackets is trimmed again, so "[ Main ]" opens section "Main";
            // a repeated name opens a second section that findSection never reaches.
            m_sections.push_back(Section{trimmed(QStringView(line).mid(1, line.size() - 2)), {}});
            current = &m_sections.back();
            continue;
        }
        if (!current)
            continue;
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; a line without one
        // is kept as a non-key item, which toLines writes back as it stands.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            current->items.push_back(
                Item{trimmed(QStringView(line).left(eq)), trimmed(QStringView(line).mid(eq + 1)), true});
        else
            current->items.push_back(Item{line, QString(), false});
    }
}

QStringList IniStore::toLines() const
{
    QStringList lines;
    for (const Section& s : m_sections) {
        lines.append(u'[' + s.name + u']');
        for (const Item& item : s.items)
            lines.append(item.isKey ? item.key + u'=' + item.value : item.key);
        lines.append(QString());
    }
    return lines;
}

const IniStore::Section* IniStore::findSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniStore::Section* IniStore::findSection(const QString& name)
{
    // The non-const lookup reuses the const one; casting the constness away holds because *this is
    // not const in this overload.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

bool IniStore::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniStore::sectionNames() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

std::optional<QString> IniStore::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    for (const Item& item : s->items)
        if (item.isKey && item.key.compare(key, Qt::CaseInsensitive) == 0)
            return item.value;
    return std::nullopt;
}

QString IniStore::readString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

std::optional<int> IniStore::parseInteger(const QString& text)
{
    QStringView t(text);
    bool negative = false;
    // A sign comes before any base prefix: "-$10" is -16, while "$-10" fails on the "-" as a
    // digit.
    if (!t.isEmpty() && (t[0] == u'+' || t[0] == u'-')) {
        negative = t[0] == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (QChar c : t) {
        // HexDigitValue gives hex digits their values, so a decimal text rejects "A".."F" through
        // d >= base.
        const int d = EntryRules::HexDigitValue(c);
        if (d < 0 || d >= base)
            return std::nullopt;
        v = v * quint64(base) + quint64(d);
        // Stopping once v passes 32 bits keeps the 64-bit accumulator from overflowing on long
        // digit strings.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    qint64 r;
    if (base == 16) {
        // Eight hex digits are a 32-bit pattern: $FFFFFFFF is -1.
        r = static_cast<qint32>(static_cast<quint32>(v));
    } else {
        // Decimal allows up to 2147483647, or 2147483648 with a minus, so "-2147483648" gives
        // INT32_MIN while "2147483648" fails.
        if (v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return std::nullopt;
        r = static_cast<qint64>(v);
    }
    if (negative)
        r = -r;
    // Only a negated hex pattern can fall outside here: "-$80000000" is -(-2147483648), which
    // fails.
    if (r < INT32_MIN || r > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(r);
}

int IniStore::readInteger(const QString& section, const QString& key, int def) const
{
    const std::optional<QString> v = value(section, key);
    if (!v)
        return def;
    return parseInteger(*v).value_or(def);
}

bool IniStore::readBool(const QString& section, const QString& key, bool def) const
{
    const std::optional<QString> v = value(section, key);
    if (!v)
        return def;
    const std::optional<int> n = parseInteger(*v);
    // A value that is not a number gives def, not false: "yes" reads as def.
    return n ? *n != 0 : def;
}

void IniStore::writeString(const QString& section, const QString& key, const QString& value)
{
    Section* s = findSection(section);
    if (!s) {
        // A new section keeps the name's letter case as given; later lookups in any case still
        // find it.
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (Item& item : s->items) {
        if (item.isKey && item.key.compare(key, Qt::CaseInsensitive) == 0) {
            item.value = value;
            return;
        }
    }
    // A matching non-key line is never updated; the new key is appended after it.
    s->items.push_back(Item{key, value, true});
}

void IniStore::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniStore::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
