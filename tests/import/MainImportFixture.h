#pragma once
// The main window fixture of the window tests, with an import dialog of its own whose modal
// run the test plays.

#include "app/MainWindowFixture.h"
#include "import/UImport.h"

#include <QByteArray>
#include <QFile>

class MainImport : public MainWindowTest
{
protected:
    TFormMain& openWithDialog()
    {
        TFormMain& w = open();
        w.Files->setImportDialog(&dialog);
        return w;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    TFormImport dialog;
    int shown = 0;
};
