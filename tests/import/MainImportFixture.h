#pragma once
// A main window in a temporary home folder, its message boxes recorded, and its own import
// dialog whose modal run the test plays.

#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "import/UImport.h"
#include "lists/AccessListModel.h"
#include "storage/Workspace.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ImportRecordingPrompts : public UserPrompts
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
        return true;
    }
    std::vector<Shown> shown;
};

class MainImport : public ::testing::Test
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
    TFormMain& openWithDialog()
    {
        TFormMain& w = open();
        w.setImportDialog(&dialog);
        return w;
    }

    QString stateFolder() const { return home.path() + QStringLiteral("/TAVIR/KOVA_List/"); }
    AccessListModel& list(int page) { return *form->GetListByPage(page); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir home;
    QByteArray oldConfigHome;
    ImportRecordingPrompts prompts;
    TFormImport dialog;
    std::unique_ptr<TFormMain> form;
    int shown = 0;
};
