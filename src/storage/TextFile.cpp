/*
 * Reads and writes the program's text files. Reading takes the whole file as bytes, decodes it by
 * its byte-order mark (UTF-8, UTF-16 little or big endian) or else as Windows-1252, cuts it at the
 * first zero character and splits it into lines. Writing ends every line in CR LF and encodes the
 * text as Windows-1252 when every character fits, otherwise as UTF-8 with a mark. The bytes go
 * through AtomicFileWriter in the order open, write (or restart), commit: it writes beside the
 * target through QSaveFile, notes whether the new content equals the old file, and hands the old
 * version to KeepPreviousVersion before the replace. Folders, FIFOs, sockets and devices are
 * refused both for reading and for writing.
 */
#include "storage/TextFile.h"

#include "process/LargeBlockAllocator.h"
#include "storage/Cp1252.h"
#include "storage/KeptCopies.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <sys/stat.h>
#endif

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// An odd trailing byte is dropped, since units is size / 2: five bytes give two characters.
// Surrogate pairs pass through as two units.
QString decodeUtf16(QByteArrayView body, bool bigEndian)
{
    const qsizetype units = body.size() / 2;
    QString out(units, Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(body.data());
    for (qsizetype i = 0; i < units; ++i) {
        // For little endian the second byte is the high one: the bytes 41 00 give 0x0041, "A".
        const unsigned hi = bigEndian ? src[2 * i] : src[2 * i + 1];
        const unsigned lo = bigEndian ? src[2 * i + 1] : src[2 * i];
        dst[i] = QChar(char16_t((hi << 8) | lo));
    }
    return out;
}

}  // namespace

QString DecodeText(const QByteArray& bytes)
{
    QString text;
    const QByteArrayView all(bytes);
    // The mark alone chooses the decoding; bytes without one are Windows-1252 and return early.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Our own mark is gone; a second one is text (a plate may begin with U+FEFF), which
        // QString::fromUtf8 would drop as well.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        text = utf8(all.sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        text = decodeUtf16(all.sliced(2), false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = decodeUtf16(all.sliced(2), true);
    } else {
        // In a single-byte text a zero byte is a zero character: cut before decoding.
        const qsizetype zero = bytes.indexOf('\0');
        return FromCp1252(zero >= 0 ? all.first(zero) : all);
    }
    // In Unicode text the cut comes after decoding, because a zero byte can be half of a UTF-16
    // unit (41 00 is "A").
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

// Counts only lines holding a byte above 32; lines of spaces or control bytes do not count. CR and
// LF each end a line, so CR LF adds no extra line: "a\r\n\r\nb" counts 2. Bytes of 128 and above
// are content.
qsizetype CountContentLines(QByteArrayView bytes)
{
    qsizetype count = 0;
    bool content = false;
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            count += content ? 1 : 0;
            content = false;
        } else if (static_cast<unsigned char>(c) > 32) {
            content = true;
        }
    }
    // A last line without a line end still counts.
    return count + (content ? 1 : 0);
}

bool StartsWithByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QByteArray EncodeUtf8WithMark(QStringView text)
{
    QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes.append(text.toUtf8());
    return bytes;
}

QString NotRegularFileMessage(const QString& path, const QString& kind)
{
    return QStringLiteral("%1 is not a regular file but %2; it is neither read nor written.").arg(path, kind);
}

// Empty when the path is a regular file or cannot be stat'ed (a missing path too), so the caller's
// open reports that problem. With followLinks false a symbolic link is reported as one.
QString NonRegularFileKind(const QString& path, bool followLinks)
{
#ifdef _WIN32
    return PlatformWin::NonRegularFileKind(path, followLinks);
#else
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("no ordinary file");
#endif
}

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    ForEachTextLine(text, [&](QStringView line, qsizetype) { lines.append(line.toString()); });
    return lines;
}

QStringList DecodeTextLines(const QByteArray& bytes)
{
    return SplitTextLines(DecodeText(bytes));
}

