/*
 * Default implementations of the window's prompts, all modal QMessageBox boxes titled by boxTitle.
 * The plain boxes use QMessageBox's static helpers. transferError and choose build boxes with
 * their own buttons and map the clicked button back to an answer, treating a close or Esc as the
 * escape button. sendSummary picks between an information box and SendSummaryDialog.
 */
#include "app/UserPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {
QString boxTitle()
{
    // The application title ("KOVA List"), as the boxes of the window carry it.
    const QString title = QApplication::applicationDisplayName();
    // Falls back to the application name when no display name is set.
    return title.isEmpty() ? QApplication::applicationName() : title;
}
}  // namespace

UserPrompts::~UserPrompts() = default;

void UserPrompts::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, boxTitle(), text, QMessageBox::Ok);
}

void UserPrompts::error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, boxTitle(), text, QMessageBox::Ok);
}

bool UserPrompts::confirm(QWidget* parent, const QString& text)
{
    // Yes is the default, so Enter confirms.
    return QMessageBox::question(parent, boxTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

UserPrompts::ErrorAnswer UserPrompts::transferError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, boxTitle(), text, QMessageBox::NoButton, parent);
    // Both continue buttons share AcceptRole, so after exec they are told apart by the clicked
    // pointer, not by exec's result.
    QPushButton* next = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    QPushButton* all = box.addButton(QStringLiteral("Continue past all errors"), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(QStringLiteral("Stop"), QMessageBox::RejectRole);
    box.setDefaultButton(next);
    box.setEscapeButton(stop);
    box.exec();
    if (box.clickedButton() == next)
        return ErrorAnswer::Continue;
    if (box.clickedButton() == all)
        return ErrorAnswer::ContinueAll;
    // Stop, Esc and closing the box all end here.
    return ErrorAnswer::Stop;
}

SendSummaryDialog::Choice UserPrompts::sendSummary(
    QWidget* parent, const SendAllResult& result, const SendSummary& summary)
{
    // Without failures no summary dialog opens and the answer is always Close.
    if (!summary.isError) {
        information(parent, summary.text);
        return SendSummaryDialog::Choice::Close;
    }
    SendSummaryDialog box(parent, result);
    box.exec();
    return box.choice();
}

int UserPrompts::choose(QWidget* parent, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, boxTitle(), text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> pressed;
    // Only the last button gets RejectRole. With {"Yes", "No", "Cancel"}, closing the box clicks
    // Cancel, index 2.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        pressed.push_back(
            box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    if (!pressed.empty()) {
        box.setDefaultButton(pressed.front());
        box.setEscapeButton(pressed.back());
    }
    box.exec();
    for (size_t i = 0; i < pressed.size(); ++i)
        if (box.clickedButton() == pressed[i])
            return int(i);
    // Nothing matched: the last index, which is -1 for an empty list.
    return int(buttons.size()) - 1;
}
