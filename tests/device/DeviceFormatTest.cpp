// Wire formats of the camera: form encoding, multipart body, status answer and version rule,
// response decoding, list lines out and back in, and the send summary.

#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"

#include <gtest/gtest.h>
#include <ostream>

#include <QRegularExpression>

using namespace DeviceFormat;

namespace {

// Row numbers run 1, 2, 3 in the order the pairs are given, matching the numbering the parse tests
// expect from ParseDeviceLines.
ListRows entries(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    ListRows out;
    for (const auto& [first, second] : rows) {
        ListEntry e;
        e.first = QString::fromUtf8(first);
        e.second = QString::fromUtf8(second);
        // The size is taken before push_back, so the first row gets 1.
        e.rowNumber = static_cast<qint32>(out.size() + 1);
        out.push_back(e);
    }
    return out;
}

}  // namespace

TEST(FormEncoding, FollowsTheWhatwgSerialization)
{
    struct Case {
        const char* text;
        const char* encoded;
    };
    // Space becomes '+', and every byte outside alphanumerics and "*-._" is percent-encoded with
    // uppercase hex. That includes '~', and each UTF-8 byte of a letter separately, so é gives
    // %C3%A9.
    const Case cases[] = {
        {"admin", "admin"},
        {"a b", "a+b"},
        {"a&b", "a%26b"},
        {"a=b", "a%3Db"},
        {"\xC3\xA9", "%C3%A9"},
        {"*-._", "*-._"},
        {"~+/%", "%7E%2B%2F%25"},
        {"AZaz09", "AZaz09"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormUrlEncode(QString::fromUtf8(c.text)), QByteArray(c.encoded)) << c.encoded;
}

TEST(FormEncoding, LoginBodyJoinsUserThenPassword)
{
    // Each value is form-encoded on its own, and user and password are joined with '&': "a b"
    // becomes "a+b", and "x&y=é" becomes "x%26y%3D%C3%A9".
    EXPECT_EQ(LoginBody(QStringLiteral("a b"), QString::fromUtf8("x&y=\xC3\xA9")),
        QByteArray("username=a+b&password=x%26y%3D%C3%A9"));
}

TEST(Multipart, BoundaryIsEightHyphensAndFifteenDigitsOfLocalTime)
{
    // Traced for 2023-12-20 07:05:09.042: month "12", year "2023", hour "07", minute "05", second
    // "09" and milliseconds "042" give 15 digits after the eight hyphens.
    const QDateTime t(QDate(2023, 12, 20), QTime(7, 5, 9, 42));
    EXPECT_EQ(MultipartBoundary(t), QByteArray("--------122023070509042"));
    // For any current time the shape must hold, so every field must stay zero-padded to its width.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-{8}\\d{15}$"))
                    .match(QString::fromLatin1(MultipartBoundary(QDateTime::currentDateTime())))
                    .hasMatch());
    // The boundary is appended verbatim after "boundary=", with no quoting.
    EXPECT_EQ(MultipartContentType("--------1"), QByteArray("multipart/form-data; boundary=--------1"));
}

TEST(Multipart, EmptyListBodyByteForByte)
{
    // Each delimiter line is "--" plus the boundary, which gives ten hyphens here. An empty list
    // still leaves the blank content line before the closing delimiter, which ends in "--".
    const QByteArray expected = "----------122023070509042\r\n"
                                "Content-Disposition: form-data; name=\"list\"; filename=\"white.txt\"\r\n"
                                "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
                                "Content-Transfer-Encoding: binary\r\n"
                                "\r\n"
                                "\r\n"
                                "----------122023070509042--\r\n";
    EXPECT_EQ(MultipartBody("--------122023070509042", QStringLiteral("white.txt"), {}), expected);
}

TEST(Multipart, ListBodyByteForByteInUtf8)
{
    // Every list line ends in CRLF, and one more CRLF comes before the closing delimiter. Á goes
    // out as its UTF-8 bytes C3 81, split from "B" in the literal so that \x81B is not read as one
    // escape.
    const QByteArray expected = "--B\r\n"
                                "Content-Disposition: form-data; name=\"list\"; filename=\"wiegandlist.txt\"\r\n"
                                "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
                                "Content-Transfer-Encoding: binary\r\n"
                                "\r\n"
                                "AB12$7\r\n\xC3\x81"
                                "B 1\r\n"
                                "\r\n"
                                "--B--\r\n";
    EXPECT_EQ(MultipartBody("B", QStringLiteral("wiegandlist.txt"),
                  {QStringLiteral("AB12$7"),
                      QString::fromUtf8("\xC3\x81"
                                        "B 1")}),
        expected);
}

