// The window's side of the change journal.
#include "app/WindowJournal.h"

#include "device/DeviceTransfer.h"

WindowJournal::WindowJournal(const QString& stateFolder, QObject* parent)
    : QObject(parent)
    , m_stateFolder(stateFolder)
{
    m_writer = std::make_unique<JournalWriter>(stateFolder, [this](JournalJob&& job, bool ok, const QString& error) {
        // The job's rows go back to the window's thread to be let go there: let go here, the
        // window could find itself their only holder and change them in place unordered.
        // The job moves into the call, so no holder stays behind on this thread.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::make_shared<JournalJob>(std::move(job)), ok, error] {
                Q_UNUSED(done);
                emit written(ok, error);
            },
            Qt::QueuedConnection);
    });
}

WindowJournal::~WindowJournal()
{
    m_writer.reset();
}

void WindowJournal::submit(JournalJob&& job)
{
    job.time = QDateTime::currentDateTimeUtc();
    job.user = JournalUserName();
    job.host = JournalHostName();
    m_writer->submit(std::move(job));
}

void WindowJournal::record(const QString& command, std::vector<PendingChange> lists)
{
    if (lists.empty())
        return;
    JournalJob job;
    job.command = command;
    job.lists = std::move(lists);
    submit(std::move(job));
}

void WindowJournal::recordSends(const SendAllResult& result, std::array<ListRows, 4>&& sent)
{
    JournalJob job;
    job.command = QStringLiteral("send");
    for (const DeviceOutcome& device : result.devices) {
        for (int page = 0; page < kDevicePageCount; ++page) {
            const int entries = device.report.entries[size_t(page)];
            if (entries < 0)
                continue;
            JournalSet set;
            set.list = JournalListName(page);
            set.command = job.command;
            set.camera = device.host;
            set.entries = entries;
            job.sets.push_back(std::move(set));
        }
    }
    if (job.sets.empty())
        return;
    for (size_t page = 0; page < sent.size(); ++page)
        job.sent[page] = std::make_shared<const ListRows>(std::move(sent[page]));
    submit(std::move(job));
}

void WindowJournal::waitIdle()
{
    m_writer->waitIdle();
}
