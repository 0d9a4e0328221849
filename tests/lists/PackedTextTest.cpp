// The packed texts of an entry give back exactly what was put in, whichever form they chose.
#include "lists/PackedText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// inlineForm is the form the case expects PackedText to choose.
struct TextCase {
    const char* name;
    QString text;
    bool inlineForm;
};

// Per these cases, up to eleven Latin-1 characters stay inline and twelve go to the heap, and a
// text with a character outside Latin-1 takes the heap form even when short; a NUL character is
// kept.
std::vector<TextCase> textCases()
{
    return {
        {"Empty", QStringLiteral(""), true},
        {"Plate", QStringLiteral("AB 123 CD"), true},
        {"ElevenLatin1", QStringLiteral("ABCDEFGHIJK"), true},
        {"TwelveGoesToTheHeap", QStringLiteral("ABCDEFGHIJKL"), false},
        {"LatinOneAccents", QString::fromUtf8("\xc3\x84\xc3\x96\xc3\x9c-\xc3\xbf"), true},
        {"EuroSignIsNotLatin1",
            QString::fromUtf8("\xe2\x82\xac"
                              "12"),
            false},
        {"Cyrillic",
            QString::fromUtf8("\xd0\x90\xd0\x91"
                              "123"),
            false},
        {"NulCharacter", QString(QChar(0)) + QStringLiteral("A"), true},
        {"Validity", QStringLiteral("202601010000-202712312359;1111100"), false},
        {"SurrogatePair", QString::fromUtf8("\xf0\x9f\x9a\x97"), false},
    };
}

class PackedTextCases : public ::testing::TestWithParam<TextCase>
{};

// Each case checks the round trip, size, emptiness, comparison with QString and that View and
// withView see the same characters.
TEST_P(PackedTextCases, GivesBackTheTextAndKeepsItsForm)
{
    const TextCase& c = GetParam();
    PackedText t(c.text);
    EXPECT_EQ(t.toString(), c.text);
    EXPECT_FALSE(t.toString().isNull());
    EXPECT_EQ(t.isInline(), c.inlineForm);
    EXPECT_EQ(t.size(), c.text.size());
    EXPECT_EQ(t.isEmpty(), c.text.isEmpty());
    EXPECT_TRUE(t == c.text);
    EXPECT_EQ(PackedText::View(t).view(), QStringView(c.text));
    EXPECT_EQ(t.withView([](QStringView v) { return v.toString(); }), c.text);

    // Copies compare equal in either order of forms, and a copy outlives its source.
    PackedText copy;
    {
        // The source lives in an inner scope, so the copy must still give its text after the
        // source is destroyed.
        PackedText source(c.text);
        copy = source;
        EXPECT_TRUE(copy == source);
    }
    EXPECT_EQ(copy.toString(), c.text);

    // A text one character longer, or differing in its last character, is not equal.
    const QString longer = c.text + u'X';
    EXPECT_FALSE(t == PackedText(longer));
    EXPECT_FALSE(t == longer);
    if (!c.text.isEmpty()) {
        QString other = c.text;
        // Flipping the lowest bit of the last character's code gives a text of equal length that
        // differs only at the end.
        other[other.size() - 1] = QChar(other.back().unicode() ^ 1);
        EXPECT_FALSE(t == PackedText(other));
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Texts, PackedTextCases, ::testing::ValuesIn(textCases()),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// A default or null QString gives a null text and an empty literal a non-null empty one, for
// PackedText and SharedText alike.
TEST(PackedText, NullStaysApartFromEmpty)
{
    EXPECT_TRUE(PackedText().isNull());
    EXPECT_TRUE(PackedText().toString().isNull());
    EXPECT_TRUE(PackedText(QString()).isNull());
    EXPECT_FALSE(PackedText(QStringLiteral("")).isNull());
    EXPECT_FALSE(PackedText(QStringLiteral("")).toString().isNull());

    EXPECT_TRUE(SharedText().isNull());
    EXPECT_TRUE(SharedText(QString()).isNull());
    EXPECT_FALSE(SharedText(QStringLiteral("")).isNull());
    EXPECT_FALSE(SharedText(QStringLiteral("")).toString().isNull());
    EXPECT_EQ(SharedText(QStringLiteral("cam-1:80")).toString(), QStringLiteral("cam-1:80"));
}

TEST(PackedText, ReassignmentBetweenFormsFreesAndKeepsTheRightText)
{
    const QString longText = QStringLiteral("a validity text longer than eleven");
    PackedText a(longText);
    // While b shares a's block, assigning a new text to a must leave b's text intact.
    PackedText b = a;  // shares the block
    a = QStringLiteral("AB1");
    EXPECT_EQ(a.toString(), QStringLiteral("AB1"));
    EXPECT_EQ(b.toString(), longText);
    b = a;
    EXPECT_TRUE(b.isInline());
    a = longText;
    PackedText moved = std::move(a);
    // The moved-from object is left null.
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(moved.toString(), longText);
    const PackedText& self = moved;
    moved = self;  // self-assignment keeps the text
    EXPECT_EQ(moved.toString(), longText);
    // Assigning a null QString makes the text null again.
    moved = QString();
    EXPECT_TRUE(moved.isNull());
}

TEST(PackedText, ComparesLikeTheTextsItHolds)
{
    const PackedText abc(QStringLiteral("abc"));
    // compare gives the same result as QStringView::compare and takes an optional case
    // sensitivity.
    EXPECT_EQ(abc.compare(u"abd"), QStringView(u"abc").compare(u"abd"));
    EXPECT_EQ(abc.compare(u"ABC", Qt::CaseInsensitive), 0);
    EXPECT_NE(abc.compare(u"ABC"), 0);
    EXPECT_TRUE(abc == QLatin1StringView("abc"));
    EXPECT_FALSE(abc == QLatin1StringView("abcd"));
}

}  // namespace