// Empty for a missing file as well as for one that opens; the file is opened only to test it and
// closed again at the end of the scope.
QString FileOpenProblem(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    const QString kind = NonRegularFileKind(path, true);
    if (!kind.isEmpty())
        return NotRegularFileMessage(path, kind);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    return QString();
}

// A missing file gives exists false and ok false with no error text.
FileBytesResult ReadFileBytes(const QString& path)
{
    FileBytesResult result;
    QFileInfo info(path);
    result.exists = info.exists();
    if (!result.exists)
        return result;
    const QString kind = NonRegularFileKind(path, true);
    if (!kind.isEmpty()) {
        result.error = NotRegularFileMessage(path, kind);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return result;
    }
    // Read into one block taken at once, offered for huge pages: a large list file is then
    // filled with a few hundred page faults instead of thousands.
    if (const qint64 size = file.size(); size > 0) {
        // Reserving first gives one block of the file's size; a short read shrinks the bytes to
        // what was read, and a failed read (-1) to none.
        result.bytes.reserve(size);
        OfferHugePages(result.bytes.data(), static_cast<std::size_t>(size));
        result.bytes.resize(size);
        const qint64 n = file.read(result.bytes.data(), size);
        result.bytes.resize(qMax<qint64>(n, 0));
    }
    // Whatever more there is by now (a file that grew while read).
    if (file.error() == QFileDevice::NoError)
        result.bytes.append(file.readAll());
    // On any read error the bytes are cleared, so partial content never comes with ok.
    if (file.error() != QFileDevice::NoError) {
        result.bytes.clear();
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

TextContentResult ReadTextContent(const QString& path)
{
    FileBytesResult read = ReadFileBytes(path);
    TextContentResult result;
    result.exists = read.exists;
    result.ok = read.ok;
    result.error = std::move(read.error);
    if (read.ok)
        result.text = DecodeText(read.bytes);
    return result;
}

// True for bytes without any of the three marks, the ones DecodeText reads as Windows-1252.
bool IsSingleByteText(const QByteArray& bytes)
{
    return !(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"));
}

QByteArrayView SingleByteTextPart(const QByteArray& bytes)
{
    // The bytes before the first zero byte, all of them when there is none.
    const qsizetype n = bytes.indexOf('\0');
    return QByteArrayView(bytes.constData(), n < 0 ? bytes.size() : n);
}

void ForEachFileLine(const QByteArray& bytes, const std::function<void(QStringView line, qsizetype number)>& f)
{
    // Unicode text is decoded whole; its line ends cannot be found in the raw bytes.
    if (!IsSingleByteText(bytes)) {
        const QString text = DecodeText(bytes);
        ForEachTextLine(text, f);
        return;
    }
    // Single-byte text: the line ends are the same bytes, so split first and decode line by line.
    qsizetype number = 0;
    // The view f gets points into this reused buffer, so it holds only until f returns; lines are
    // numbered from 1.
    QString line;  // one buffer for every line
    ForEachByteLine(SingleByteTextPart(bytes), [&](QByteArrayView bytesOfLine) {
        FromCp1252(bytesOfLine, line);
        f(line, ++number);
    });
}

TextReadResult ReadTextFile(const QString& path)
{
    TextContentResult content = ReadTextContent(path);
    TextReadResult result;
    result.exists = content.exists;
    result.ok = content.ok;
    result.error = std::move(content.error);
    if (content.ok)
        result.lines = SplitTextLines(content.text);
    return result;
}

// Example: Cyrillic text is not lossless in Windows-1252 and goes out as UTF-8 with a mark. A text
// beginning "ÿþ" encodes to FF FE, which would read back as UTF-16, so it takes the mark as well.
QByteArray EncodeText(QStringView text)
{
    bool lossless = true;
    QByteArray bytes = ToCp1252(text, &lossless);
    // Keep every character rather than write "?" for the ones Windows-1252 lacks; a text that
    // would begin like a byte-order mark takes a real one so that it reads back as written.
    if (lossless && !StartsWithByteOrderMark(bytes))
        return bytes;
    return EncodeUtf8WithMark(text);
}

QByteArray EncodeTextLines(const QStringList& lines)
{
    // Two more characters per line for the CR LF that every line gets, the last one included; an
    // empty list gives empty bytes.
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString& line : lines) {
        text.append(line);
        text.append(QLatin1String("\r\n"));
    }
    return EncodeText(text);
}

bool AtomicFileWriter::open(QString* error, QFileDevice::Permissions perms)
{
    const QString path = m_file.fileName();
    // Writing through a FIFO or device would block or go nowhere; a folder cannot be replaced.
    if (const QString kind = NonRegularFileKind(path, true); !kind.isEmpty()) {
        setError(error, NotRegularFileMessage(path, kind));
        return false;
    }
    // Unbuffered: a short write (disk full, size limit) shows in write()'s count instead of
    // being dropped by a buffered flush that reports success.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, QStringLiteral("Cannot create %1: %2").arg(path, m_file.errorString()));
        return false;
    }
    // Set on the file written beside the target, so the content is never readable by others.
    if (perms != QFileDevice::Permissions() && !m_file.setPermissions(perms)) {
        m_file.cancelWriting();
        setError(error, QStringLiteral("Cannot set the permissions of %1: %2").arg(path, m_file.errorString()));
        return false;
    }
    // m_same starts true only when the existing file opens for reading; otherwise no comparison is
    // made.
    if (KeepsPreviousVersionOf(path)) {
        m_old.setFileName(path);
        m_same = m_old.open(QIODevice::ReadOnly);
    }
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    // Each piece is compared with the old file's bytes at the same place; once m_same is false it
    // stays false until restart.
    if (m_same) {
        m_oldPiece.resize(bytes.size());
        m_same = m_old.read(m_oldPiece.data(), bytes.size()) == bytes.size() && QByteArrayView(m_oldPiece) == bytes;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.data() + done, bytes.size() - done);
        // A zero or negative count stops the loop, and the short total fails the writer: later
        // writes return false and commit reports m_error.
        if (n <= 0)
            break;
        done += n;
    }
    if (done != bytes.size()) {
        failWrite();
        return false;
    }
    return true;
}

