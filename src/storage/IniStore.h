#pragma once
// An in-memory INI store: sections of "key=value" lines, names matched ignoring letter case,
// the first occurrence of a name counting. Reads and writes text lines, never a file.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniStore
{
public:
    IniStore() = default;
    explicit IniStore(const QStringList& lines) { load(lines); }

    // Replaces the content: lines are trimmed, empty ones and those starting with ";" skipped,
    // "[name]" opens a section, lines before the first section are ignored.
    void load(const QStringList& lines);
    void clear() { m_sections.clear(); }

    // One block per section: "[name]", its lines, then an empty line.
    QStringList toLines() const;

    bool hasSection(const QString& section) const;
    QStringList sectionNames() const;
    bool isEmpty() const { return m_sections.empty(); }

    // The trimmed value of a key, or nothing when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal, or hexadecimal after "0x"/"0X"/"$"; anything else gives def.
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer: 0 false, any other number true; anything else gives def.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // An existing key keeps its place; a new key goes to the end of its section, a new section
    // to the end of the store.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // The integer rule on its own (std::nullopt for a value that is not a number).
    static std::optional<int> parseInteger(const QString& text);

private:
    struct Item {
        QString key;
        QString value;
        bool isKey = true;  // false: a line without "=" kept as it stands
    };
    struct Section {
        QString name;
        std::vector<Item> items;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);

    std::vector<Section> m_sections;
};
