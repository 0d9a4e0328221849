// The device editor and the device list commands, selecting the devices the last send failed on,
// and the transfer log.
#include "app/DeviceCommands.h"

#include "app/DeleteQuestions.h"
#include "app/ListEdits.h"
#include "app/TransferLogDialog.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/DeviceTransfer.h"
#include "device/TransferResult.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "lists/HostNameRule.h"
#include "lists/LocalClock.h"
#include "storage/DeviceResults.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QUndoStack>
#include <QUrl>

DeviceCommands::DeviceCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Devices"));
    m_results = std::make_unique<DeviceResults>(m_w.workspace().stateFolder());
    if (auto* shown = dynamic_cast<ShownListModel*>(&m_w.workspace().hosts())) {
        shown->setDeviceResults(m_results.get());
        shown->setGroupOf([workspace = &m_w.workspace()](const QString& host) { return workspace->deviceGroup(host); });
    }
}

DeviceCommands::~DeviceCommands() = default;

void DeviceCommands::restoreMarks()
{
    if (m_w.workspace().refused())
        return;
    // Unreadable, the results start empty: the marks are a help, the lists do not depend on them.
    m_results->load();
    AccessListModel& hosts = m_w.workspace().hosts();
    for (int row = 0; row < hosts.count(); ++row) {
        const DeviceResult* r = m_results->find(hosts.cell(row, 0));
        if (r && (r->failed() || r->mixed()))
            hosts.setMark(row, 1);
    }
    if (auto* shown = dynamic_cast<ShownListModel*>(&hosts))
        shown->resultsChanged();
}

void DeviceCommands::recordResult(const THostInfo& device, const QString& action, bool ok, const DeviceReport& report)
{
    const bool owner = !m_w.workspace().refused() && m_w.Saving->ownsState();
    // The command line may have recorded other devices since: their results are kept.
    if (owner)
        m_results->load();
    m_results->record(device.hostname, DeviceResultOf(action, ok, report));
    const DeviceResult& now = *m_results->find(device.hostname);
    AccessListModel& hosts = m_w.workspace().hosts();
    for (int row = 0; row < hosts.count(); ++row)
        if (hosts.cell(row, 0).compare(device.hostname, Qt::CaseInsensitive) == 0)
            hosts.setMark(row, now.failed() || now.mixed() ? 1 : 0);
    if (auto* shown = dynamic_cast<ShownListModel*>(&hosts))
        shown->resultsChanged();
    if (owner)
        saveResults();
}

void DeviceCommands::saveResults()
{
    QString error;
    if (!m_results->save(&error))
        m_w.StatusBar1->showMessage(
            QStringLiteral("%1 could not be saved: %2").arg(QDir::toNativeSeparators(m_results->path()), error));
}

void DeviceCommands::forgetDeletedDevices()
{
    if (m_w.workspace().refused() || !m_w.Saving->ownsState())
        return;
    const AccessListModel& hosts = m_w.workspace().hosts();
    QStringList left;
    for (int row = 0; row < hosts.count(); ++row)
        left.append(hosts.cell(row, 0));
    m_results->load();
    if (m_results->forgetAllBut(left))
        saveResults();
}

bool DeviceCommands::AddOrUpdateHost(THostInfo info)
{
    return m_w.edits().addOrUpdateHost(info);
}

void DeviceCommands::SelectAllHosts()
{
    // The model selects without per-row events, so no failure mark is cleared here.
    m_w.workspace().hosts().selectAll();
    m_w.PanelRight->clearEditor();
}

void DeviceCommands::ResetHostMarks(AccessListModel& list)
{
    // Devices just added lose their "new" mark; a failure mark stays until the device's own next
    // send or receive.
    for (int row = 0; row < list.count(); ++row)
        if (list.mark(row) < 0)
            list.setMark(row, 0);
}

