/*
 * Tests the text file layer. DecodeTextLines and EncodeTextLines turn bytes into lines and back,
 * ReadTextFile and WriteTextFile work on disk, and WriteFileAtomic must replace a file only once
 * the new content is complete. Two QSaveFile subclasses make a save fail at chosen points. One
 * refuses writes beyond a byte budget. The other makes the folder read-only after the last byte
 * and drops this thread's override capabilities, so the final replace fails even for root.
 * FileSizeLimit adds a third failure, enforced by the operating system.
 */
#include "storage/TextFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

using namespace filestest;

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

TEST(TextFile, DecodingFindsEncodingAndLineEnds)
{
    // The expected results set these rules. CR LF, a lone CR and a lone LF each end a line, but LF
    // followed by CR is two ends. A final end adds no empty line. A zero byte or zero character
    // stops the text. Without a byte order mark the bytes are read as Windows-1252, even when they
    // would be valid UTF-8.
    const DecodeCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"lone LF, last line without end", "a\nb", {"a", "b"}},
        {"empty line inside", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty text", "", {}},
        {"one line end", "\r\n", {""}},
        {"end then empty line", "a\n\n", {"a", ""}},
        {"zero byte ends the text", QByteArray("a\0b\r\nc", 6), {"a"}},
        {"Windows-1252 without mark", "\x80\xC1\x8D", {QString::fromUtf16(u"\u20AC\u00C1\u008D")}},
        {"UTF-8 without mark is read as 1252", "\xC3\x81", {QString::fromUtf16(u"\u00C3\u0081")}},
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\x81\xC5\x90\r\nx", {QString::fromUtf16(u"\u00C1\u0150"), "x"}},
        {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
        {"UTF-16 LE",
            QByteArray("\xFF\xFE"
                       "a\0\r\0\n\0P\x01",
                10),
            {"a", QString::fromUtf16(u"\u0150")}},
        {"UTF-16 BE", QByteArray("\xFE\xFF\0a\0\r\x01P", 8), {"a", QString::fromUtf16(u"\u0150")}},
        {"UTF-16 zero character ends",
            QByteArray("\xFF\xFE"
                       "a\0\0\0b\0",
                8),
            {"a"}},
        {"UTF-16 odd last byte dropped",
            QByteArray("\xFF\xFE"
                       "a\0b",
                5),
            {"a"}},
    };
    // Every case runs even after one fails, and each failure is tagged with its case name.
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeTextLines(c.bytes), c.lines) << c.name;
}

struct EncodeCase {
    const char* name;
    QStringList lines;
    QByteArray bytes;
};

