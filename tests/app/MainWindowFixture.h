#pragma once
// A main window in a temporary home folder, with its message boxes recorded and answered.

#include "app/TransferDialog.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The progress box of a send once its first device is at its first download, the camera's own
// list kept before the send (where a stalled camera stops); nullptr when none came within 30 s.
inline TransferDialog* WaitForProgressBoxAtFirstDownload()
{
    TransferDialog* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            box = qobject_cast<TransferDialog*>(QApplication::activeModalWidget());
            return box && box->deviceState(0) == QStringLiteral("keeping wiegandlist.txt");
        },
        30000);
    return box;
}

class RecordingPrompts : public UserPrompts
{
public:
    struct Shown {
        QString kind;
        QString text;
    };
    void information(QWidget*, const QString& text) override { shown.push_back({QStringLiteral("information"), text}); }
    void error(QWidget*, const QString& text) override { shown.push_back({QStringLiteral("error"), text}); }
    bool confirm(QWidget*, const QString& text) override
    {
        shown.push_back({QStringLiteral("confirm"), text});
        return answer;
    }

    // A device's error during a send of several: recorded as an error box, answered as set.
    ErrorAnswer transferError(QWidget*, const QString& text) override
    {
        shown.push_back({QStringLiteral("error"), text});
        if (onTransferError)
            onTransferError(text);
        return errorAnswer;
    }

    // The summary is recorded as the box it replaced: an error with the failures, else information.
    SendSummaryDialog::Choice sendSummary(QWidget*, const SendAllResult& result, const SendSummary& summary) override
    {
        shown.push_back({summary.isError ? QStringLiteral("error") : QStringLiteral("information"), summary.text});
        summaryHeadlines.push_back(SendSummaryDialog::headline(result));
        // Chosen once: a retry that fails again ends in a plain Close.
        return std::exchange(summaryChoice, SendSummaryDialog::Choice::Close);
    }

    // Records the question and its buttons ("Replace|Add|Cancel"), answers with the button choice.
    int choose(QWidget*, const QString& text, const QStringList& buttons) override
    {
        shown.push_back({QStringLiteral("choose"), text + QStringLiteral(" [") + buttons.join(u'|') + u']'});
        return choice;
    }

    std::vector<Shown> shown;
    bool answer = true;
    ErrorAnswer errorAnswer = ErrorAnswer::Continue;
    std::function<void(const QString&)> onTransferError;
    std::vector<QString> summaryHeadlines;
    SendSummaryDialog::Choice summaryChoice = SendSummaryDialog::Choice::Close;
    int choice = 0;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    }
    void TearDown() override
    {
        form.reset();
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    }

    TFormMain& open()
    {
        form = std::make_unique<TFormMain>(&prompts);
        return *form;
    }

    QString stateFolder() const { return home.path() + QStringLiteral("/TAVIR/KOVA_List/"); }

    // Writes a list file of the state folder with the given plates (and second cells).
    void writeList(const QString& extension, AccessListModel::Kind kind, int count)
    {
        QDir().mkpath(stateFolder());
        AccessListModel list(kind);
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("P%1").arg(i),
                kind == AccessListModel::Kind::Wiegand ? QStringLiteral("%1").arg(i + 1) : QString());
        ASSERT_TRUE(SaveListFile(list, stateFolder() + QStringLiteral("KOVA_List") + extension, u';', u'"').ok);
    }

    AccessListModel& hosts() { return form->hostModel(); }
    AccessListModel& list(int page) { return *form->GetListByPage(page); }

    void addHost(const QString& host, const QString& user = QStringLiteral("admin"),
        const QString& password = QStringLiteral("pw"))
    {
        ASSERT_TRUE(form->Devices->AddOrUpdateHost(THostInfo{host, user, password}));
    }

    QTemporaryDir home;
    QByteArray oldConfigHome;
    RecordingPrompts prompts;
    std::unique_ptr<TFormMain> form;
};
