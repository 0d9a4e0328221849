#include "app/PlateEditor.h"

#include "app/CaptionLeftCheckBox.h"
#include "app/PartLayout.h"
#include "lists/EntryRules.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>

using part::kPageBorder;
using part::named;
using part::place;

PeriodPanel::PeriodPanel(QWidget* parent, const QRect& geometry)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelDateTime"));
    setGeometry(geometry);
    auto at = [](QLabel* label, int x, int y) {
        label->adjustSize();
        label->move(x, y);
        return label;
    };
    LabelStatr = at(part::label(this, "LabelStatr", QStringLiteral("Start")), 120, 0);
    LabelEnd = at(part::label(this, "LabelEnd", QStringLiteral("End")), 220, 0);
    LabelDate = at(part::label(this, "LabelDate", QStringLiteral("Date")), 0, 25);
    LabelTime = at(part::label(this, "LabelTime", QStringLiteral("Time")), 0, 55);
    auto makeDate = [this](const char* name, int x, int y) {
        auto* e = named(new QDateEdit(this), name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        e->setGeometry(x, y, 90, 21);
        return e;
    };
    auto makeTime = [this](const char* name, int x, int y) {
        auto* e = named(new QTimeEdit(this), name);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        e->setGeometry(x, y, 90, 21);
        return e;
    };
    EditDate1 = makeDate("EditDate1", 120, 20);
    EditDate2 = makeDate("EditDate2", 220, 20);
    EditTime1 = makeTime("EditTime1", 120, 50);
    EditTime2 = makeTime("EditTime2", 220, 50);
    for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(EditDate1), static_cast<QDateTimeEdit*>(EditDate2),
             static_cast<QDateTimeEdit*>(EditTime1), static_cast<QDateTimeEdit*>(EditTime2)}) {
        edit->installEventFilter(this);
        // The click itself lands in the field's text.
        if (auto* text = edit->findChild<QLineEdit*>())
            text->installEventFilter(this);
    }

    // The weekday mask of the period: a row of boxes below the times, as wide as the captions need.
    LabelDays = at(part::label(this, "LabelDays", QStringLiteral("Days")), 0, 77);
    const std::pair<QCheckBox**, const char*> days[] = {{&chkMon, "Mon"}, {&chkTue, "Tue"}, {&chkWed, "Wed"},
        {&chkThu, "Thu"}, {&chkFri, "Fri"}, {&chkSat, "Sat"}, {&chkSun, "Sun"}};
    int x = 40;
    for (const auto& [box, caption] : days) {
        *box = new QCheckBox(QLatin1String(caption), this);
        (*box)->setObjectName(QStringLiteral("chk") + QLatin1String(caption));
        (*box)->setChecked(true);
        const int w = (*box)->sizeHint().width();
        (*box)->setGeometry(x, 76, w, 17);
        x += w + 1;
    }
    if (x > width())
        resize(x, height());
}

namespace {

// The date or time field a watched object belongs to: the field itself or its text.
QDateTimeEdit* periodFieldOf(QObject* watched)
{
    if (auto* edit = qobject_cast<QDateTimeEdit*>(watched))
        return edit;
    return watched ? qobject_cast<QDateTimeEdit*>(watched->parent()) : nullptr;
}

// With the caret at the start of a part and nothing selected, a digit would be put in front of
// the part's digits ("100:00") and refused, or run on into the next part: the part is selected
// so the digit replaces it, as it does after a click.
void selectPartAtCaret(QDateTimeEdit& edit)
{
    auto* text = edit.findChild<QLineEdit*>();
    if (!text || text->hasSelectedText())
        return;
    const QString shown = text->text();
    const int at = text->cursorPosition();
    if (at >= shown.size() || !shown[at].isDigit() || (at > 0 && shown[at - 1].isDigit()))
        return;
    int end = at;
    while (end < shown.size() && shown[end].isDigit())
        ++end;
    text->setSelection(end, at - end);
}

}  // namespace

