#pragma once
// "Check lists": one pass over the four access lists that finds what would make a camera act
// against the operator's intent: a plate both on the white and the black list, a plate repeated
// within a list, a validity period that has ended, and entries a camera would refuse.

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

class ListStore;

namespace ListChecker {

enum class FindingKind {
    WhiteAndBlack,  // the plate (case, spaces and hyphens ignored) is on the white and the black list
    Duplicate,      // the same plate (exactly) more than once in one list
    PeriodEnded,    // the validity period ended before today
    Rejected,       // an empty plate, or a Wiegand entry without a valid id-number
    PlainHttp,      // a device reached over plain http: its password travels unencrypted
    WeakPassword,   // a device whose password is empty, a well-known default or its user name
};

// The list index of findings about the device list (plate: the host name, rows: its row).
constexpr int kDeviceListFindings = 4;

struct Finding {
    FindingKind kind;
    int list = 0;           // page index 0..3
    QString plate;          // the plate of the first row
    std::vector<int> rows;  // rows of the list (0-based positions), ascending
    QString detail;         // what the operator should read besides kind and plate
};

// Lists by page index (Wiegand, white, black, ignore); a null entry is skipped. Findings come
// by kind in the order above, then by list, then by first row.
std::vector<Finding> CheckLists(const std::array<const ListStore*, 4>& lists, QDate today);

// The device list's findings (kDeviceListFindings): plain http devices, then weak passwords,
// each in row order. The words never hold a password.
std::vector<Finding> CheckDevices(const ListStore& hosts);

// True for a readable period whose end date lies before today; empty and unreadable texts never end.
bool PeriodEnded(QStringView validity, QDate today);

// "On white and black list", "Duplicate", "Period ended", "Rejected by the camera".
QString KindText(FindingKind kind);
// Short keys for machine-readable output: "white-and-black", "duplicate", "ended", "rejected",
// "plain-http", "weak-password".
QString KindKey(FindingKind kind);
// "Wiegand match list", "White list", "Black list", "Ignore list", "Device list".
QString ListTitle(int page);

}  // namespace ListChecker
