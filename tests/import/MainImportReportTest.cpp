// The window's Import as an operator meets it with files from other programs: the question before
// entries are replaced, the encoding of the file, the lines skipped and why, in the preview and
// afterwards.
#include "MainImportFixture.h"

#include "app/ListEdits.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QListView>
#include <QSpinBox>
#include <QTabWidget>

namespace {

const QString kPeriod = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

void showPage(TFormMain& w, int page)
{
    w.PlateLists->PageControlPlateList->setCurrentIndex(page);
    w.UpdateUI();
}

TEST_F(MainImport, AListWithEntriesIsReplacedAddedToOrLeftAsTheOperatorSays)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    list(1).append(QStringLiteral("OLD1"), QString());
    list(1).append(QStringLiteral("NEW1"), QString());
    const QString path = writeFile("white.txt", "NEW1,\r\nNEW2,\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        f.EditDelim->setCurrentIndex(1);
        return int(QDialog::Accepted);
    };

    // Cancel: nothing changes, not even the separator the dialog chose.
    prompts.choice = 2;
    w.Files->mnuFileImportClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "choose");
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Replace the 2 entries of the white list, or add to them? [Replace|Add|Cancel]"));
    ASSERT_EQ(list(1).count(), 2);
    EXPECT_EQ(list(1).entry(0).first, "OLD1");
    EXPECT_EQ(w.workspace().options().delimiter, QChar(u';'));

    // Add: after the entries there, in file order; equal plates are not merged, as on every import.
    prompts.choice = 1;
    prompts.shown.clear();
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 4);
    const char* added[] = {"OLD1", "NEW1", "NEW1", "NEW2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list(1).entry(i).first, QLatin1String(added[i])) << i;
    EXPECT_EQ(w.workspace().options().delimiter, QChar(u','));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Imported into the white list: 2 lines taken, 0 skipped."));
    // One step: undo takes the added entries back.
    ASSERT_TRUE(w.edits().undo());
    EXPECT_EQ(list(1).count(), 2);

    // Replace.
    prompts.choice = 0;
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 2);
    EXPECT_EQ(list(1).entry(0).first, "NEW1");
    EXPECT_EQ(list(1).entry(1).first, "NEW2");

    // An empty list has nothing to lose: no question.
    showPage(w, 2);
    prompts.shown.clear();
    w.Files->mnuFileImportClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "information");
    EXPECT_EQ(list(2).count(), 2);
}

TEST_F(MainImport, AUtf8FileReadsAsUtf8AndTheEncodingCanBeChosen)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    // "ÖRS-123" in UTF-8 without a mark, as spreadsheets and scripts write it.
    const QString path = writeFile("utf8.txt", "\xC3\x96RS-123;\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.Encoding(), TextEncoding::Automatic);
        EXPECT_EQ(f.EditEncoding->currentText(), "Automatic");
        EXPECT_EQ(f.Cell(1, 1), QString::fromUtf8("\xC3\x96RS-123"));
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, QString::fromUtf8("\xC3\x96RS-123"));

    // Chosen by hand, the bytes read as Windows-1252: the preview shows it before OK.
    dialog.execHook = [&](TFormImport& f) {
        f.SetEncoding(TextEncoding::Windows1252);
        EXPECT_EQ(f.Cell(1, 1), QString::fromUtf8("\xC3\x83\xE2\x80\x93RS-123"));
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, QString::fromUtf8("\xC3\x83\xE2\x80\x93RS-123"));

    // A Windows-1252 file reads as before under Automatic; the choice is kept from the last import.
    const QString cp1252 = writeFile("cp1252.txt", "\xD6RS-124;\r\n");
    w.Files->openFileHook = [&] { return cp1252; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.Encoding(), TextEncoding::Windows1252);
        f.SetEncoding(TextEncoding::Automatic);
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, QString::fromUtf8("\xC3\x96RS-124"));
}

TEST_F(MainImport, ThePreviewMarksTheLinesThatWillBeSkippedAndTheResultSaysWhy)
{
    TFormMain& w = openWithDialog();
    showPage(w, 3);
    const QByteArray longPlate(65, 'X');
    const QString path = writeFile("ignore.txt",
        "Plate;Validity\r\nAB1;100000\r\nCD2;\"" + kPeriod.toLatin1() + "\"\r\n" + longPlate
            + ";\r\nEF3 4;\r\nGH5;\r\nLONGPLATE-0042;\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.SkipNote(1), QStringLiteral("skipped: not a validity: \"Validity\""));
        EXPECT_EQ(f.SkipNote(2), QStringLiteral("skipped: not a validity: \"100000\""));
        EXPECT_EQ(f.SkipNote(3), QString());
        EXPECT_EQ(f.SkipNote(4),
            QStringLiteral("skipped: plate longer than 64 characters: \"%1\"").arg(QLatin1String(longPlate)));
        // "EF3 4;" split by its blank into three fields on the ignore list.
        EXPECT_EQ(f.SkipNote(5), QStringLiteral("skipped: not a validity: \"4\""));
        EXPECT_EQ(f.SkipNote(6), QString());
        EXPECT_EQ(f.SkipNote(8), QString());  // past the end of the file
        // Unchecked, the blank stays inside the plate and the line is taken.
        f.chkBlanks->setChecked(false);
        EXPECT_EQ(f.SkipNote(5), QString());
        f.chkBlanks->setChecked(true);
        // Starting at line 2 the heading is no longer shown, nor skipped.
        f.EditRow1->setValue(2);
        EXPECT_EQ(f.SkipNote(1), QStringLiteral("skipped: not a validity: \"100000\""));
        f.EditRow1->setValue(1);
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(3).count(), 3);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "information");
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Imported into the ignore list: 3 lines taken, 4 skipped.\n\n"
                       "Skipped: 1 plate longer than 64 characters, 3 not a validity.\n\n"
                       "The first skipped lines:\n"
                       "line 1: \"Plate;Validity\" (not a validity: \"Validity\")\n"
                       "line 2: \"AB1;100000\" (not a validity: \"100000\")\n"
                       "line 4: \"%1...\" (plate longer than 64 characters: \"%1...\")\n"
                       "line 5: \"EF3 4;\" (not a validity: \"4\")\n\n"
                       "1 plate is longer than the 10 characters the plate field holds: the list keeps it whole, "
                       "the editor would cut it.")
            .arg(QString(60, u'X')));
}

