/*
 * Checks the record reader and writer against tables of cases. ReadRecord splits one line into
 * fields under a given delimiter and quote character. WriteRecord and AppendRecord2 build a line
 * from fields, and ReadRecordFields fills a caller's array with at most a given number of fields
 * and returns how many it read. Each table row carries a UTF-16 name that is printed when its
 * expectation fails, so one loop covers many cases. The round-trip test feeds WriteRecord's output
 * back through ReadRecord for every pair of awkward values under four formats, so the two
 * directions must agree.
 */
#include "storage/RecordFormat.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char16_t* name;
    QString line;
    char16_t delimiter;
    char16_t quote;
    QStringList fields;
};

// Contains ';' and parentheses, so under the default ';' and '"' format it must be written quoted
// and read back from quotes. The reading, writing and round-trip tests all use it.
const QString kValidity = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

TEST(RecordFormat, ReadingFollowsTheRecordRules)
{
    // The rows pin down these reading rules. Unquoted blanks and control characters (space, tab,
    // \x01) trim fields and separate them, and a run of them counts once. Each delimiter yields a
    // field on both sides, but blanks after the last one yield none. A quote opens only at a
    // field's start, a doubled quote inside stands for one, and an unterminated quote runs to the
    // line's end. A zero character ends the line. Example: six quotes read as open, two doubled
    // pairs and close, giving one field of two quotes.
    const ReadCase cases[] = {
        {u"wiegand entry", "AB12CD;123456", ';', '"', {"AB12CD", "123456"}},
        {u"empty validity", "AB12CD;", ';', '"', {"AB12CD", ""}},
        {u"quoted validity with separator", "AB12CD;\"" + kValidity + "\"", ';', '"', {"AB12CD", kValidity}},
        {u"quoted plate with spaces", "\"AB 12 CD\";123456", ';', '"', {"AB 12 CD", "123456"}},
        {u"unquoted space splits", "AB 12;1234", ';', '"', {"AB", "12", "1234"}},
        {u"empty line", "", ';', '"', {}},
        {u"blanks only", "  \t \x01 ", ';', '"', {}},
        {u"two separators", "A;;B", ';', '"', {"A", "", "B"}},
        {u"separator first", ";A", ';', '"', {"", "A"}},
        {u"separator alone", ";", ';', '"', {"", ""}},
        {u"trailing separator", "A;B;", ';', '"', {"A", "B", ""}},
        {u"separator then blanks", "A; \t", ';', '"', {"A"}},
        {u"blanks around fields", "  A ;  B  ", ';', '"', {"A", "B"}},
        {u"run of blanks", "A   B", ';', '"', {"A", "B"}},
        {u"control char separates", QString("A") + QChar(1) + "B", ';', '"', {"A", "B"}},
        {u"tab separated read with ;", "AB12\t123", ';', '"', {"AB12", "123"}},
        {u"tab separator, doubled", "A\t\tB", '\t', '"', {"A", "B"}},
        {u"tab separator, trailing", "A\t", '\t', '"', {"A"}},
        {u"space separator", " A  B ", ' ', '"', {"A", "B"}},
        {u"quoted then text", "\"AB\"CD;1", ';', '"', {"AB", "CD", "1"}},
        {u"doubled quote", "\"A\"\"B\";1", ';', '"', {"A\"B", "1"}},
        {u"only doubled quotes", "\"\"\"\"\"\"", ';', '"', {"\"\""}},
        {u"empty quoted", "\"\";x", ';', '"', {"", "x"}},
        {u"unterminated quote", "\"AB;12 x", ';', '"', {"AB;12 x"}},
        {u"unterminated with doubled", "\"A\"\"B", ';', '"', {"A\"B"}},
        {u"quote inside unquoted", "A\"B;1", ';', '"', {"A\"B", "1"}},
        {u"quoted then separator last", "\"A B\";", ';', '"', {"A B", ""}},
        {u"zero ends the line", QString("A;B") + QChar(0) + ";C", ';', '"', {"A", "B"}},
        {u"apostrophe and comma", "'a,b','it''s',c", ',', '\'', {"a,b", "it's", "c"}},
        {u"double quote is plain with apostrophe", "\"a\",b", ',', '\'', {"\"a\"", "b"}},
        {u"non-ASCII kept", QString::fromUtf16(u"\u00C1RV\u00CDZ;\u0150"), ';', '"',
            {QString::fromUtf16(u"\u00C1RV\u00CDZ"), QString::fromUtf16(u"\u0150")}},
    };
    for (const ReadCase& c : cases) {
        // delimiter and quote are kept as char16_t so the table stays compact, and they are
        // widened to QChar here.
        EXPECT_EQ(ReadRecord(c.line, QChar(c.delimiter), QChar(c.quote)), c.fields)
            << QString::fromUtf16(c.name).toStdString();
    }
}

struct WriteCase {
    const char16_t* name;
    QStringList fields;
    char16_t delimiter;
    char16_t quote;
    QString line;
};

