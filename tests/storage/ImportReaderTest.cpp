// An import's reading: the encoding told from the bytes, the lines judged with the import's own
// checks, the skipped lines counted by reason and the first of them listed.
#include "storage/ImportReader.h"

#include "storage/TextFile.h"

#include <gtest/gtest.h>

namespace {

// True only for valid UTF-8 holding at least one byte beyond ASCII and no mark. Plain ASCII, a cut
// sequence, an overlong form, a surrogate, a code point past U+10FFFF and marked text all give
// false.
TEST(ImportReader, Utf8IsToldFromValidUtf8BeyondAscii)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ascii only", "AB1;\r\nCD2;\r\n", false},
        {"two-byte letter", "\xC3\x96RS-123;\r\n", true},
        {"three-byte dash",
            "AB\xE2\x80\x93"
            "1;\r\n",
            true},
        {"four-byte sign", "AB\xF0\x9F\x98\x80;\r\n", true},
        {"windows-1252 letter", "\xD6RS-123;\r\n", false},
        {"windows-1252 pair that looks like a lead byte", "\xC3;\r\n", false},
        {"cut at the end", "AB\xC3", false},
        {"overlong slash", "AB\xC0\xAF;", false},
        {"surrogate", "AB\xED\xA0\x80;", false},
        {"past U+10FFFF", "AB\xF4\x90\x80\x80;", false},
        {"with a byte-order mark", "\xEF\xBB\xBF\xC3\x96RS;", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8WithoutMark(c.bytes), c.utf8) << c.name;
}