TEST(Version, ComparesDotSeparatedNumbers)
{
    struct Case {
        const char* version;
        bool accepted;
    };
    // "4.3.2" is the lowest version accepted, compared part by part as numbers: 4.3.10 passes
    // although "10" sorts before "2" as text, and leading zeros are ignored. A suffix after a
    // number is tolerated. A part beyond 64 bits is still accepted, while empty or non-numeric
    // text is refused.
    const Case cases[] = {
        {"4.3.2", true},
        {"4.3.10", true},
        {"10.0.0", true},
        {"4.4.0", true},
        {"5", true},
        {"4.3.2-rc1", true},
        {"4.3.02", true},
        {"4.10", true},
        {"4.3.1", false},
        {"4.3", false},
        {"4", false},
        {"3.9.9", false},
        {"", false},
        {"abc", false},
        {"4.2.99", false},
        {"99999999999999999999.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVersionAccepted(QString::fromLatin1(c.version)), c.accepted) << c.version;
    // The third parts compare as 9 against 10, not as text.
    EXPECT_LT(CompareVersions(u"4.3.9", u"4.3.10"), 0);
    // A missing trailing part counts as 0, which is why "4.3" is below 4.3.2 in the cases above.
    EXPECT_EQ(CompareVersions(u"4.3", u"4.3.0"), 0);
}

TEST(Version, ReadFromTheStatusAnswer)
{
    struct Case {
        const char* body;
        const char* version;
    };
    // The version is the string at dedized.lpr of a top-level JSON object, with surrounding
    // whitespace and CRLF allowed. Keys are case-sensitive. A dedized that is not an object, an
    // array at the top, non-JSON and an empty body all give an empty string.
    const Case cases[] = {
        {R"({"dedized":{"lpr":"4.3.2"}})", "4.3.2"},
        {"{\"dedized\":{\"lpr\":\"4.4.0\"}}\r\n", "4.4.0"},
        {R"(  {"other":1,"dedized":{"cam":"x","lpr":"5"}}  )", "5"},
        {R"({"dedized":{"lpr":""}})", ""},
        {R"({"dedized":{}})", ""},
        {R"({"dedized":"4.3.2"})", ""},
        {R"({"Dedized":{"lpr":"4.3.2"}})", ""},
        {R"({"lpr":"4.3.2"})", ""},
        {R"([{"dedized":{"lpr":"4.3.2"}}])", ""},
        {"<html>4.3.2</html>", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusVersion(QByteArray(c.body)), QString::fromLatin1(c.version)) << c.body;
}

TEST(Version, StatusAnswerIsDecodedByItsCharsetFirst)
{
    struct Case {
        QByteArray body;
        QByteArray contentType;
        const char* version;
    };
    // Byte E7 is not valid UTF-8, so these cases pass only if a body without a charset is read as
    // Latin-1 before the JSON is parsed.
    const QByteArray latin1 = "{\"site\":\"Gar\xE7on\",\"dedized\":{\"lpr\":\"4.3.2\"}}";
    const QString text = QString::fromUtf8("{\"site\":\"Gar\xC3\xA7on \xE2\x82\xAC\",\"dedized\":{\"lpr\":\"4.5\"}}");
    QByteArray utf16be;
    // Writes the high byte, then the low byte, of each UTF-16 code unit. Every character here, €
    // included, is a single code unit, so no surrogate pairs arise.
    for (QChar c : text)
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    const Case cases[] = {
        {latin1, "", "4.3.2"},
        {latin1, "application/json", "4.3.2"},
        {latin1, "application/json; charset=iso-8859-1", "4.3.2"},
        {text.toUtf8(), "application/json; charset=utf-8", "4.5"},
        {utf16be, "application/json; charset=UTF-16BE", "4.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusVersion(c.body, c.contentType), QString::fromLatin1(c.version)) << c.contentType.constData();
}

TEST(ResponseText, DecodedByDeclaredCharsetElseLatin1)
{
    // The same letter is C3 89 in UTF-8 and the single byte C9 in Latin-1.
    const QByteArray utf8 = "\xC3\x89"
                            "B12";
    EXPECT_EQ(DecodeBody(utf8, "text/plain; charset=utf-8"),
        QString::fromUtf8("\xC3\x89"
                          "B12"));
    // A quoted charset value and an uppercase charset name are accepted too.
    EXPECT_EQ(DecodeBody(utf8, "text/plain; charset=\"UTF-8\""),
        QString::fromUtf8("\xC3\x89"
                          "B12"));
    // With no charset parameter, the byte C9 decodes as Latin-1 É.
    EXPECT_EQ(DecodeBody("\xC9"
                         "B12",
                  "text/plain"),
        QString::fromUtf8("\xC3\x89"
                          "B12"));
    EXPECT_EQ(DecodeBody("\xC9"
                         "B12",
                  ""),
        QString::fromUtf8("\xC3\x89"
                          "B12"));
    // An unknown charset name falls back to Latin-1 as well, rather than failing.
    EXPECT_EQ(DecodeBody("\xC9"
                         "B12",
                  "text/plain; charset=no-such-set"),
        QString::fromUtf8("\xC3\x89"
                          "B12"));
    // There is no charset parameter, yet C3 89 decodes to É, so the UTF-8 declared in the XML
    // prolog is used instead of the Latin-1 fallback.
    EXPECT_EQ(DecodeBody("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\xC3\x89", "application/xml"),
        QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\xC3\x89"));
}

TEST(ResponseText, SplitIntoLinesAtAnyLineEnd)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    // CR, LF and CRLF each end a line, and a final line end adds no empty line. "A\n\r" yields an
    // extra empty line because LF followed by CR counts as two ends, not one CRLF.
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r\nB", {"A", "B"}},
        {"A\rB\nC\r\nD", {"A", "B", "C", "D"}},
        {"A\n\nB\n", {"A", "", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"\n", {""}},
        {"A\n\r", {"A", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(DeviceLinesOut, PlateAloneOrWithSeparatorAndSecondCell)
{
    // Page 0 joins plate and number with '$', and an empty second cell leaves the plate alone. A
    // '$' or spaces inside the plate go out unchanged.
    const auto wiegand = entries({{"AB12", "123"}, {"CD34", ""}, {" x$y ", "0x1F"}});
    EXPECT_EQ(DeviceLines(0, wiegand), (QStringList{"AB12$123", "CD34", " x$y $0x1F"}));
    const auto white = entries({{"AB12", "20231220-20231221;00:00-23:59(1111111)"}, {"CD34", ""}});
    // Every page from 1 up to kDevicePageCount - 1 uses ';' as the separator.
    for (int page = 1; page < kDevicePageCount; ++page)
        EXPECT_EQ(DeviceLines(page, white), (QStringList{"AB12;20231220-20231221;00:00-23:59(1111111)", "CD34"}));
    EXPECT_TRUE(DeviceLines(2, {}).isEmpty());
}

TEST(DeviceLinesOut, AGroupsMergedListWrittenWhereItLiesGivesTheLinesOfItsCopy)
{
    struct Case {
        const char* what;
        ListRows shared;
        ListRows group;
        QStringList lines;  // page 1's
    };
    // In the expected merges, the group's rows come first in their own order, with repeats kept.
    // They are followed by the shared rows whose plate the group lacks, and every shared repeat of
    // a group plate is dropped.
    const Case cases[] = {
        {"a plate in both: the group's entry, first", entries({{"A1", "1"}, {"B2", "2"}, {"C3", ""}}),
            entries({{"B2", "g"}, {"G1", ""}}), {"B2;g", "G1", "A1;1", "C3"}},
        {"a plate the shared list repeats, first, last and side by side, left out every time",
            entries({{"A1", "1"}, {"A1", "2"}, {"X", ""}, {"Y", ""}, {"A1", "3"}}), entries({{"A1", "g"}}),
            {"A1;g", "X", "Y"}},
        {"an empty group list: the shared lines", entries({{"A1", "1"}, {"B2", ""}}), {}, {"A1;1", "B2"}},
        {"an empty shared list: the group's lines, repeats too", {}, entries({{"G1", "g"}, {"G1", "h"}}),
            {"G1;g", "G1;h"}},
        {"every shared plate replaced", entries({{"A1", ""}, {"B2", ""}}), entries({{"B2", "x"}, {"A1", "y"}}),
            {"B2;x", "A1;y"}},
        {"plates kept outside the entry", entries({{"LONGPLATE-OVER-ELEVEN", "s"}, {"\xC5\x90X", "s"}, {"K", ""}}),
            entries({{"\xC5\x90X", "g"}}), {QString::fromUtf8("\xC5\x90X;g"), "LONGPLATE-OVER-ELEVEN;s", "K"}},
    };
    for (const Case& c : cases) {
        FourLists shared;
        FourLists group;
        shared.fill(c.shared);
        group.fill(c.group);
        // The group is added as "Staff" but read as "staff" below, so the expected results require
        // group names to match without regard to case.
        CameraListSet set(shared);
        set.addGroup(QStringLiteral("Staff"), group);
        // Only pages 0 and 1 are walked, and expected lines are given for page 1 alone. The other
        // checks compare the set's output with MergeGroupList and forGroup on both pages.
        for (size_t page = 0; page < 2; ++page) {
            const int p = static_cast<int>(page);
            const QStringList streamed = DeviceLines(p, set.rows(QStringLiteral("staff"), page));
            if (page == 1) {
                EXPECT_EQ(streamed, c.lines) << c.what;
            }
            // The merged row count must match page 1's expected line count on page 0 too.
            EXPECT_EQ(set.rows(QStringLiteral("Staff"), page).size(), size_t(c.lines.size())) << c.what;
            EXPECT_EQ(streamed, DeviceLines(p, MergeGroupList(c.shared, c.group))) << c.what;
            EXPECT_EQ(streamed, DeviceLines(p, set.forGroup(QStringLiteral("Staff"))[page])) << c.what;
            // "Visitors" was never added, so its cameras must get exactly the shared list.
            EXPECT_EQ(DeviceLines(p, set.rows(QStringLiteral("Visitors"), page)), DeviceLines(p, c.shared))
                << c.what << ": a camera of a group not added gets the shared lines";
        }
    }
}

TEST(DeviceLinesIn, FieldSplitting)
{
    struct Case {
        const char* line;
        QStringList fields;
    };
    // A ';' always splits, even when it is last, and spaces stay in the fields. Double quotes
    // protect a ';', a doubled quote stands for one quote, and an unclosed quote runs to the end
    // of the line. An empty line gives no fields at all.
    const Case cases[] = {
        {"", {}},
        {"AB12", {"AB12"}},
        {"AB12;", {"AB12", ""}},
        {";", {"", ""}},
        {" A ; b ", {" A ", " b "}},
        {"a;b;c;d", {"a", "b", "c", "d"}},
        {"\"A;B\";c", {"A;B", "c"}},
        {"\"A\"\"B\";c", {"A\"B", "c"}},
        {"\"AB", {"AB"}},
        {"a;;b", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDeviceLine(QString::fromLatin1(c.line), u';'), c.fields) << c.line;
}

// One parse case: the list page, the raw line, whether a row survives, and its expected plate and
// second cell.
struct ReceiveCase {
    int page;
    const char* line;
    bool kept;
    const char* plate;
    const char* second;
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const ReceiveCase& c, std::ostream* os)
{
    *os << "page " << c.page << " line \"" << c.line << "\"";
}

class ReceiveLines : public ::testing::TestWithParam<ReceiveCase>
{};

TEST_P(ReceiveLines, FollowTheEntryRules)
{
    const ReceiveCase c = GetParam();
    const ListRows got = ParseDeviceLines(c.page, {QString::fromUtf8(c.line)});
    // A single line yields exactly one row or none.
    ASSERT_EQ(got.size(), c.kept ? 1u : 0u);
    if (c.kept) {
        EXPECT_EQ(got[0].first, QString::fromUtf8(c.plate));
        EXPECT_EQ(got[0].second, QString::fromUtf8(c.second));
        EXPECT_EQ(got[0].rowNumber, 1);
    }
}

// On pages 1 and 2, the second and third fields are rejoined with ';' as the second cell, and a
// fourth field is dropped. Page 0 splits at '$', ignores a third part, keeps spaces, takes "0x1F"
// and refuses 0, empty, doubled-'$' or missing numbers.
INSTANTIATE_TEST_SUITE_P(DeviceFiles, ReceiveLines,
    ::testing::Values(ReceiveCase{1, "AB12", true, "AB12", ""}, ReceiveCase{1, "AB12;X", false, "", ""},
        ReceiveCase{1, "AB12;a;b;c", true, "AB12", "a;b"}, ReceiveCase{1, "", false, "", ""},
        ReceiveCase{1, "AB12;", false, "", ""},
        ReceiveCase{
            2, "AB12;20231220-20231221;00:00-23:59(1111111)", true, "AB12", "20231220-20231221;00:00-23:59(1111111)"},
        ReceiveCase{3, " ab 12 ", true, " ab 12 ", ""}, ReceiveCase{3, "--", false, "", ""},
        ReceiveCase{1, "\"A;B\";x;y", true, "A;B", "x;y"}, ReceiveCase{0, "AB12$123", true, "AB12", "123"},
        ReceiveCase{0, "AB12$123$9", true, "AB12", "123"}, ReceiveCase{0, "AB12$0", false, "", ""},
        ReceiveCase{0, "AB12$", false, "", ""}, ReceiveCase{0, "AB12", false, "", ""},
        ReceiveCase{0, "-$5", false, "", ""}, ReceiveCase{0, " AB12 $ 42 ", true, " AB12 ", " 42 "},
        ReceiveCase{0, "AB12$$1F", false, "", ""}, ReceiveCase{0, "AB12$0x1F", true, "AB12", "0x1F"}));

TEST(DeviceLinesIn, FromTheBytesAsFromTheDecodedText)
{
    // Read from the bytes, an answer gives what its decoded text gives, in every charset and for
    // lines that need decoding, unquoting or cleaning among plain ones.
    const QByteArray bodies[] = {
        "AB12\r\nCD34;20231220-20231221;00:00-23:59(1111111)\r\nEF56;x\r\n",
        "AB12$123\nCD34$0\rEF$9$x\r\n\r\nGH$12",
        "\xEF\xBB\xBF"
        "AB12\r\n\xEF\xBB\xBF"
        "CD\r\n",
        "\xC3\x9C"
        "B12;a;b\r\n\xDC"
        "B12\r\nA\xC3\r\nB\xE2\x82\nC\xE2\x82",
        "\"A;B\";x;y\r\nA\tB\r\nA\x01"
        "B$5\r\n\"C\"\"D\"$7\r\n\x7F\r\nZ\0Z\r\n",
        "  \r\n;\r\n$1\r\nAB;\r\nAB;;\r\nAB;;;\r\n",
        "",
        // Bytes that are not UTF-8 before a mark, and between the bytes of a letter.
        "\xFF\xEF\xBB\xBF"
        "AB12\r\nC\xC3\xFF\x9C"
        "D$5\r\n",
    };
    // Covers no type, UTF-8, Latin-1, windows-1252, an unknown charset and XML, crossed with every
    // body and every page.
    const QByteArray types[] = {"", "text/plain; charset=utf-8", "text/plain; charset=ISO-8859-1",
        "text/plain; charset=windows-1252", "text/plain; charset=bogus", "application/xml"};
    for (const QByteArray& type : types) {
        for (const QByteArray& body : bodies) {
            for (int page = 0; page < kDevicePageCount; ++page) {
                qsizetype cleanedText = 0;
                qsizetype cleanedBytes = 0;
                // Decoding first and then parsing the text is the reference. Parsing the raw bytes
                // must give the same rows and the same cleaned count.
                const ListRows want = ParseDeviceText(page, DecodeBody(body, type), &cleanedText);
                const ListRows got = ParseDeviceBody(page, body, type, &cleanedBytes);
                // Row number, plate and second cell are rendered into one string per row, so a
                // mismatch shows all three at once.
                const auto rows = [](const ListRows& r) {
                    QStringList out;
                    for (const ListEntry& e : r)
                        out.append(
                            QStringLiteral("%1|%2|%3").arg(e.rowNumber).arg(e.first.toString(), e.second.toString()));
                    return out;
                };
                EXPECT_EQ(rows(got), rows(want))
                    << type.constData() << " page " << page << " " << body.toHex().constData();
                EXPECT_EQ(cleanedBytes, cleanedText);
            }
        }
    }
}

TEST(WiegandNumbers, ABlankedNumberReadsTheSameInTheRuleTheSortAndDeviceLines)
{
    // " 42 " (stored as typed) is 42 for the entry rule, for the sort and on the way back from
    // a device; one reading of a number everywhere.
    const QString blanked = QStringLiteral(" 42 ");
    // Surrounding spaces are allowed by the entry rule, and the value read is 42.
    EXPECT_TRUE(EntryRules::IsValidWiegandNumber(blanked));
    EXPECT_EQ(EntryRules::ParseWiegandNumber(blanked), 42);

    AccessListModel list(AccessListModel::Kind::Wiegand);
    list.append(QStringLiteral("A"), QStringLiteral("100"));
    list.append(QStringLiteral("B"), blanked);
    list.append(QStringLiteral("C"), QStringLiteral("5"));
    // Sorting on the number column orders the rows 5, 42, 100, which is C, B, A. As text, " 42 "
    // would sort first because of its leading space.
    list.columnClicked(2);
    EXPECT_EQ(list.cell(0, 1), QStringLiteral("C"));
    EXPECT_EQ(list.cell(1, 1), QStringLiteral("B"));
    EXPECT_EQ(list.cell(2, 1), QStringLiteral("A"));

    const QStringList out = DeviceLines(0, list.entries());
    // The number goes out as stored, spaces included.
    EXPECT_EQ(out[1], QStringLiteral("B$ 42 "));
    const ListRows back = ParseDeviceLines(0, out);
    ASSERT_EQ(back.size(), 3u);
    // It comes back with the same spaces, so a round trip does not alter the stored text.
    EXPECT_EQ(back[1].second, blanked);
}

TEST(DeviceLinesIn, DuplicatesStayAndRowsAreNumberedInFileOrder)
{
    // "AB12;X" is refused by the entry rule, while repeats of AB12 are kept.
    const auto got = ParseDeviceLines(1, {"AB12", "AB12;X", "AB12", "CD34"});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, "AB12");
    EXPECT_EQ(got[1].first, "AB12");
    EXPECT_EQ(got[2].first, "CD34");
    // Numbering counts kept rows, so CD34 is row 3 although it is the fourth line.
    EXPECT_EQ(got[2].rowNumber, 3);
}

TEST(SendSummaryText, FailedThenSucceededWithCarriageReturns)
{
    using S = DeviceOutcome::State;
    struct Case {
        std::vector<std::pair<const char*, S>> devices;
        bool cancelled;
        bool show;
        bool isError;
        const char* text;
    };
    // The summary lists failures first, then successes, then the cancellation. Lines end in '\r',
    // and each host appears as "+ host". Hosts never tried are listed only when the run was
    // cancelled. An empty run shows nothing, and any failure among these cases makes isError true.
    const Case cases[] = {
        {{{"A", S::Failed}, {"B", S::Failed}, {"C", S::Succeeded}}, false, true, true,
            "Failed to send to:\r\r+ A\r+ B\r\r\rAll lists successfully sent to :\r\r+ C\r"},
        {{{"A", S::Succeeded}, {"B", S::Succeeded}}, false, true, false,
            "All lists successfully sent to :\r\r+ A\r+ B\r"},
        {{{"A", S::Failed}}, false, true, true, "Failed to send to:\r\r+ A\r\r\r"},
        {{}, false, false, false, ""},
        {{{"A", S::Succeeded}, {"B", S::Failed}, {"C", S::NotTried}}, true, true, true,
            "Failed to send to:\r\r+ B\r\r\rAll lists successfully sent to :\r\r+ A\r\rCancelled, not sent to:\r\r+ "
            "C\r"},
        {{{"A", S::Failed}}, true, true, true, "Failed to send to:\r\r+ A\r\r\rCancelled\r"},
    };
    for (const Case& c : cases) {
        SendAllResult r;
        r.cancelled = c.cancelled;
        for (const auto& [host, state] : c.devices)
            r.devices.push_back({QString::fromLatin1(host), state});
        const SendSummary s = ComposeSendSummary(r);
        EXPECT_EQ(s.show, c.show) << c.text;
        EXPECT_EQ(s.isError, c.isError) << c.text;
        EXPECT_EQ(s.text, QString::fromLatin1(c.text));
    }
    // Only a failed device is marked with 1; success and not tried both give 0.
    EXPECT_EQ((DeviceOutcome{"A", S::Failed}.mark()), 1);
    EXPECT_EQ((DeviceOutcome{"A", S::Succeeded}.mark()), 0);
    EXPECT_EQ((DeviceOutcome{"A", S::NotTried}.mark()), 0);
}