TEST(RecordFormat, WritingQuotesOnlyWhatNeedsIt)
{
    // A field is quoted when it holds the delimiter, the quote, a blank or a control character,
    // and its inner quotes are doubled. Letters above ASCII stay plain, and a delimiter above 255
    // is expected to leave its field unquoted. No fields give an empty line, and two empty fields
    // give a lone ';'.
    const WriteCase cases[] = {
        {u"wiegand entry", {"AB12CD", "123456"}, ';', '"', "AB12CD;123456"},
        {u"empty validity", {"AB12CD", ""}, ';', '"', "AB12CD;"},
        {u"validity with separator", {"AB12CD", kValidity}, ';', '"', "AB12CD;\"" + kValidity + "\""},
        {u"plate with spaces", {"AB 12 CD", "123456"}, ';', '"', "\"AB 12 CD\";123456"},
        {u"quote doubled", {"A\"B", "1"}, ';', '"', "\"A\"\"B\";1"},
        {u"tab inside", {"A\tB"}, ';', '"', "\"A\tB\""},
        {u"control char inside", {QString("A") + QChar(1)}, ';', '"', QString("\"A") + QChar(1) + "\""},
        {u"two empty fields", {"", ""}, ';', '"', ";"},
        {u"no fields", {}, ';', '"', ""},
        {u"latin-1 letters unquoted", {QString::fromUtf16(u"\u00C1RV\u00CDZ"), "x"}, ';', '"',
            QString::fromUtf16(u"\u00C1RV\u00CDZ;x")},
        {u"semicolon plain with tab separator", {"AB;CD", "1"}, '\t', '"', "AB;CD\t1"},
        {u"separator above 255 never quotes", {QString::fromUtf16(u"A\u2022B"), "1"}, u'\u2022', '"',
            QString::fromUtf16(u"A\u2022B\u20221")},
        {u"apostrophe quoting", {"it's", "a,b"}, ',', '\'', "'it''s','a,b'"},
        {u"double quote plain with apostrophe", {"\"x\"", "1"}, ',', '\'', "\"x\",1"},
        {u"three fields", {"A", "B", "C D"}, ';', '"', "A;B;\"C D\""},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(WriteRecord(c.fields, QChar(c.delimiter), QChar(c.quote)), c.line)
            << QString::fromUtf16(c.name).toStdString();
        // AppendRecord2 appends a two-field line to an existing string; started on an empty
        // string, it must match WriteRecord byte for byte.
        if (c.fields.size() == 2) {
            QString out;
            AppendRecord2(out, c.fields[0], c.fields[1], QChar(c.delimiter), QChar(c.quote));
            EXPECT_EQ(out, c.line) << QString::fromUtf16(c.name).toStdString();
        }
    }
}

TEST(RecordFormat, WrittenPairsReadBackUnchanged)
{
    const QStringList values = {"AB12CD", "", "AB 12", " lead", "trail ", "A;B", "\"", "a\"\"b", "x\ty", kValidity,
        QString::fromUtf16(u"\u0150\u20AC"), "'", ",", "$1F"};
    const std::pair<char16_t, char16_t> formats[] = {{';', '"'}, {',', '\''}, {'\t', '"'}, {' ', '"'}};
    for (const auto& [delimiter, quote] : formats) {
        for (const QString& plate : values) {
            if (plate.isEmpty())
                continue;  // an empty first field is an empty line's business
            for (const QString& second : values) {
                const QString line = WriteRecord({plate, second}, QChar(delimiter), QChar(quote));
                const QStringList back = ReadRecord(line, QChar(delimiter), QChar(quote));
                // With a blank as separator an empty last field has nothing to stand on.
                QStringList expected{plate, second};
                // E.g. {"AB12CD", ""} under tab writes "AB12CD\t", and the reader drops the
                // trailing tab as a blank, so only the plate comes back.
                if (second.isEmpty() && delimiter <= 32)
                    expected = QStringList{plate};
                EXPECT_EQ(back, expected) << line.toStdString();
            }
        }
    }
}

TEST(RecordFormat, ReadingOnlyTheFirstFieldsStopsEarly)
{
    QString fields[2];
    // Reading stops after two of the four fields and returns 2; C and D are never read.
    EXPECT_EQ(ReadRecordFields(u"A;B;C;D", u';', u'"', fields, 2), 2);
    EXPECT_EQ(fields[0], "A");
    EXPECT_EQ(fields[1], "B");
    // A line of blanks yields zero fields, just as ReadRecord returns an empty list for it.
    EXPECT_EQ(ReadRecordFields(u"  ", u';', u'"', fields, 2), 0);
    EXPECT_EQ(ReadRecordFields(u"\"X Y\"", u';', u'"', fields, 2), 1);
    EXPECT_EQ(fields[0], "X Y");
    // A trailing delimiter still counts: the second field is read as empty.
    EXPECT_EQ(ReadRecordFields(u"A;", u';', u'"', fields, 2), 2);
    EXPECT_EQ(fields[1], "");
}

}  // namespace