TEST_F(MainImport, TheFilesLinesAboveTheGridMarkTheLinesThatWillBeSkipped)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    const QString path = writeFile("white.txt", "Plate;Validity\r\nAB1;100000\r\nCD2;\r\nEF3 4;\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        const QAbstractItemModel& lines = *f.LB1->model();
        const auto tip = [&](int row) { return lines.data(lines.index(row, 0), Qt::ToolTipRole).toString(); };
        const auto ink = [&](int row) {
            const QVariant v = lines.data(lines.index(row, 0), Qt::ForegroundRole);
            return v.isValid() ? v.value<QBrush>().color() : QColor();
        };
        // The same reasons as the grid gives, line for line, and in the grid's red.
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(tip(row), f.SkipNote(row + 1)) << row;
        EXPECT_EQ(tip(0), QStringLiteral("skipped: not a validity: \"Validity\""));
        EXPECT_EQ(tip(1), QStringLiteral("skipped: not a validity: \"100000\""));
        EXPECT_EQ(tip(2), QString());
        EXPECT_EQ(tip(3), QStringLiteral("skipped: not a validity: \"4\""));
        EXPECT_EQ(ink(0), QColor(170, 0, 0));
        EXPECT_EQ(ink(1), QColor(170, 0, 0));
        EXPECT_FALSE(ink(2).isValid());
        EXPECT_TRUE(lines.data(lines.index(1, 0), Qt::BackgroundRole).isValid());
        EXPECT_FALSE(lines.data(lines.index(2, 0), Qt::BackgroundRole).isValid());
        // The marks follow the choices: blanks kept inside fields take line 4, and a start at line
        // 2 leaves the heading out (grey, not red).
        f.chkBlanks->setChecked(false);
        EXPECT_EQ(tip(3), QString());
        f.EditRow1->setValue(2);
        EXPECT_EQ(tip(0), QStringLiteral("not imported: the import starts at line 2"));
        EXPECT_EQ(ink(0), QColor(128, 128, 128));
        EXPECT_EQ(tip(1), QStringLiteral("skipped: not a validity: \"100000\""));
        // Columns that cannot be read mark nothing.
        f.EditSecondColumn->setValue(1);
        EXPECT_EQ(tip(1), QString());
        return int(QDialog::Rejected);
    };
    w.Files->mnuFileImportClick();
}

TEST_F(MainImport, ACamerasUnquotedPeriodIsReadAsOneValidity)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    // The camera's own form: the period's ";" is the separator too.
    const QString path
        = writeFile("white.txt", "AB1;20260101-20261231;08:00-17:00(1111100)\r\nCD2;20260101-20261231;8 o'clock\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.SkipNote(1), QString());
        EXPECT_EQ(f.SkipNote(2), QStringLiteral("skipped: not a validity: \"20260101-20261231\""));
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, QStringLiteral("AB1"));
    EXPECT_EQ(list(1).entry(0).second, QStringLiteral("20260101-20261231;08:00-17:00(1111100)"));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(
        QLatin1String("Imported into the white list: 1 line taken, 1 skipped.\n\nSkipped: 1 not a validity.")))
        << prompts.shown[0].text.toStdString();
}

TEST_F(MainImport, ALineSplitIntoMoreFieldsThanTheListTakesIsCounted)
{
    TFormMain& w = openWithDialog();
    showPage(w, 0);
    // "WHT 001;100": the blank made three fields; taken as WHT with number 1 it would be wrong.
    const QString path = writeFile("wieg.txt", "WHT 001;100\r\nAB1;5\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.SkipNote(1), QStringLiteral("skipped: more fields than the list takes"));
        EXPECT_EQ(f.SkipNote(2), QString());
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).entry(0).first, "AB1");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.contains(QLatin1String("1 more fields than the list takes")))
        << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(
        prompts.shown[0].text.contains(QLatin1String("line 1: \"WHT 001;100\" (more fields than the list takes)")));
}

}  // namespace
