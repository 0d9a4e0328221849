#pragma once
// One row of a list: caption, two sub-items, selection state and failure mark.

#include "lists/PackedText.h"
#include "process/LargeBlockAllocator.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct ListEntry {
    // Access lists keep the row number as a number (given once, never renumbered);
    // the device list keeps the host name as text caption. A non-null caption wins.
    SharedText caption;
    PackedText first;   // plate, or user name for a device
    PackedText second;  // Wiegand id-number / validity text, or password for a device
    qint32 rowNumber = 0;
    qint8 mark = -1;
    bool selected = false;

    QString captionText() const { return caption.isNull() ? QString::number(rowNumber) : caption.toString(); }
};
static_assert(sizeof(ListEntry) <= 40, "a million rows must stay small");

// The rows of one list, contiguous.
using ListRows = std::vector<ListEntry, LargeBlockAllocator<ListEntry>>;