void DeviceCommands::btnHostAddClick()
{
    const DevicePanel& p = *m_w.PanelRight;
    const THostInfo info{p.EditHost->text(), p.EditUsername->text(), p.EditPassword->text()};
    // A blank or a second host would only fail at the next send, far from where it was typed.
    if (const QString problem = HostNameProblem(info.hostname); !info.hostname.isEmpty() && !problem.isEmpty()) {
        m_w.StatusBar1->showValidation(problem);
        p.EditHost->setFocus();
        return;
    }
    // A group name that cannot be a folder's is refused before the device is touched.
    const QString group = p.EditGroup->currentText().trimmed();
    if (const QString problem = m_w.Groups->groupNameProblem(group); !problem.isEmpty()) {
        m_w.StatusBar1->showValidation(problem);
        p.EditGroup->setFocus();
        return;
    }
    // The device and its group are one step for undo.
    const bool complete = !info.hostname.isEmpty() && !info.username.isEmpty() && !info.password.isEmpty();
    const bool groupChanges = complete && m_w.Groups->deviceGroupChanges(info.hostname, group);
    QUndoStack* steps = m_w.edits().stack();
    if (groupChanges)
        steps->beginMacro(QStringLiteral("Add or update device"));
    const bool added = AddOrUpdateHost(info);
    if (added && groupChanges)
        m_w.Groups->setDeviceGroup(info.hostname, group);
    if (groupChanges)
        steps->endMacro();
    if (added) {
        m_w.PanelRight->clearEditor();
        p.EditHost->setFocus();
    } else {
        // What was typed stays; the focus goes where something is missing.
        for (QLineEdit* edit : {p.EditHost, p.EditUsername, p.EditPassword}) {
            if (edit->text().isEmpty()) {
                edit->setFocus();
                break;
            }
        }
    }
    ResetHostMarks(m_w.workspace().hosts());
    m_w.UpdateUI();
}

void DeviceCommands::mnuHostSelectAllClick()
{
    SelectAllHosts();
}

void DeviceCommands::mnuHostDeleteSelectionClick()
{
    AccessListModel& hosts = m_w.workspace().hosts();
    if (hosts.selectedCount() > 0) {
        // One device is the row just clicked; several may be more than is in sight (after a
        // start every device is selected), so the question names them.
        QStringList names;
        for (const int row : hosts.selectedRows())
            names.append(hosts.cell(row, 0));
        if (names.size() == 1 || m_w.prompts().confirm(&m_w, deletes::devicesQuestion(names))) {
            m_w.edits().deleteSelected(&hosts);
            forgetDeletedDevices();
        }
    }
    m_w.UpdateUI();
}

void DeviceCommands::mnuHostClearClick()
{
    if (m_w.prompts().confirm(&m_w, QStringLiteral("Clear ANPR KOVA device list ?"))) {
        m_w.edits().clearList(&m_w.workspace().hosts());
        forgetDeletedDevices();
    }
    m_w.UpdateUI();
}

void DeviceCommands::mnuHostBrowseClick()
{
    const AccessListModel& hosts = m_w.workspace().hosts();
    const int row = hosts.firstSelected();
    if (row < 0)
        return;
    const QUrl url(HostBaseUrl(hosts.cell(row, 0)));
    if (openUrlHook)
        openUrlHook(url);
    else
        QDesktopServices::openUrl(url);
}

void DeviceCommands::OnSelectHost(int row, bool selected)
{
    Q_UNUSED(selected);
    AccessListModel& hosts = m_w.workspace().hosts();
    // Its failure mark stays: selecting a device tells nothing new about the camera.
    m_w.PanelRight->showDevice(hosts.cell(row, 0), hosts.cell(row, 1), m_w.workspace().deviceGroup(hosts.cell(row, 0)));
}

void DeviceCommands::mnuHostSelectFailedClick()
{
    AccessListModel& hosts = m_w.workspace().hosts();
    // Nothing failed: the selection stays as it is rather than becoming empty.
    if (hosts.countMarked(1) == 0)
        return;
    // Marked rows are selected in one step: a per-row selection would clear their marks.
    hosts.selectMarked(1);
    m_w.PanelRight->clearEditor();
    m_w.UpdateUI();
}

void DeviceCommands::mnuTransferLogClick()
{
    TransferLogDialog dialog(&m_w, m_w.workspace().stateFolder());
    dialog.exec();
}
