#pragma once
// Text files as lines: reading with byte-order mark detection (Windows-1252 without a mark),
// writing in Windows-1252 with CR LF line ends, or as UTF-8 with a mark when the text holds
// characters Windows-1252 cannot represent. Every write replaces the file atomically.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QSaveFile;

struct TextReadResult {
    bool exists = false;  // a file (or something else) is at the path
    bool ok = false;      // it was read; lines holds its text
    QString error;        // why it could not be read
    QStringList lines;
};

TextReadResult ReadTextFile(const QString& path);

// The raw bytes of a file, with the same reporting. Only regular files are read: a FIFO would
// block, a device never end, a folder has no text; those are reported as errors.
struct FileBytesResult {
    bool exists = false;
    bool ok = false;
    QString error;
    QByteArray bytes;
};
FileBytesResult ReadFileBytes(const QString& path);
// Why ReadFileBytes would fail at once (not a regular file, cannot be opened), empty when the
// file is missing or opens; reads nothing.
QString FileOpenProblem(const QString& path);

// Calls f(line, number) for each line of a file's bytes (numbered from 1), decoded and split
// as DecodeTextLines does, without holding the whole decoded text at once.
void ForEachFileLine(const QByteArray& bytes, const std::function<void(QStringView line, qsizetype number)>& f);
// Whether ForEachFileLine reads bytes as single-byte text (no byte-order mark), and the part of
// them it reads then (up to a character 0).
bool IsSingleByteText(const QByteArray& bytes);
QByteArrayView SingleByteTextPart(const QByteArray& bytes);
// Its single-byte splitting, for any stretch of such text that begins at a line's start:
// f(line) for each line's bytes, not yet decoded.
template <typename F> void ForEachByteLine(QByteArrayView bytes, F&& f);

// The same as one decoded text, for readers that walk the lines without keeping them.
struct TextContentResult {
    bool exists = false;
    bool ok = false;
    QString error;
    QString text;
};
TextContentResult ReadTextContent(const QString& path);

// Calls f(QStringView line, qsizetype number) for each line of text, numbered from 1, by the
// rules of SplitTextLines.
template <typename F> void ForEachTextLine(QStringView text, F&& f)
{
    const QChar* p = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype number = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        f(QStringView(p + start, i - start), ++number);
        if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(QStringView(p + start, n - start), ++number);
}

// Bytes of a whole file to text: UTF-8 (EF BB BF), UTF-16 LE (FF FE) or BE (FE FF) by their
// mark, Windows-1252 otherwise. A character 0 ends the text.
QString DecodeText(const QByteArray& bytes);

// True when the bytes begin like one of the byte-order marks DecodeText looks for: such a text
// written in Windows-1252 would be read back in another encoding.
bool StartsWithByteOrderMark(QByteArrayView bytes);
// The text as UTF-8 behind its byte-order mark.
QByteArray EncodeUtf8WithMark(QStringView text);

// Splits text into lines at CR LF, CR or LF; a line end at the very end adds no empty line.
QStringList SplitTextLines(QStringView text);

// DecodeText then SplitTextLines.
QStringList DecodeTextLines(const QByteArray& bytes);

// The bytes WriteTextFile writes for these lines (CR LF after each): Windows-1252, or UTF-8
// with a byte-order mark when Windows-1252 would lose characters.
QByteArray EncodeTextLines(const QStringList& lines);
// The same for text that already carries its line ends.
QByteArray EncodeText(QStringView text);

// What is at the path when it is no regular file ("a FIFO", "a folder", ...), empty for a
// regular file or nothing. followLinks false: a symbolic link is reported as one.
QString NonRegularFileKind(const QString& path, bool followLinks);
QString NotRegularFileMessage(const QString& path, const QString& kind);

// perms empty: the file gets the default permissions of a new file.
bool WriteTextFile(const QString& path, const QStringList& lines, QString* error, QFileDevice::Permissions perms = {});

// Writes a file in pieces through a QSaveFile (not yet open) named after the target, so a
// failing device can stand in for a real one. Nothing is replaced unless every byte was written;
// the version replaced is kept (KeptCopies) unless the new bytes are the same, which is told
// piece by piece against the old file instead of holding either whole.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(QSaveFile& file)
        : m_file(file)
    {}
    // perms empty: the file gets the default permissions of a new file.
    bool open(QString* error, QFileDevice::Permissions perms = {});
    // After a failed write the others do nothing and commit reports the failure.
    bool write(QByteArrayView bytes);
    // Drops what was written, to write the file anew.
    bool restart();
    bool commit(QString* error);

private:
    void failWrite();

    QSaveFile& m_file;
    QFile m_old;
    QByteArray m_oldPiece;
    bool m_same = false;
    QString m_error;
};

// Writes bytes through a QSaveFile (not yet open) named after the target, as AtomicFileWriter.
bool WriteFileAtomic(QSaveFile& file, const QByteArray& bytes, QString* error, QFileDevice::Permissions perms = {});
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, QFileDevice::Permissions perms = {});

// Lines that hold more than blanks and control characters: an upper bound of the entries the
// bytes can give, whatever their line ends (empty lines reserve nothing).
qsizetype CountContentLines(QByteArrayView bytes);

// Defined here so that a caller's f is inlined.
template <typename F> void ForEachByteLine(QByteArrayView bytes, F&& f)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n')
            continue;
        f(QByteArrayView(p + start, i - start));
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(QByteArrayView(p + start, n - start));
}
