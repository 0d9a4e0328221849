// Undo and redo of every change of the lists, and saving as it happens with its state in the
// status bar. Each command does its change through a model method that keeps what it replaced,
// and pushes a step holding just that.
#include "app/UMain.h"

#include "app/UndoSteps.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUndoStack>

namespace {

constexpr int kUndoLimit = 100;

// Marks that the window itself changes a list, so the change is not taken for a foreign one.
class StepScope
{
public:
    explicit StepScope(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~StepScope() { --m_depth; }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    int& m_depth;
};

}  // namespace

void TFormMain::createUndoAndSaving()
{
    FUndoStack = new QUndoStack(this);
    FUndoStack->setUndoLimit(kUndoLimit);

    mnuEdit = new QMenu(QStringLiteral("&Edit"), this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = mnuEdit->addAction(QStringLiteral("Undo"));
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    mnuRedo = mnuEdit->addAction(QStringLiteral("Redo"));
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    mnuRedo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    if (MainMenu1 && mnuFile) {
        const QList<QAction*> menus = MainMenu1->actions();
        const qsizetype file = menus.indexOf(mnuFile->menuAction());
        if (file >= 0 && file + 1 < menus.size())
            MainMenu1->insertMenu(menus[file + 1], mnuEdit);
        else
            MainMenu1->addMenu(mnuEdit);
    }
    connect(mnuUndo, &QAction::triggered, this, &TFormMain::mnuUndoClick);
    connect(mnuRedo, &QAction::triggered, this, &TFormMain::mnuRedoClick);
    connect(FUndoStack, &QUndoStack::indexChanged, this, [this] { updateUndoActions(); });
    connect(FUndoStack, &QUndoStack::cleanChanged, this, [this] { updateUndoActions(); });
    updateUndoActions();

    for (int page = 0; page < 4; ++page)
        connect(GetListByPage(page), &AccessListModel::contentChanged, this, &TFormMain::onContentChanged);
    connect(&FWorkspace->hosts(), &AccessListModel::contentChanged, this, &TFormMain::onContentChanged);

    lblSaveState = new QLabel(this);
    lblSaveState->setObjectName(QStringLiteral("lblSaveState"));
    // A narrow window may cut the text; it must not keep the window from narrowing.
    lblSaveState->setMinimumWidth(1);
    StatusBar1->addPermanentWidget(lblSaveState);
    if (FStateReadOnly) {
        lblSaveState->setText(QStringLiteral("Another copy owns the state folder: changes here are not saved"));
        watchLockHolder();
        return;
    }
    FStartErrors.append(startSaving());
}

QStringList TFormMain::startSaving()
{
    // Files that could not be read (or are damaged) are kept aside now, before any save.
    const QStringList kept = FWorkspace->keepUnreadableNow();
    FAutoSaver = new AutoSaver(*FWorkspace, this);
    FAutoSaver->watchWorkspace();
    connect(FAutoSaver, &AutoSaver::statusChanged, lblSaveState, &QLabel::setText);
    auto option = [this](QCheckBox* box, bool TOptions::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            FWorkspace->options().*field = on;
            FAutoSaver->markChanged(kSettingsFile);
        });
    };
    option(chkUppercase, &TOptions::uppercase);
    option(chkUppercase2, &TOptions::uppercase2);
    option(chkAlways, &TOptions::always);
    lblSaveState->setText(QStringLiteral("All changes saved"));
    return kept;
}

void TFormMain::updateUndoActions()
{
    if (!FUndoStack)
        return;
    mnuUndo->setEnabled(FUndoStack->canUndo());
    mnuRedo->setEnabled(FUndoStack->canRedo());
    mnuUndo->setText(FUndoStack->canUndo() ? QStringLiteral("Undo ") + FUndoStack->undoText() : QStringLiteral("Undo"));
    mnuRedo->setText(FUndoStack->canRedo() ? QStringLiteral("Redo ") + FUndoStack->redoText() : QStringLiteral("Redo"));
}

void TFormMain::onContentChanged()
{
    if (FInStep == 0 && FUndoStack)
        FUndoStack->clear();
}

void TFormMain::mnuUndoClick()
{
    if (!FUndoStack || !FUndoStack->canUndo())
        return;
    {
        StepScope scope(FInStep);
        WaitCursor wait;
        FUndoStack->undo();
    }
    copySortState();
    UpdateUI();
}

void TFormMain::mnuRedoClick()
{
    if (!FUndoStack || !FUndoStack->canRedo())
        return;
    {
        StepScope scope(FInStep);
        WaitCursor wait;
        FUndoStack->redo();
    }
    copySortState();
    UpdateUI();
}

void TFormMain::PushUndoStep(QUndoCommand* step)
{
    StepScope scope(FInStep);
    if (FUndoStack)
        FUndoStack->push(step);
    else
        delete step;
}

QString TFormMain::ListTitle(const AccessListModel* list) const
{
    static const char* const titles[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};
    for (int page = 0; page < 4; ++page)
        if (GetListByPage(page) == list)
            return QString::fromLatin1(titles[page]);
    return QStringLiteral("Device list");
}

void TFormMain::ReplaceRowsUndoable(AccessListModel* list, const QString& text, ListRows&& rows, bool keepSort)
{
    if (!list)
        return;
    StepScope scope(FInStep);
    PushUndoStep(UndoSteps::ReplaceRows(text, *list, std::move(rows), nullptr, keepSort));
    copySortState();
}

