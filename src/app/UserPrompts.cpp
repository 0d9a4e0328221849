#include "app/UserPrompts.h"

#include <QApplication>
#include <QMessageBox>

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
