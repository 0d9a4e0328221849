#include "storage/PasswordVault.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// A keyring that asks the user to unlock it may take its time; one that does not answer at all
// must not hold a send or a save for long.
constexpr int kAnswerMs = 30000;

struct Answer {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString password;
};

// Runs the job in a local event loop until it answers or the deadline passes. The job deletes
// itself when it finishes, so a late answer after the deadline touches nothing of this call.
Answer run(QKeychain::Job* job)
{
    auto answer = std::make_shared<Answer>();
    // The keyring library queues its jobs on the application's thread; asked from another it
    // would finish them there after this call's job is gone.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        delete job;
        answer->error = QKeychain::OtherError;
        answer->errorText = QStringLiteral("the keyring is asked only from the program's main thread");
        return *answer;
    }
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [answer, waiting](QKeychain::Job* j) {
        answer->done = true;
        answer->error = j->error();
        answer->errorText = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            answer->password = read->textData();
        if (waiting)
            waiting->quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kAnswerMs);
    job->start();
    if (!answer->done)
        loop.exec();
    if (!answer->done) {
        answer->error = QKeychain::OtherError;
        answer->errorText = QStringLiteral("no answer within %1 s").arg(kAnswerMs / 1000);
    }
    return *answer;
}

PasswordVault::Result result(const Answer& a, bool missingIsOk)
{
    PasswordVault::Result r;
    r.ok = a.error == QKeychain::NoError || (missingIsOk && a.error == QKeychain::EntryNotFound);
    if (!r.ok)
        r.error = a.errorText.isEmpty() ? QStringLiteral("the system keyring did not answer") : a.errorText;
    else if (a.error == QKeychain::NoError)
        r.password = a.password;
    return r;
}

}  // namespace

namespace PasswordVault {

Result WritePassword(const QString& hostname, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(ServiceName());
    job->setKey(EntryKey(hostname));
    job->setTextData(password);
    return result(run(job), false);
}

Result ReadPassword(const QString& hostname)
{
    auto* job = new QKeychain::ReadPasswordJob(ServiceName());
    job->setKey(EntryKey(hostname));
    return result(run(job), true);
}

Result RemovePassword(const QString& hostname)
{
    auto* job = new QKeychain::DeletePasswordJob(ServiceName());
    job->setKey(EntryKey(hostname));
    return result(run(job), true);
}

}  // namespace PasswordVault
