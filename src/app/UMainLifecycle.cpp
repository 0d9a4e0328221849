// Creation, first activation, resizing and destruction of the main window.
#include "app/UMain.h"

#include "about/UAbout.h"
#include "about/UVersionInfo.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/LocalClock.h"
#include "process/HeapSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QLayout>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

void TFormMain::FormCreate()
{
    // The version information was read when the window was made (it names the state folder).
    const QString version = FVersInfo ? FVersInfo->ProductVersion() : QString();
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" v") + version);

    for (int page = 0; page < 4; ++page)
        FWorkspace->listByPage(page)->setSortState(0, true);
    FWorkspace->hosts().setSortState(-1, true);

    // Host and user names are visible in the device list; the password column never is.
    PanelRight->HostList1->header()->resizeSection(1, kUserColumnWidth);
    PanelRight->HostList1->header()->resizeSection(2, 0);

    const QDateTime now = LocalNow();
    const PeriodPanel& period = *PageControlEditPlate->PanelDateTime;
    period.EditDate1->setDate(now.date());
    period.EditDate2->setDate(now.addDays(1).date());
    period.EditTime1->setTime(QTime(0, 0, 0));
    period.EditTime2->setTime(QTime(23, 59, 59));

    // Settings, then the four lists; a step that fails does not keep the others from running.
    FStartErrors.append(FWorkspace->load());
    if (const QString notice = FWorkspace->keyringNotice(); !notice.isEmpty())
        FStartErrors.append(notice);
    const TOptions& options = FWorkspace->options();
    PageControlEditPlate->chkUppercase->setChecked(options.uppercase);
    PageControlEditPlate->chkUppercase2->setChecked(options.uppercase2);
    PageControlEditPlate->chkAlways->setChecked(options.always);
    Actions->mnuPasswordKeyring->setChecked(options.passwordKeyring);
    Actions->mnuKeepCameraLists->setChecked(options.keepCameraLists);
    Actions->mnuCheckAfterSend->setChecked(options.checkAfterSend);
    Actions->mnuContinuePastErrors->setChecked(options.continuePastErrors);

    PlateLists->PageControlPlateList->setCurrentIndex(FWorkspace->firstPage());
    Groups->refreshGroups();

    Devices->restoreMarks();
    // The device selection the last run left; none kept (or none left) selects every device.
    if (FWorkspace->hosts().selectedCount() == 0)
        Devices->SelectAllHosts();
    else
        PanelRight->clearEditor();
    FStartErrors.append(Saving->createUndoAndSaving());
    UpdateUI();

    Cameras->showLastAuditNotice();

    const QStringList errors = FStartErrors;
    FStartErrors.clear();
    showErrors(errors);
    releaseFreedMemorySoon();
}

void TFormMain::releaseFreedMemorySoon()
{
    QTimer::singleShot(0, this, [] { ReleaseFreedMemory(); });
}

void TFormMain::FormActivate()
{
    if (FActivated)
        return;
    FActivated = true;
    FormResize();
}

void TFormMain::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (!Saving->ownsState())
        return;
    // The separator and quote are in the options already (FileCommands::setFileFormat).
    TOptions& options = FWorkspace->options();
    options.uppercase = PageControlEditPlate->chkUppercase->isChecked();
    options.uppercase2 = PageControlEditPlate->chkUppercase2->isChecked();
    options.always = PageControlEditPlate->chkAlways->isChecked();
    showErrors(Saving->saveAndUnlock());
}

void TFormMain::mnuExitClick()
{
    close();
}

void TFormMain::mnuAboutClick()
{
    if (FormAbout) {
        FormAbout->exec();
        return;
    }
    TFormAbout about(this);
    about.exec();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Closing during a send or receive asks first; the window goes once the transfer has stopped.
    if (Transfers && Transfers->holdCloseForTransfer()) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void TFormMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFormMain::showErrors(const QStringList& errors)
{
    for (const QString& e : errors)
        prompts().error(this, e);
}