bool AtomicFileWriter::restart()
{
    if (!m_error.isEmpty())
        return false;
    // Starts the content over in the same file and rewinds the old file so the comparison starts
    // over too.
    if (!m_file.seek(0) || !m_file.resize(0)) {
        failWrite();
        return false;
    }
    m_same = m_old.isOpen() && m_old.seek(0);
    return true;
}

void AtomicFileWriter::failWrite()
{
    m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
    // Cancelling keeps the target untouched when commit is reached.
    m_file.cancelWriting();
}

bool AtomicFileWriter::commit(QString* error)
{
    const QString path = m_file.fileName();
    if (!m_error.isEmpty()) {
        setError(error, m_error);
        return false;
    }
    char more = 0;
    // Unchanged only when every piece matched and the old file has no byte left: an old file of 10
    // bytes whose first 8 equal the new content still yields a byte here, so it counts as changed.
    const bool unchanged = m_same && m_old.read(&more, 1) == 0;
    m_old.close();
    // The version being replaced is kept first, so even a bad save can be rolled back by hand.
    const QString kept = KeepPreviousVersion(path, unchanged);
    if (!m_file.commit()) {
        // A failed replace drops the copy just kept, so it does not stand for a save that never
        // happened.
        DropKeptVersion(kept);
        setError(error, QStringLiteral("Cannot write %1: %2").arg(path, m_file.errorString()));
        return false;
    }
    FinishKeptVersion(path, kept);
    return true;
}

bool WriteFileAtomic(QSaveFile& file, const QByteArray& bytes, QString* error, QFileDevice::Permissions perms)
{
    AtomicFileWriter out(file);
    if (!out.open(error, perms))
        return false;
    // The result is not checked here because a failed write leaves m_error, which commit reports.
    out.write(bytes);
    return out.commit(error);
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, QFileDevice::Permissions perms)
{
    QSaveFile file(path);
    return WriteFileAtomic(file, bytes, error, perms);
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error, QFileDevice::Permissions perms)
{
    return WriteFileAtomic(path, EncodeTextLines(lines), error, perms);
}
