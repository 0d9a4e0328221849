#pragma once
// The window's change journal: record sets handed to the journal's own thread, their rows let go
// back on the window's thread (as the saver does), and a journal that cannot be written reported
// once per failure, while the change itself stands.

#include "storage/JournalWriter.h"

#include <QObject>

#include <memory>

struct SendAllResult;

class WindowJournal : public QObject
{
    Q_OBJECT
public:
    WindowJournal(const QString& stateFolder, QObject* parent);
    // Writes what is still queued first.
    ~WindowJournal() override;

    QString stateFolder() const { return m_stateFolder; }
    // One job per command: the lists before and after it, compared on the journal's thread.
    void record(const QString& command, std::vector<PendingChange> lists);
    // A record per camera and list that went over, with the digest of the list as sent.
    void recordSends(const SendAllResult& result, std::array<ListRows, 4>&& sent);
    // Returns once everything handed over is written (tests, and before reading the journal).
    void waitIdle();

signals:
    // On the window's thread after each job: ok false with the reason when it was not written.
    void written(bool ok, const QString& error);

private:
    void submit(JournalJob&& job);

    QString m_stateFolder;
    std::unique_ptr<JournalWriter> m_writer;
};
