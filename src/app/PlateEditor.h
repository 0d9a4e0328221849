#pragma once
// The plate editor above the list pages: one page for the Wiegand match list (plate and
// id-number) and one for the white, black and ignore lists (plate and validity period). The page
// shown follows the list page; the window reads the controls when "Add / update" is pressed.

#include "app/PageControl.h"

#include <QDate>
#include <QTime>

#include <array>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The validity period of the list editor: start and end date and time, and the days of the week.
class PeriodPanel : public QWidget
{
    Q_OBJECT
public:
    PeriodPanel(QWidget* parent, const QRect& geometry);

    // The weekday boxes, Monday first.
    std::array<QCheckBox*, 7> weekdayBoxes() const;
    std::array<bool, 7> weekdays() const;
    void setWeekdays(const std::array<bool, 7>& days);

    QLabel* LabelStatr = nullptr;
    QLabel* LabelEnd = nullptr;
    QLabel* LabelDate = nullptr;
    QLabel* LabelTime = nullptr;
    QDateEdit* EditDate1 = nullptr;
    QDateEdit* EditDate2 = nullptr;
    QTimeEdit* EditTime1 = nullptr;
    QTimeEdit* EditTime2 = nullptr;
    // Days of the week the period holds on, Monday first.
    QLabel* LabelDays = nullptr;
    QCheckBox* chkMon = nullptr;
    QCheckBox* chkTue = nullptr;
    QCheckBox* chkWed = nullptr;
    QCheckBox* chkThu = nullptr;
    QCheckBox* chkFri = nullptr;
    QCheckBox* chkSat = nullptr;
    QCheckBox* chkSun = nullptr;

protected:
    // A click into a date or time field starts typing at its first part, wherever it landed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field whose last typed digit filled its part and moved on to the next.
    QObject* m_advancedBy = nullptr;
};

class PlateEditor : public PageControl
{
    Q_OBJECT
public:
    explicit PlateEditor(QWidget* parent);

    // Shows the page that edits the list on display (hiding the tab on display shows the other)
    // and the period unless the entry is valid always.
    void followListPage(bool wiegand);
    // The shown page's "Add / update", which Enter presses.
    QPushButton* defaultButton() const;
    // The white, black and ignore lists (pages 1 to 3) each keep their own "always enabled" and
    // period: what was set for one list is not carried to the next. Other pages change nothing.
    void followPeriodOf(int page);

    QWidget* tsEditPlateWieg = nullptr;
    QLabel* LabelPlate = nullptr;
    QLabel* LabelNumber = nullptr;
    QLineEdit* EditPlate = nullptr;
    QLineEdit* EditNumber = nullptr;
    QCheckBox* chkUppercase = nullptr;
    QPushButton* btnAdd = nullptr;
    QWidget* tsEditPlateList = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditPlate2 = nullptr;
    QCheckBox* chkUppercase2 = nullptr;
    QCheckBox* chkAlways = nullptr;
    PeriodPanel* PanelDateTime = nullptr;
    QPushButton* btnAdd2 = nullptr;

private:
    // The field keeps at most `limit` characters; a longer text is cut and the cut told.
    void limitField(QLineEdit* edit, int limit, const QString& name);

    struct PeriodChoice {
        bool always = true;
        QDate startDate, endDate;
        QTime startTime, endTime;
        std::array<bool, 7> days{};
    };
    int m_periodPage = -1;
    std::array<std::optional<PeriodChoice>, 4> m_periods;

signals:
    // "Add / update" on the Wiegand page (btnAdd) and on the list page (btnAdd2).
    void wiegandAddRequested();
    void plateAddRequested();
    // A text longer than its field was cut (typed, pasted or taken from a row): what was cut.
    void fieldCut(const QString& text);
};
