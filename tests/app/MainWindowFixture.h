#pragma once
// A main window in a temporary home folder, with its message boxes recorded and answered.

#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

    // Records the question and its buttons ("Replace|Add|Cancel"), answers with the button choice.
    int choose(QWidget*, const QString& text, const QStringList& buttons) override
    {
        shown.push_back({QStringLiteral("choose"), text + QStringLiteral(" [") + buttons.join(u'|') + u']'});
        return choice;
    }

    std::vector<Shown> shown;
    bool answer = true;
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