bool PeriodPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A click puts the caret where it landed, often behind the day or minutes: typing "2026-03-05"
    // or "17:30" there would change the last part only. After any click that selects nothing the
    // first part is selected, so the whole date or time can be typed over it, whether the click
    // gave the focus, came into a field that had it, or activated the window.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (QDateTimeEdit* edit = periodFieldOf(watched)) {
            // After the text's own handling of the release, which may still move the caret.
            watched->event(event);
            auto* text = edit->findChild<QLineEdit*>();
            if (!text || !text->hasSelectedText())
                edit->setSelectedSection(edit->sectionAt(0));
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Keys come to the field itself (its text's focus goes to it), not to the text.
        auto* edit = qobject_cast<QDateTimeEdit*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (edit && typed.size() == 1) {
            // A part that is full moves on by itself ("2026" goes on to the month); the "-" or
            // ":" typed after it must not move on once more and skip a part.
            const QChar c = typed.front();
            if (!c.isDigit()) {
                const bool skip = m_advancedBy == edit;
                m_advancedBy = nullptr;
                if (skip && (c == u'-' || c == u':' || c == u'.' || c == u'/'))
                    return true;
                return QWidget::eventFilter(watched, event);
            }
            selectPartAtCaret(*edit);
            const int before = edit->currentSectionIndex();
            watched->event(event);
            m_advancedBy = edit->currentSectionIndex() != before ? edit : nullptr;
            return true;
        }
        m_advancedBy = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

std::array<QCheckBox*, 7> PeriodPanel::weekdayBoxes() const
{
    return {chkMon, chkTue, chkWed, chkThu, chkFri, chkSat, chkSun};
}

std::array<bool, 7> PeriodPanel::weekdays() const
{
    std::array<bool, 7> days{};
    const auto boxes = weekdayBoxes();
    for (size_t d = 0; d < boxes.size(); ++d)
        days[d] = boxes[d]->isChecked();
    return days;
}

void PeriodPanel::setWeekdays(const std::array<bool, 7>& days)
{
    const auto boxes = weekdayBoxes();
    for (size_t d = 0; d < boxes.size(); ++d)
        boxes[d]->setChecked(days[d]);
}

PlateEditor::PlateEditor(QWidget* parent)
    : PageControl(QSize(100, 25), parent)
{
    setObjectName(QStringLiteral("PageControlEditPlate"));
    setFixedHeight(250);

    // Wiegand match list editor
    tsEditPlateWieg = addPage(QStringLiteral("tsEditPlateWieg"), QStringLiteral("Edit plate"), kPageBorder);
    QWidget* p = tsEditPlateWieg;
    LabelPlate = part::label(p, "LabelPlate", QStringLiteral("number plate"));
    place(LabelPlate, 3, 6);
    LabelNumber = part::label(p, "LabelNumber", QStringLiteral("wiegand id-number"));
    place(LabelNumber, 3, 33);
    EditPlate = named(new QLineEdit(p), "EditPlate");
    limitField(EditPlate, int(EntryRules::kPlateFieldLength), QStringLiteral("plate"));
    place(EditPlate, 120, 3, 150, 21);
    EditNumber = named(new QLineEdit(p), "EditNumber");
    limitField(EditNumber, 14, QStringLiteral("Wiegand id-number"));
    place(EditNumber, 120, 30, 150, 21);
    chkUppercase = named(new CaptionLeftCheckBox(QStringLiteral("uppercase"), p), "chkUppercase");
    chkUppercase->setChecked(true);
    place(chkUppercase, 3, 57, 130, 17);
    btnAdd = named(new QPushButton(QStringLiteral("Add / update"), p), "btnAdd");
    btnAdd->setAutoDefault(true);
    place(btnAdd, 120, 89, 150, 23);
    setTabOrder(EditPlate, EditNumber);
    setTabOrder(EditNumber, chkUppercase);
    setTabOrder(chkUppercase, btnAdd);

    // White, black and ignore list editor
    tsEditPlateList = addPage(QStringLiteral("tsEditPlateList"), QStringLiteral("Edit plate"), kPageBorder);
    p = tsEditPlateList;
    Label1 = part::label(p, "Label1", QStringLiteral("number plate"));
    place(Label1, 3, 6);
    EditPlate2 = named(new QLineEdit(p), "EditPlate2");
    limitField(EditPlate2, int(EntryRules::kPlateFieldLength), QStringLiteral("plate"));
    place(EditPlate2, 120, 3, 150, 21);
    chkUppercase2 = named(new CaptionLeftCheckBox(QStringLiteral("uppercase"), p), "chkUppercase2");
    chkUppercase2->setChecked(true);
    place(chkUppercase2, 3, 33, 130, 17);
    chkAlways = named(new CaptionLeftCheckBox(QStringLiteral("always enabled"), p), "chkAlways");
    chkAlways->setChecked(true);
    place(chkAlways, 3, 57, 130, 17);
    PanelDateTime = new PeriodPanel(p, QRect(kPageBorder, 90 + kPageBorder, 328, 96));

    btnAdd2 = named(new QPushButton(QStringLiteral("Add / update"), p), "btnAdd2");
    btnAdd2->setAutoDefault(true);
    place(btnAdd2, 120, 188, 150, 23);
    const PeriodPanel* d = PanelDateTime;
    QWidget* const order[] = {EditPlate2, chkUppercase2, chkAlways, d->EditDate1, d->EditDate2, d->EditTime1,
        d->EditTime2, d->chkMon, d->chkTue, d->chkWed, d->chkThu, d->chkFri, d->chkSat, d->chkSun, btnAdd2};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnAdd, &QPushButton::clicked, this, &PlateEditor::wiegandAddRequested);
    connect(btnAdd2, &QPushButton::clicked, this, &PlateEditor::plateAddRequested);
}

