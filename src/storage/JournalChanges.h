#pragma once
// What a command changed in a list, found by comparing the rows before and after it by plate:
// what the change journal records for a bulk command. Also the digest of a list as sent.

#include "lists/ListEntry.h"
#include "storage/ChangeJournal.h"

#include <QByteArray>

#include <memory>

// The entries added, removed and changed (second column) from before to after. A plate held
// twice counts by its pairs of plate and second column, so removing one of two equal rows is a
// removal; the rows' order does not count.
std::vector<JournalChange> ChangedEntries(const ListRows& before, const ListRows& after);

// The SHA-256 (hex) of a list as sent: "plate<TAB>second<LF>" for each row in order, UTF-8.
QByteArray ListDigest(const ListRows& rows);

// A change set still to be worked out: the list before and after one command, held shared (the
// window's undo step keeps the same rows, so holding them costs nothing).
struct PendingChange {
    QString list;  // "wiegand", "white", "black" or "ignore"
    std::shared_ptr<const ListRows> before;
    std::shared_ptr<const ListRows> after;
};

// The list name the journal uses for an access list's page (0..3); empty for others.
QString JournalListName(int page);
