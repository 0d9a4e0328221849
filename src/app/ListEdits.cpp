// Every change the window makes to a list, as a step on the undo stack: each command changes
// the list through a model method that keeps what it replaced, and pushes a step holding just that.
#include "app/ListEdits.h"

#include "app/UndoSteps.h"
#include "app/WaitCursor.h"
#include "app/WindowJournal.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "process/HeapSetup.h"

#include <QFileInfo>

#include <QTimer>
#include <QUndoStack>
#include <map>

namespace {

// QUndoStack drops the oldest steps once more than this many are kept.
constexpr int kUndoLimit = 100;

// Marks that the window itself changes a list, so the change is not taken for a foreign one.
class StepScope
{
public:
    // Scopes nest: the depth stays above zero while any scope is alive. watchList's handler clears
    // the stack only at depth 0, so changes made by the window's own steps never count as foreign.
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

// The journal's name for a command from its step's text: "Delete selection in White list" is
// "delete selection".
QString journalCommand(const QString& text)
{
    // " into " is tried before " in ". at > 0 keeps a text that begins with the joint from being
    // cut to nothing. Example: "Add or update in White list" gives "add or update".
    for (const QString& joint : {QStringLiteral(" into "), QStringLiteral(" in ")}) {
        const qsizetype at = text.indexOf(joint);
        if (at > 0)
            return text.left(at).toLower();
    }
    return text.toLower();
}

// The source, such as a loaded file's path, follows the command after one space.
QString withSource(const QString& command, const QString& source)
{
    return source.isEmpty() ? command : command + u' ' + source;
}

}  // namespace

// The depth is raised even when there is no journal, so the destructor's decrement always balances
// it. Only the outermost Recorded takes the snapshot; inner ones change nothing.
ListEdits::Recorded::Recorded(ListEdits& edits, const QString& command)
    : m_edits(edits)
{
    if (m_edits.m_recordDepth++ > 0 || !m_edits.m_journal)
        return;
    // The rows as they are: shared, so this costs nothing until a change copies them. Every set's
    // lists: an undo may change a group's lists while the pages show others.
    m_edits.m_recordCommand = command;
    m_edits.m_recordBefore.clear();
    for (const auto& [place, list] : m_edits.m_workspace.allLists())
        m_edits.m_recordBefore.push_back({place, list, list->shareRows(), list->revision()});
}

// A list whose place no longer has the recorded page went away with its group and is skipped. Only
// lists whose revision moved give a change. Changes are grouped by set in an ordered map, so the
// shared set (empty name) is recorded first, each set as one journal record.
ListEdits::Recorded::~Recorded()
{
    if (--m_edits.m_recordDepth > 0 || !m_edits.m_journal)
        return;
    // One record set per set of lists, its command naming a group's.
    std::map<QString, std::vector<PendingChange>> bySet;
    for (RecordedList& r : m_edits.m_recordBefore) {
        if (m_edits.m_workspace.placeOf(r.list).page != r.place.page)
            continue;  // gone with its group meanwhile
        if (r.before && r.list->revision() != r.revision)
            bySet[r.place.group].push_back({JournalListName(r.place.page), std::move(r.before), r.list->shareRows()});
    }
    m_edits.m_recordBefore.clear();
    for (auto& [group, lists] : bySet)
        m_edits.m_journal->record(journalCommandOf(m_edits.m_recordCommand, group), std::move(lists));
}

// Example: "undo" with group "North" gives "undo in group North"; with an empty group the command
// stays "undo".
QString ListEdits::journalCommandOf(const QString& command, const QString& group)
{
    // The journal has no field of its own for the group: its command names it.
    return group.isEmpty() ? command : QStringLiteral("%1 in group %2").arg(command, group);
}

int ListEdits::pageOf(const AccessListModel* list) const
{
    return m_workspace.placeOf(list).page;
}

// Skipped while a Recorded is open, because that one compares the lists itself. Also skipped for
// lists outside the four pages, such as the device list.
void ListEdits::recordDirect(const AccessListModel* list, const QString& command, ListRows&& before, ListRows&& after)
{
    const GroupPage place = m_workspace.placeOf(list);
    if (!m_journal || m_recordDepth > 0 || place.page < 0)
        return;
    m_journal->record(journalCommandOf(command, place.group),
        {{JournalListName(place.page), std::make_shared<const ListRows>(std::move(before)),
            std::make_shared<const ListRows>(std::move(after))}});
}

// stepsChanged follows both the stack's position and its clean state.
ListEdits::ListEdits(WindowWorkspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_stack(new QUndoStack(this))
{
    m_stack->setUndoLimit(kUndoLimit);
    connect(m_stack, &QUndoStack::indexChanged, this, &ListEdits::stepsChanged);
    connect(m_stack, &QUndoStack::cleanChanged, this, &ListEdits::stepsChanged);
}

// m_watching is set first because watchList does nothing until it is true. Lists added later must
// be passed to watchList one by one.
void ListEdits::watchForeignChanges()
{
    m_watching = true;
    for (const auto& [place, list] : m_workspace.allLists())
        watchList(list);
    watchList(&m_workspace.hosts());
}

// m_watched prevents connecting one list twice. Its entry is removed on destruction, so a later
// list at the same address is watched again.
void ListEdits::watchList(AccessListModel* list)
{
    // A content change outside a step would make the kept steps wrong: they are dropped then.
    if (!m_watching || m_watched.contains(list))
        return;
    m_watched.insert(list);
    connect(list, &QObject::destroyed, this, [this, list] { m_watched.remove(list); });
    connect(list, &AccessListModel::contentChanged, this, [this] {
        if (m_inStep == 0)
            m_stack->clear();
    });
}

// The scope and the record are set up before the stack undoes, and they end in reverse order. The
// journal record is therefore written while still inside the step. Returns false, doing nothing,
// when there is nothing to undo.
bool ListEdits::undo()
{
    if (!m_stack->canUndo())
        return false;
    StepScope scope(m_inStep);
    Recorded recorded(*this, QStringLiteral("undo"));
    WaitCursor wait;
    m_stack->undo();
    return true;
}

bool ListEdits::redo()
{
    if (!m_stack->canRedo())
        return false;
    StepScope scope(m_inStep);
    Recorded recorded(*this, QStringLiteral("redo"));
    WaitCursor wait;
    m_stack->redo();
    return true;
}

// QUndoStack::push runs the step's redo, which changes the list. The scope keeps that change from
// being taken for a foreign one.
void ListEdits::push(QUndoCommand* step)
{
    StepScope scope(m_inStep);
    m_stack->push(step);
}

// Pages 0 to 3 map to the four titles. Any list without a page, such as the device list, is
// "Device list". Example: page 1 in group "North" gives "White list of group North".
QString ListEdits::title(const AccessListModel* list) const
{
    static const char* const titles[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};
    const GroupPage place = m_workspace.placeOf(list);
    if (place.page < 0)
        return QStringLiteral("Device list");
    const QString title = QString::fromLatin1(titles[place.page]);
    return place.group.isEmpty() ? title : QStringLiteral("%1 of group %2").arg(title, place.group);
}

// A null list is ignored. The journal record comes from Recorded's before-and-after comparison,
// named from the step text plus the source.
void ListEdits::replaceRows(
    AccessListModel* list, const QString& text, ListRows&& rows, bool keepSort, const QString& source)
{
    if (!list)
        return;
    StepScope scope(m_inStep);
    Recorded recorded(*this, withSource(journalCommand(text), source));
    push(UndoSteps::ReplaceRows(text, *list, std::move(rows), nullptr, keepSort));
}

// The existing row is looked up in column 1 only when updating, and its column 2 value is kept. A
// new row gives a Rows step; a changed column 2 gives a Cells step holding the old text. When
// nothing changed, no record is written and no step is pushed.
void ListEdits::addOrUpdate(AccessListModel* list, const QString& first, const QString& second, bool update)
{
    StepScope scope(m_inStep);
    const QString text = QStringLiteral("Add or update in %1").arg(title(list));
    const int before = list->count();
    const int existing = update ? list->findItem(first, 1) : -1;
    const QString old = existing >= 0 ? list->cell(existing, 2) : QString();
    const int row = list->addOrUpdate(first, second, update);
    if (list->count() > before || (existing >= 0 && old != second)) {
        // One entry: its record is made here, without comparing the lists.
        ListRows was;
        if (list->count() == before) {
            was.push_back(list->entry(row));
            was.back().second = old;
        }
        ListRows now;
        now.push_back(list->entry(row));
        recordDirect(list, QStringLiteral("edit"), std::move(was), std::move(now));
    }
    if (list->count() > before) {
        push(new UndoSteps::Rows(text, *list, row));
    } else if (existing >= 0 && old != second) {
        AccessListModel::CellEdits edits;
        edits.column = 2;
        edits.rows = {existing};
        edits.texts = {old};
        push(new UndoSteps::Cells(text, *list, std::move(edits)));
    }
}

// The taken rows go both into the journal, as a copy of the entries, and into the Rows step that
// keeps them for undo.
void ListEdits::deleteSelected(AccessListModel* list)
{
    if (!list || list->selectedCount() == 0)
        return;
    StepScope scope(m_inStep);
    WaitCursor wait;
    AccessListModel::RemovedRows removed = list->takeSelected();
    recordDirect(list, QStringLiteral("delete selection"), ListRows(removed.entries), {});
    push(new UndoSteps::Rows(QStringLiteral("Delete selection in %1").arg(title(list)), *list, std::move(removed)));
}

// With an empty text, the step gets the default "Delete selection in …" title and the journal gets
// "delete selection".
void ListEdits::deleteRows(AccessListModel* list, std::vector<int> rows, const QString& text)
{
    if (!list || rows.empty())
        return;
    StepScope scope(m_inStep);
    WaitCursor wait;
    AccessListModel::RemovedRows removed = list->takeRows(std::move(rows));
    recordDirect(list, text.isEmpty() ? QStringLiteral("delete selection") : journalCommand(text),
        ListRows(removed.entries), {});
    push(new UndoSteps::Rows(
        text.isEmpty() ? QStringLiteral("Delete selection in %1").arg(title(list)) : text, *list, std::move(removed)));
}

// Returns the number of rows removed; when it is zero, no record is written and no step is pushed.
int ListEdits::deleteDuplicates(AccessListModel* list)
{
    StepScope scope(m_inStep);
    AccessListModel::RemovedRows removed = list->takeDuplicates();
    const int n = static_cast<int>(removed.rows.size());
    if (n > 0)
        recordDirect(list, QStringLiteral("delete duplicates"), ListRows(removed.entries), {});
    if (n > 0)
        push(
            new UndoSteps::Rows(QStringLiteral("Delete duplicates in %1").arg(title(list)), *list, std::move(removed)));
    return n;
}

// The device list gets its own step title; any other list is replaced by no rows, without keeping
// the sort.
void ListEdits::clearList(AccessListModel* list)
{
    if (!list)
        return;
    StepScope scope(m_inStep);
    const QString text = list == &m_workspace.hosts() ? QStringLiteral("Delete all devices")
                                                      : QStringLiteral("Delete all in %1").arg(title(list));
    replaceRows(list, text, ListRows(), false);
}

// The journal record comes from Recorded's comparison. A step is pushed only when some cell
// changed.
void ListEdits::spaces(AccessListModel* list, bool insert)
{
    if (!list)
        return;
    StepScope scope(m_inStep);
    Recorded recorded(*this, insert ? QStringLiteral("insert spaces") : QStringLiteral("remove spaces"));
    WaitCursor wait;
    AccessListModel::SpaceEdits edits = insert ? list->insertSpacesKeep() : list->removeSpacesKeep();
    if (!edits.empty())
        push(new UndoSteps::Spaces(
            (insert ? QStringLiteral("Insert spaces in %1") : QStringLiteral("Remove spaces in %1")).arg(title(list)),
            *list, std::move(edits)));
}

void ListEdits::upperCase(AccessListModel* list)
{
    if (!list)
        return;
    StepScope scope(m_inStep);
    Recorded recorded(*this, QStringLiteral("upper case"));
    WaitCursor wait;
    AccessListModel::CellEdits edits = list->upperCaseKeep();
    if (!edits.empty())
        push(new UndoSteps::Cells(QStringLiteral("Upper case in %1").arg(title(list)), *list, std::move(edits)));
}

// No journal record is made for sorting. An empty order means nothing moved, and no step is
// pushed.
void ListEdits::sort(AccessListModel* list, int column)
{
    StepScope scope(m_inStep);
    AccessListModel::SortEdit edit = list->columnClickedKeep(column);
    if (!edit.order.empty())
        push(new UndoSteps::Sort(QStringLiteral("Sort %1").arg(title(list)), *list, std::move(edit)));
}

FileResult ListEdits::loadList(AccessListModel* list, const QString& path, int firstLine, QChar delimiter, QChar quote,
    const QString& text, bool blanksSeparate)
{
    // Read beside the list, so a file that cannot be read changes nothing and the list's
    // former rows are kept by the step.
    AccessListModel read(list->kind());
    const FileResult r = LoadListFile(read, path, firstLine, delimiter, quote, blanksSeparate);
    // A failed read, or a path that no longer exists, returns the result as it is and leaves the
    // list untouched.
    if (!r.ok || !QFileInfo::exists(path))
        return r;
    AccessListModel::ListState state = read.exchangeState({});
    replaceRows(list, text, std::move(*state.rows), false, path);
    // Queued to run after the current event, which comes after the temporary model has been
    // destroyed.
    QTimer::singleShot(0, this, [] { ReleaseFreedMemory(); });
    return r;
}

// A negative row from AddOrUpdateHost means refused: it returns false with no step. A new host
// gives a Rows step. A changed user or password gives one parent step holding two Cells children,
// one for column 1 and one for column 2, both keeping the old texts even when only one changed. No
// journal record is written for devices here.
bool ListEdits::addOrUpdateHost(const THostInfo& info)
{
    AccessListModel& hosts = m_workspace.hosts();
    StepScope scope(m_inStep);
    const int before = hosts.count();
    const int existing = hosts.findItem(info.hostname, 0);
    const QString oldUser = hosts.cell(existing, 1);
    const QString oldPassword = hosts.cell(existing, 2);
    const int row = ::AddOrUpdateHost(hosts, info);
    if (row < 0)
        return false;
    const QString text = QStringLiteral("Add or update device");
    if (hosts.count() > before) {
        push(new UndoSteps::Rows(text, hosts, row));
    } else if (existing >= 0 && (oldUser != info.username || oldPassword != info.password)) {
        auto* step = new QUndoCommand(text);
        for (int column = 1; column <= 2; ++column) {
            AccessListModel::CellEdits edits;
            edits.column = column;
            edits.rows = {existing};
            edits.texts = {column == 1 ? oldUser : oldPassword};
            // Made as a child of step, so undoing or redoing the parent runs both cell edits as
            // one step.
            new UndoSteps::Cells(text, hosts, std::move(edits), step);
        }
        push(step);
    }
    return true;
}
