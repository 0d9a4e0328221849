#pragma once
// What replacing a list with the entries of its source would change, by plate, as the preview of a
// send counts it: a plate only the source has is added, one only the list has is removed, one
// both have with another second cell (Wiegand id-number or validity) is changed; when a plate
// appears more than once, its first entry counts. And the guard that refuses a run changing too
// much (a broken export must not empty every gate at once). No widgets.

#include "lists/ListEntry.h"

#include <QString>

#include <optional>

struct SyncChanges {
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
    qsizetype before = 0;  // entries of the list now
    qsizetype after = 0;   // entries of the source

    qsizetype total() const { return added + removed + changed; }
    // Nothing to write: the same plates with the same second cells, as many entries (a source that
    // only orders them otherwise changes nothing).
    bool none() const { return total() == 0 && before == after; }
    // The changes as a share of the entries the list holds now; 0 for an empty list, which has
    // nothing to lose (its first filling passes a percentage guard, not a count).
    double percent() const;
};

SyncChanges CompareByPlate(const ListRows& current, const ListRows& source);

// At most this many entries added, removed and changed together, or this percentage of the list;
// neither set: no limit.
struct SyncGuard {
    std::optional<qsizetype> maxChanges;
    std::optional<double> maxPercent;

    // Why the changes are refused, in words ("30 entries would change (30% of 100), more than
    // --max-changes 10 allows"); empty when they pass.
    QString refusal(const SyncChanges& changes) const;
};
