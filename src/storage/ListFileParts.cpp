#include "storage/ListFileParts.h"

#include "lists/RowBudget.h"
#include "process/ParallelRun.h"
#include "storage/ListLineReader.h"
#include "storage/TextFile.h"

#include <QString>
#include <algorithm>
#include <thread>
#include <vector>

qsizetype NextLineStart(QByteArrayView bytes, qsizetype from)
{
    const qsizetype n = bytes.size();
    qsizetype i = from;
    while (i < n && bytes[i] != '\r' && bytes[i] != '\n')
        ++i;
    if (i < n && bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
        ++i;
    return i < n ? i + 1 : n;
}

namespace {

// Below this a file is read on one thread: starting threads would cost more than they save.
constexpr qsizetype kBytesPerThread = 2 * 1024 * 1024;

struct PartResult {
    size_t used = 0;
    qsizetype considered = 0;
    qsizetype cleaned = 0;
    SkipCounts skipped{};
    // The part gave more entries than its stretch holds; nothing was written past it.
    bool overflowed = false;
};

// Reads one part into out[0..room), numbering from base + 1.
PartResult readPart(QByteArrayView part, bool wiegand, QChar delimiter, QChar quote, bool blanksSeparate,
    bool importChecks, ListEntry* out, size_t room, size_t base)
{
    // The reader lives on its thread's stack: readers side by side in one vector would share
    // cache lines that both threads write on every line.
    ListLineReader reader(wiegand, delimiter, quote, blanksSeparate);
    reader.setImportChecks(importChecks);
    PartResult r;
    QString buffer;
    ForEachByteLine(part, [&](QByteArrayView line) {
        if (r.overflowed)
            return;
        ListEntry e;
        if (!reader.read(line, buffer, e))
            return;
        // Only a line the count took as holding something should give an entry; should the two
        // ever disagree, the part stops here rather than write into its neighbour's stretch.
        if (r.used >= room) {
            r.overflowed = true;
            return;
        }
        e.rowNumber = static_cast<qint32>(base + r.used + 1);
        out[r.used++] = std::move(e);
    });
    r.considered = reader.considered();
    r.cleaned = reader.entriesCleaned();
    r.skipped = reader.skippedBy();
    return r;
}

// The rows of a part that overflowed its stretch, read on their own.
ListRows readPartAlone(QByteArrayView part, bool wiegand, QChar delimiter, QChar quote, bool blanksSeparate,
    bool importChecks, PartResult& r)
{
    ListLineReader reader(wiegand, delimiter, quote, blanksSeparate);
    reader.setImportChecks(importChecks);
    ListRows rows;
    QString buffer;
    ForEachByteLine(part, [&](QByteArrayView line) {
        ListEntry e;
        if (reader.read(line, buffer, e))
            rows.push_back(std::move(e));
    });
    r = {rows.size(), reader.considered(), reader.entriesCleaned(), reader.skippedBy(), false};
    return rows;
}

}  // namespace

void ReadSingleByteLines(QByteArrayView text, bool wiegand, QChar delimiter, QChar quote, bool blanksSeparate,
    ListRows& rows, FileResult& result, const PartLineCounter& countLines, bool importChecks)
{
    const auto addSkipped = [&result](const SkipCounts& skipped) {
        for (size_t i = 0; i < skipped.size(); ++i)
            result.skippedBy[i] += skipped[i];
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int parts = int(std::clamp<qsizetype>(text.size() / kBytesPerThread, 1, std::min(4u, cores)));
    std::vector<qsizetype> bounds{0};
    for (int k = 1; k < parts; ++k)
        bounds.push_back(std::max(bounds.back(), NextLineStart(text, text.size() * k / parts)));
    bounds.push_back(text.size());
    const size_t count = bounds.size() - 1;
    auto partText = [&](size_t k) { return text.sliced(bounds[k], bounds[k + 1] - bounds[k]); };

    std::vector<size_t> offsets(count + 1, 0);
    const int threads = int(count);
    RunInParallel(count, threads, [&](size_t k) {
        const qsizetype lines = countLines ? countLines(partText(k)) : CountContentLines(partText(k));
        offsets[k + 1] = size_t(std::max<qsizetype>(lines, 0));
    });
    for (size_t k = 0; k < count; ++k)
        offsets[k + 1] += offsets[k];
    RowBudget::Reserve(rows, offsets.back(), size_t(text.size()));
    rows.resize(offsets.back());

    std::vector<PartResult> done(count);
    RunInParallel(count, threads, [&](size_t k) {
        done[k] = readPart(partText(k), wiegand, delimiter, quote, blanksSeparate, importChecks,
            rows.data() + offsets[k], offsets[k + 1] - offsets[k], offsets[k]);
    });

    const bool overflowed = std::any_of(done.begin(), done.end(), [](const PartResult& r) { return r.overflowed; });
    if (overflowed) {
        // Rare enough to take the parts into a vector of their own, each in its place.
        ListRows joined;
        for (size_t k = 0; k < count; ++k) {
            if (done[k].overflowed) {
                for (ListEntry& e :
                    readPartAlone(partText(k), wiegand, delimiter, quote, blanksSeparate, importChecks, done[k]))
                    joined.push_back(std::move(e));
            } else {
                for (size_t i = 0; i < done[k].used; ++i)
                    joined.push_back(std::move(rows[offsets[k] + i]));
            }
            result.linesConsidered += done[k].considered;
            result.entriesCleaned += done[k].cleaned;
            addSkipped(done[k].skipped);
        }
        for (size_t i = 0; i < joined.size(); ++i)
            joined[i].rowNumber = static_cast<qint32>(i + 1);
        rows = std::move(joined);
        return;
    }

    size_t total = 0;
    for (size_t k = 0; k < count; ++k) {
        if (total != offsets[k]) {
            for (size_t i = 0; i < done[k].used; ++i) {
                ListEntry& e = rows[total + i];
                e = std::move(rows[offsets[k] + i]);
                e.rowNumber = static_cast<qint32>(total + i + 1);
            }
        }
        total += done[k].used;
        result.linesConsidered += done[k].considered;
        result.entriesCleaned += done[k].cleaned;
        addSkipped(done[k].skipped);
    }
    rows.resize(total);
}