TEST(ImportReader, BytesGetTheMarkTheyAreReadBy)
{
    const QByteArray utf8 = "\xC3\x96RS-123;\r\n";
    const QByteArray cp1252 = "\xD6RS-123;\r\n";
    const QString oers = QString::fromUtf8("\xC3\x96RS-123;");
    // With Automatic, the UTF-8 bytes and the Windows-1252 bytes of the same text decode to the
    // same line.
    EXPECT_EQ(DecodeTextLines(BytesForEncoding(utf8, TextEncoding::Automatic)), QStringList{oers});
    EXPECT_EQ(DecodeTextLines(BytesForEncoding(cp1252, TextEncoding::Automatic)), QStringList{oers});
    // Windows-1252 chosen: what the file always read as before.
    EXPECT_EQ(BytesForEncoding(utf8, TextEncoding::Windows1252), utf8);
    EXPECT_EQ(BytesForEncoding(cp1252, TextEncoding::Windows1252), cp1252);
    // UTF-8 chosen for bytes that are not: the bad bytes become replacement characters, nothing worse.
    EXPECT_EQ(DecodeTextLines(BytesForEncoding(cp1252, TextEncoding::Utf8)),
        QStringList{QString::fromUtf8("\xEF\xBF\xBDRS-123;")});
    // A mark in the file decides whatever was chosen.
    const QByteArray marked = "\xEF\xBB\xBF\xC3\x96RS;";
    // The file's own mark wins even over a chosen encoding; the bytes come back untouched.
    EXPECT_EQ(BytesForEncoding(marked, TextEncoding::Utf8), marked);
    EXPECT_EQ(EncodingFromName(u"utf-8"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingFromName(u"windows-1252"), TextEncoding::Windows1252);
    EXPECT_EQ(EncodingFromName(u"auto"), TextEncoding::Automatic);
    // An encoding name that is not known gives no value.
    EXPECT_EQ(EncodingFromName(u"latin-9"), std::nullopt);
}

struct ReasonCase {
    const char* name;
    bool wiegand;
    const char* line;
    bool taken;
    SkipReason reason;
};

TEST(ImportReader, EachLineIsTakenOrSkippedWithItsReason)
{
    // 65 characters, a plate the judge refuses as too long.
    const QByteArray tooLong(65, 'X');
    // For taken lines the reason column is not checked and holds only a filler value. A blank
    // inside the first field splits it, so "AB 12;" fails on validity and "WHT 001;100" has too
    // many fields.
    const ReasonCase cases[] = {
        // Unquoted, the period splits at its ";": the two halves are read as the one period.
        {"plate and unquoted period", false, "AB1;20260101-20261231;08:00-17:00(1111100)", true, SkipReason::NoPlate},
        {"unquoted period and a trailing separator", false, "AB1;20260101-20261231;08:00-17:00(1111100);", true,
            SkipReason::NoPlate},
        {"unquoted period and one more field", false, "AB1;20260101-20261231;08:00-17:00(1111100);x", false,
            SkipReason::TooManyFields},
        {"date half alone", false, "AB1;20260101-20261231", false, SkipReason::BadValidity},
        {"date half and separator", false, "AB1;20260101-20261231;", false, SkipReason::BadValidity},
        {"time half that is none", false, "AB1;20260101-20261231;08:00-17:00", false, SkipReason::BadValidity},
        {"card number and a period's time half", false, "AB1;100000;08:00-17:00(1111100)", false,
            SkipReason::BadValidity},
        {"quoted period", false, "AB1;\"20260101-20261231;08:00-17:00(1111100)\"", true, SkipReason::NoPlate},
        {"plate alone", false, "AB1", true, SkipReason::NoPlate},
        {"plate and separator", false, "AB1;", true, SkipReason::NoPlate},
        {"card number as validity", false, "AB1;100000", false, SkipReason::BadValidity},
        {"only punctuation", false, "--;", false, SkipReason::NoPlate},
        {"blank split the plate", false, "AB 12;", false, SkipReason::BadValidity},
        {"third field", false, "AB1;;x", false, SkipReason::TooManyFields},
        {"wiegand", true, "AB1;5", true, SkipReason::NoPlate},
        {"wiegand trailing separator", true, "AB1;5;", true, SkipReason::NoPlate},
        {"wiegand without number", true, "AB1", false, SkipReason::NoSecond},
        {"wiegand bad number", true, "AB1;0", false, SkipReason::BadNumber},
        {"wiegand blank split", true, "WHT 001;100", false, SkipReason::TooManyFields},
    };
    for (const ReasonCase& c : cases) {
        ImportSettings s;
        s.wiegand = c.wiegand;
        ImportLineJudge judge(s);
        // Set beforehand, because it is compared only when the line is refused.
        SkipReason reason = SkipReason::NoPlate;
        EXPECT_EQ(judge.takes(QString::fromLatin1(c.line), &reason), c.taken) << c.name;
        if (!c.taken) {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
    }
    ImportSettings s;
    ImportLineJudge judge(s);
    SkipReason reason = SkipReason::NoPlate;
    QString field;
    // The third argument receives the field that made the line fail, here the whole plate.
    EXPECT_FALSE(judge.takes(QString::fromLatin1(tooLong) + u';', &reason, &field));
    EXPECT_EQ(reason, SkipReason::PlateTooLong);
    EXPECT_EQ(field, QString::fromLatin1(tooLong));
}

TEST(ImportReader, ALargeFileReadInPartsCountsEveryReasonAndListsTheFirstLines)
{
    // Large enough to be read in parts side by side: the counts of each part are added up.
    QByteArray bytes = "plate;validity\r\n";
    const int lines = 200000;
    for (int i = 0; i < lines; ++i) {
        if (i % 1000 == 7)
            bytes += "AB" + QByteArray::number(i) + ";100000\r\n";
        else if (i % 1000 == 8)
            bytes += QByteArray(70, 'Z') + "\r\n";
        else
            bytes += "PL" + QByteArray::number(i) + ";20260101-20261231;08:00-17:00(1111100)\r\n";
    }
    // More than 8 MiB, so the reader splits the work into parts; the checks below show the counts
    // and row numbers still add up.
    ASSERT_GT(bytes.size(), 8 * 1024 * 1024);
    ImportSettings s;
    // The quote is a single quote, so no line here has a quoted field.
    s.quote = u'\'';
    // Unquoted, the periods split at the separator; quoted ones would be taken. Here ',' parts.
    s.delimiter = u',';
    ListRows rows;
    const ImportResult r = ReadImport(bytes, s, rows);
    ASSERT_TRUE(r.file.ok);
    EXPECT_EQ(r.taken, qsizetype(rows.size()));
    EXPECT_EQ(r.file.linesSkipped, 200);
    EXPECT_EQ(r.file.skippedBy[size_t(SkipReason::PlateTooLong)], 200);
    // With "," between fields, "plate;validity" and "AB7;100000" are one field each: plates.
    EXPECT_EQ(r.taken, lines + 1 - 200);
    ASSERT_EQ(r.firstSkipped.size(), size_t(kSkippedLinesShown));
    EXPECT_EQ(r.firstSkipped[0].line, 10);
    EXPECT_EQ(r.firstSkipped[1].line, 1010);
    // Sampled every 9973 rows: the numbers stay consecutive across the parts.
    for (size_t i = 0; i + 1 < rows.size(); i += 9973)
        EXPECT_EQ(rows[i].rowNumber, qint32(i + 1));

    s.delimiter = u';';
    rows.clear();
    const ImportResult semi = ReadImport(bytes, s, rows);
    // Now the heading and the card numbers are no validity; every unquoted period splits at its
    // ";" and is joined again: the import stores the whole period, never a half.
    EXPECT_EQ(semi.taken, lines - 400);
    EXPECT_EQ(semi.file.linesSkipped, 401);
    EXPECT_EQ(semi.file.skippedBy[size_t(SkipReason::PlateTooLong)], 200);
    EXPECT_EQ(semi.file.skippedBy[size_t(SkipReason::BadValidity)], 201);
    EXPECT_EQ(semi.firstSkipped.front().line, 1);
    EXPECT_EQ(semi.firstSkipped.size(), size_t(kSkippedLinesShown));
    ASSERT_EQ(rows.size(), size_t(lines - 400));
    EXPECT_EQ(rows.front().first.toString(), QStringLiteral("PL0"));
    for (size_t i = 0; i < rows.size(); i += 9973)
        EXPECT_EQ(rows[i].second.toString(), QStringLiteral("20260101-20261231;08:00-17:00(1111100)")) << i;
}

TEST(ImportReader, AnUnquotedPeriodIsJoinedIntoOneValidityInListFormAndByColumn)
{
    const QString period = QStringLiteral("20260101-20261231;08:00-17:00(1111100)");
    // The list form (a device's own list file) and an export whose validity is picked by column.
    ImportSettings list;
    ImportSettings picked;
    picked.columns.plate = 2;
    picked.columns.second = 3;
    picked.columns.byColumn = true;
    const struct {
        const char* name;
        const ImportSettings& settings;
        QByteArray bytes;
        qsizetype taken;
        QString skippedField;
    } cases[] = {
        {"list form", list, "AB1;20260101-20261231;08:00-17:00(1111100)\r\nAB2;20260101-20261231;08:00\r\n", 1,
            QStringLiteral("20260101-20261231")},
        {"by column", picked,
            "Smith;AB1;20260101-20261231;08:00-17:00(1111100);dept\r\nJones;AB2;20260101-20261231;x\r\n", 1,
            QStringLiteral("20260101-20261231")},
    };
    for (const auto& c : cases) {
        ListRows rows;
        const ImportResult r = ReadImport(c.bytes, c.settings, rows);
        ASSERT_TRUE(r.file.ok) << c.name;
        ASSERT_EQ(r.taken, c.taken) << c.name;
        EXPECT_EQ(rows[0].first.toString(), QStringLiteral("AB1")) << c.name;
        EXPECT_EQ(rows[0].second.toString(), period) << c.name;
        ASSERT_EQ(r.firstSkipped.size(), 1u) << c.name;
        EXPECT_EQ(r.firstSkipped[0].line, 2) << c.name;
        EXPECT_EQ(r.firstSkipped[0].reason, SkipReason::BadValidity) << c.name;
        EXPECT_EQ(r.firstSkipped[0].field, c.skippedField) << c.name;
    }
    // Another separator never splits a period: nothing is joined across it.
    ImportSettings comma;
    comma.delimiter = u',';
    ImportLineJudge judge(comma);
    // With ',' the period's two halves are no validity, so the line is refused.
    EXPECT_FALSE(judge.takes(u"AB1,20260101-20261231,08:00-17:00(1111100)"));
}

// The report gives the totals, then the count per reason, then each listed line with its reason
// and, where one is known, the field that failed.
TEST(ImportReader, TheReportSaysTakenSkippedWhyAndTheFirstLines)
{
    ImportResult r;
    r.taken = 1;
    r.file.linesSkipped = 2;
    r.file.skippedBy[size_t(SkipReason::BadValidity)] = 1;
    r.file.skippedBy[size_t(SkipReason::NoPlate)] = 1;
    r.firstSkipped.push_back({3, QStringLiteral("AB1;100000"), SkipReason::BadValidity, QStringLiteral("100000")});
    r.firstSkipped.push_back({4, QStringLiteral(";"), SkipReason::NoPlate, QString()});
    EXPECT_EQ(ImportReportText(r, QStringLiteral("white list")),
        QStringLiteral("Imported into the white list: 1 line taken, 2 skipped.\n\n"
                       "Skipped: 1 no plate, 1 not a validity.\n\n"
                       "The first skipped lines:\n"
                       "line 3: \"AB1;100000\" (not a validity: \"100000\")\n"
                       "line 4: \";\" (no plate)"));
}

}  // namespace