TEST(TextFile, EncodingIs1252UnlessCharactersWouldBeLost)
{
    // The output is Windows-1252 with CR LF after every line. It switches to UTF-8 with a mark
    // only when some character has no single-byte form.
    const EncodeCase cases[] = {
        {"no lines, no bytes", {}, ""},
        {"every line ends with CR LF", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"1252 characters stay single bytes", {QString::fromUtf16(u"\u00C1\u20AC\u0160")}, "\xC1\x80\x8A\r\n"},
        {"a character outside 1252 makes it UTF-8 with mark", {"A", QString::fromUtf16(u"\u0150\u00C1")},
            "\xEF\xBB\xBF"
            "A\r\n\xC5\x90\xC3\x81\r\n"},
        // Found by fuzzing: the reader took the text's own U+FEFF for a second mark and lost it.
        {"a text beginning with U+FEFF keeps it behind the mark", {QString(QChar(0xFEFF)) + u'A'},
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "A\r\n"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(show(EncodeTextLines(c.lines)), show(c.bytes)) << c.name;
        // The round trip must give the lines back. This is what catches a reader that strips the
        // text's own leading U+FEFF as if it were a second mark.
        EXPECT_EQ(DecodeTextLines(EncodeTextLines(c.lines)), c.lines) << c.name;
    }
}

class TextFileOnDisk : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(TextFileOnDisk, ReadReportsMissingAndUnreadableFiles)
{
    // A missing file reports exists false, which separates a file that was never there from one
    // that could not be read.
    const TextReadResult missing = ReadTextFile(path("none.txt"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.ok);

    // A folder exists but cannot be read as text, so the result is exists true, ok false, and an
    // error message.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("adir"));
    const TextReadResult dir = ReadTextFile(path("adir"));
    EXPECT_TRUE(dir.exists);
    EXPECT_FALSE(dir.ok);
    EXPECT_FALSE(dir.error.isEmpty());

    ASSERT_TRUE(writeBytes(path("a.txt"), "x\r\ny"));
    const TextReadResult ok = ReadTextFile(path("a.txt"));
    EXPECT_TRUE(ok.exists && ok.ok);
    EXPECT_EQ(ok.lines, (QStringList{"x", "y"}));
}

TEST_F(TextFileOnDisk, WriteReplacesTheFileWithTheGivenPermissions)
{
    const QString file = path("s.ini");
    ASSERT_TRUE(writeBytes(file, "old content that is longer"));
    // The old file is made readable by group and others, so the 0600 check below proves the write
    // applies the given permissions instead of keeping the old ones.
    ASSERT_TRUE(QFile::setPermissions(
        file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    QString error;
    ASSERT_TRUE(WriteTextFile(file, {"new"}, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        << error.toStdString();
    EXPECT_EQ(readBytes(file), "new\r\n");
    EXPECT_EQ(modeOf(file), 0600u);

    const QString fresh = path("fresh.ini");
    ASSERT_TRUE(WriteTextFile(fresh, {"x"}, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(modeOf(fresh), 0600u);
    // Exactly the two targets remain, so no temporary file was left beside them.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "nothing left beside the targets";
}

// A save file whose device gives up after a few bytes.
class FailingSaveFile : public QSaveFile
{
public:
    FailingSaveFile(const QString& name, qint64 budget)
        : QSaveFile(name)
        , m_budget(budget)
    {}

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        // Any single write larger than the remaining budget fails whole with -1 instead of writing
        // part of the data. For example, with a budget of 4, any write of more than 4 bytes fails.
        if (len > m_budget)
            return -1;
        m_budget -= len;
        return QSaveFile::writeData(data, len);
    }

private:
    qint64 m_budget;
};

TEST_F(TextFileOnDisk, FailedWriteLeavesTheOldFileWhole)
{
    const QString file = path("list.lst");
    ASSERT_TRUE(writeBytes(file, "AB12;1\r\n"));
    FailingSaveFile device(file, 4);
    QString error;
    EXPECT_FALSE(WriteFileAtomic(device, QByteArray(4096, 'x'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(file), "AB12;1\r\n");

    {
        // Under a 16-byte limit the temporary copy cannot hold 100 lines, so the write fails. The
        // block ends the limit before the old file is read back.
        FileSizeLimit limit(16);
        EXPECT_FALSE(WriteTextFile(file, QStringList(100, "CD34;2"), &error));
    }
    EXPECT_EQ(readBytes(file), "AB12;1\r\n");
    // Only the original is left, so the failed temporary file was removed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"list.lst"});

    // The error for a folder that does not exist must name the path it was writing.
    EXPECT_FALSE(WriteTextFile(path("missing/list.lst"), {"x"}, &error));
    EXPECT_TRUE(error.contains("missing/list.lst")) << error.toStdString();
}

// While it lives, this thread passes permission checks as its owner would: root loses the
// right to write into folders it may not write to. Elsewhere nothing changes.
class OwnerPermissionsOnly
{
public:
    OwnerPermissionsOnly()
    {
        // If capget fails, nothing is changed, and m_changed stays false, so the destructor
        // restores nothing.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // All three capabilities are numbered below 32, so they lie in the first data word. Only
        // the effective set is lowered, which is why the saved sets can restore it later.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_changed = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~OwnerPermissionsOnly()
    {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    OwnerPermissionsOnly(const OwnerPermissionsOnly&) = delete;
    OwnerPermissionsOnly& operator=(const OwnerPermissionsOnly&) = delete;

private:
    // Version 3 uses two data words, and pid 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

// A save file whose folder turns read-only once every byte is written: the content is complete,
// only the final step that puts it in place of the target can fail.
class FolderLockingSaveFile : public QSaveFile
{
public:
    FolderLockingSaveFile(const QString& name, const QString& folder, qint64 total)
        : QSaveFile(name)
        , m_folder(folder)
        , m_left(total)
    {}
    ~FolderLockingSaveFile() override { unlock(); }

    // unlock is called both by the test and by the destructor, so it must be safe to repeat:
    // resetting an empty optional does nothing.
    void unlock()
    {
        m_owner.reset();
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool locked() const { return m_locked; }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 n = QSaveFile::writeData(data, len);
        // The folder is locked only when the count of written bytes reaches the total exactly, so
        // every byte of content is already in the temporary file.
        if (n > 0 && (m_left -= n) == 0) {
            // The folder keeps read and search rights but loses write, and then the capabilities
            // are dropped, so root is refused the replace as well.
            m_locked = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_owner.emplace();
        }
        return n;
    }

private:
    QString m_folder;
    qint64 m_left;
    bool m_locked = false;
    // Held in an optional so that the capability drop starts at the last write, not when the
    // object is built.
    std::optional<OwnerPermissionsOnly> m_owner;
};

TEST_F(TextFileOnDisk, FailedReplaceAfterACompleteWriteIsReported)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    const QString folder = path("locked");
    const QString file = folder + "/list.lst";
    ASSERT_TRUE(writeBytes(file, "AB12;1\r\n"));
    const QByteArray bytes = EncodeTextLines(QStringList(50, "CD34;2"));
    QString error;
    {
        FolderLockingSaveFile device(file, folder, bytes.size());
        EXPECT_FALSE(WriteFileAtomic(device, bytes, &error));
        // locked confirms the folder really became read-only, so the failure came from the replace
        // step and not from writing.
        EXPECT_TRUE(device.locked());
        // The folder is unlocked before leaving the block, so the read and the second save below
        // run in a writable folder.
        device.unlock();
    }
    EXPECT_TRUE(error.contains("list.lst")) << error.toStdString();
    EXPECT_EQ(readBytes(file), "AB12;1\r\n");

    // The same save in a writable folder goes through.
    ASSERT_TRUE(WriteFileAtomic(file, bytes, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(file), bytes);
}

}  // namespace
