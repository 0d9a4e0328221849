#include "app/UserPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString boxTitle()
{
    // The application title ("KOVA List"), as the boxes of the window carry it.
    const QString title = QApplication::applicationDisplayName();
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
    return QMessageBox::question(parent, boxTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

UserPrompts::ErrorAnswer UserPrompts::transferError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, boxTitle(), text, QMessageBox::NoButton, parent);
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
    return ErrorAnswer::Stop;
}

SendSummaryDialog::Choice UserPrompts::sendSummary(
    QWidget* parent, const SendAllResult& result, const SendSummary& summary)
{
    if (!summary.isError) {
        information(parent, summary.text);
        return SendSummaryDialog::Choice::Close;
    }
    SendSummaryDialog box(parent, result);
    box.exec();
    return box.choice();
}