void TFormMain::addOrUpdateUndoable(AccessListModel* list, const QString& first, const QString& second, bool update)
{
    StepScope scope(FInStep);
    const QString text = QStringLiteral("Add or update in %1").arg(ListTitle(list));
    const int before = list->count();
    const int existing = update ? list->findItem(first, 1) : -1;
    const QString old = existing >= 0 ? list->cell(existing, 2) : QString();
    const int row = list->addOrUpdate(first, second, update);
    if (list->count() > before) {
        PushUndoStep(new UndoSteps::Rows(text, *list, row));
    } else if (existing >= 0 && old != second) {
        AccessListModel::CellEdits edits;
        edits.column = 2;
        edits.rows = {existing};
        edits.texts = {old};
        PushUndoStep(new UndoSteps::Cells(text, *list, std::move(edits)));
    }
}

void TFormMain::deleteSelectedUndoable(AccessListModel* list)
{
    if (!list || list->selectedCount() == 0)
        return;
    StepScope scope(FInStep);
    WaitCursor wait;
    AccessListModel::RemovedRows removed = list->takeSelected();
    PushUndoStep(
        new UndoSteps::Rows(QStringLiteral("Delete selection in %1").arg(ListTitle(list)), *list, std::move(removed)));
}

void TFormMain::deleteRowsUndoable(AccessListModel* list, std::vector<int> rows, const QString& text)
{
    if (!list || rows.empty())
        return;
    StepScope scope(FInStep);
    WaitCursor wait;
    AccessListModel::RemovedRows removed = list->takeRows(std::move(rows));
    PushUndoStep(
        new UndoSteps::Rows(text.isEmpty() ? QStringLiteral("Delete selection in %1").arg(ListTitle(list)) : text,
            *list, std::move(removed)));
}

int TFormMain::deleteDuplicatesUndoable(AccessListModel* list)
{
    StepScope scope(FInStep);
    AccessListModel::RemovedRows removed = list->takeDuplicates();
    const int n = static_cast<int>(removed.rows.size());
    if (n > 0)
        PushUndoStep(new UndoSteps::Rows(
            QStringLiteral("Delete duplicates in %1").arg(ListTitle(list)), *list, std::move(removed)));
    return n;
}

void TFormMain::clearListUndoable(AccessListModel* list)
{
    if (!list)
        return;
    StepScope scope(FInStep);
    const QString text = list == &FWorkspace->hosts() ? QStringLiteral("Delete all devices")
                                                      : QStringLiteral("Delete all in %1").arg(ListTitle(list));
    ReplaceRowsUndoable(list, text, ListRows(), false);
}

void TFormMain::spacesUndoable(AccessListModel* list, bool insert)
{
    if (!list)
        return;
    StepScope scope(FInStep);
    WaitCursor wait;
    AccessListModel::SpaceEdits edits = insert ? list->insertSpacesKeep() : list->removeSpacesKeep();
    if (!edits.empty())
        PushUndoStep(new UndoSteps::Spaces(
            (insert ? QStringLiteral("Insert spaces in %1") : QStringLiteral("Remove spaces in %1"))
                .arg(ListTitle(list)),
            *list, std::move(edits)));
}

void TFormMain::upperCaseUndoable(AccessListModel* list)
{
    if (!list)
        return;
    StepScope scope(FInStep);
    WaitCursor wait;
    AccessListModel::CellEdits edits = list->upperCaseKeep();
    if (!edits.empty())
        PushUndoStep(
            new UndoSteps::Cells(QStringLiteral("Upper case in %1").arg(ListTitle(list)), *list, std::move(edits)));
}

void TFormMain::sortUndoable(AccessListModel* list, int column)
{
    StepScope scope(FInStep);
    AccessListModel::SortEdit edit = list->columnClickedKeep(column);
    if (!edit.order.empty())
        PushUndoStep(new UndoSteps::Sort(QStringLiteral("Sort %1").arg(ListTitle(list)), *list, std::move(edit)));
}

FileResult TFormMain::loadListUndoable(AccessListModel* list, const QString& path, int firstLine, QChar delimiter,
    QChar quote, const QString& text, bool blanksSeparate)
{
    // Read beside the list, so a file that cannot be read changes nothing and the list's
    // former rows are kept by the step.
    AccessListModel read(list->kind());
    const FileResult r = LoadListFile(read, path, firstLine, delimiter, quote, blanksSeparate);
    if (!r.ok || !QFileInfo::exists(path))
        return r;
    AccessListModel::ListState state = read.exchangeState({});
    ReplaceRowsUndoable(list, text, std::move(*state.rows), false);
    releaseFreedMemorySoon();
    return r;
}

bool TFormMain::addOrUpdateHostUndoable(const THostInfo& info)
{
    AccessListModel& hosts = FWorkspace->hosts();
    StepScope scope(FInStep);
    const int before = hosts.count();
    const int existing = hosts.findItem(info.hostname, 0);
    const QString oldUser = hosts.cell(existing, 1);
    const QString oldPassword = hosts.cell(existing, 2);
    const int row = ::AddOrUpdateHost(hosts, info);
    if (row < 0)
        return false;
    const QString text = QStringLiteral("Add or update device");
    if (hosts.count() > before) {
        PushUndoStep(new UndoSteps::Rows(text, hosts, row));
    } else if (existing >= 0 && (oldUser != info.username || oldPassword != info.password)) {
        auto* step = new QUndoCommand(text);
        for (int column = 1; column <= 2; ++column) {
            AccessListModel::CellEdits edits;
            edits.column = column;
            edits.rows = {existing};
            edits.texts = {column == 1 ? oldUser : oldPassword};
            new UndoSteps::Cells(text, hosts, std::move(edits), step);
        }
        PushUndoStep(step);
    }
    return true;
}
