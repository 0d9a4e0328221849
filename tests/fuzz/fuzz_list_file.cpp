// A list file's bytes read, written back and read again: what is written reads back to the same
// entries, and writing those again gives the same bytes.
#include "FuzzSupport.h"
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "storage/Cp1252.h"
#include "storage/ListFiles.h"
#include "storage/TextFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// The process id in the name keeps fuzzing processes that share the temp directory from writing
// each other's files.
QString tempPath(const char* name)
{
    return QDir::tempPath() + QStringLiteral("/kova-fuzz-%1-%2").arg(::getpid()).arg(QLatin1String(name));
}

// This is true only if the file opened truncated and every byte was written. Callers skip the
// input otherwise rather than report a finding.
bool writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Flattens entries to "first|second" lines so two models can be compared and printed in a failure
// report.
QString rows(const AccessListModel& list)
{
    QString out;
    for (const ListEntry& e : list.entries())
        out += e.first.toString() + u'|' + e.second.toString() + u'\n';
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t choice = in.byte();
    const bool wiegand = choice & 1;
    static const char16_t delimiters[] = {u';', u',', u'\t', u' '};
    static const char16_t quotes[] = {u'"', u'\''};
    const QChar delimiter(delimiters[(choice >> 1) & 3]);
    const QChar quote(quotes[(choice >> 3) & 1]);
    const int firstLine = 1 + ((choice >> 4) & 3);

    // The paths are built once and reused, each input overwriting the files.
    static const QString input = tempPath("in");
    static const QString output = tempPath("out");
    if (!writeRaw(input, in.rest()))
        return 0;
    AccessListModel list(wiegand ? AccessListModel::Kind::Wiegand : AccessListModel::Kind::Plate);
    const FileResult r = LoadListFile(list, input, firstLine, delimiter, quote);
    // Any bytes that could be written must load, so a load failure is itself a finding.
    fuzz::require(r.ok, "a readable file loads", r.error);
    for (const ListEntry& e : list.entries()) {
        const QString plate = e.first.toString();
        fuzz::require(
            !EntryRules::HasControlCharacters(plate) && !EntryRules::HasControlCharacters(e.second.toString()),
            "entries hold no control characters", rows(list));
        fuzz::require(EntryRules::IsValidPlate(plate), "entries have valid plates", plate);
    }

    // Single-byte text is read from its bytes where it can be; the same text with a byte-order
    // mark is always decoded first, and must give the same entries.
    if (IsSingleByteText(in.rest())) {
        // The marked copy is the single-byte part converted from Windows-1252 to UTF-8 behind a
        // UTF-8 byte-order mark. Entries, lines considered and cleaned counts must match the raw
        // read.
        static const QString marked = tempPath("marked");
        QByteArray withMark = "\xEF\xBB\xBF" + FromCp1252(SingleByteTextPart(in.rest())).toUtf8();
        if (writeRaw(marked, withMark)) {
            AccessListModel decoded(list.kind());
            const FileResult d = LoadListFile(decoded, marked, firstLine, delimiter, quote);
            fuzz::require(d.ok && rows(decoded) == rows(list) && d.linesConsidered == r.linesConsidered
                    && d.entriesCleaned == r.entriesCleaned,
                "bytes read as they are give what decoded text gives",
                rows(list) + QStringLiteral("---\n") + rows(decoded));
        }
    }

    const QByteArray written = EncodeListFile(list, delimiter, quote);
    if (!writeRaw(output, written))
        return 0;
    AccessListModel back(list.kind());
    fuzz::require(LoadListFile(back, output, 1, delimiter, quote).ok, "the written file loads");
    fuzz::require(rows(back) == rows(list), "what is written reads back to the same entries",
        rows(list) + QStringLiteral("---\n") + rows(back));
    // A second encode must reproduce the same bytes, so another round trip changes nothing.
    fuzz::require(EncodeListFile(back, delimiter, quote) == written, "writing again gives the same bytes");
    return 0;
}