void PlateEditor::followListPage(bool wiegand)
{
    const int wiegTab = indexOf(tsEditPlateWieg);
    const int listTab = indexOf(tsEditPlateList);
    setTabVisible(wiegand ? wiegTab : listTab, true);
    setCurrentIndex(wiegand ? wiegTab : listTab);
    setTabVisible(wiegand ? listTab : wiegTab, false);
    PanelDateTime->setVisible(!chkAlways->isChecked());
}

void PlateEditor::limitField(QLineEdit* edit, int limit, const QString& name)
{
    // The line edit's own limit drops what does not fit without a word (a pasted or chosen
    // plate of 12 characters would be stored cut): the field cuts it here and says so.
    connect(edit, &QLineEdit::textChanged, this, [this, edit, limit, name](const QString& text) {
        if (text.size() <= limit)
            return;
        const QString cut = text.left(limit);
        edit->setText(cut);
        emit fieldCut(QStringLiteral("The %1 field takes %2 characters: \"%3\" was cut to \"%4\"")
                          .arg(name)
                          .arg(limit)
                          .arg(text, cut));
    });
}

void PlateEditor::followPeriodOf(int page)
{
    if (page < 1 || page > 3 || page == m_periodPage)
        return;
    PeriodPanel& d = *PanelDateTime;
    if (m_periodPage >= 1) {
        m_periods[size_t(m_periodPage)] = PeriodChoice{chkAlways->isChecked(), d.EditDate1->date(), d.EditDate2->date(),
            d.EditTime1->time(), d.EditTime2->time(), d.weekdays()};
        // A list not edited yet starts valid always.
        const PeriodChoice next = m_periods[size_t(page)].value_or(PeriodChoice{
            true, d.EditDate1->date(), d.EditDate2->date(), d.EditTime1->time(), d.EditTime2->time(), d.weekdays()});
        chkAlways->setChecked(next.always);
        d.EditDate1->setDate(next.startDate);
        d.EditDate2->setDate(next.endDate);
        d.EditTime1->setTime(next.startTime);
        d.EditTime2->setTime(next.endTime);
        d.setWeekdays(next.days);
        PanelDateTime->setVisible(!next.always);
    }
    m_periodPage = page;
}

QPushButton* PlateEditor::defaultButton() const
{
    return currentWidget() == tsEditPlateWieg ? btnAdd : btnAdd2;
}
