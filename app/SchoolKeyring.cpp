#include "app/SchoolKeyring.h"

#include "app/SchoolConfig.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace {

const QString Service = QStringLiteral("mavoexam");

struct TAnswer {
    bool Finished = false; // false: no answer within the time allowed
    QKeychain::Error Error = QKeychain::OtherError;
    QString Text;          // a read's password
};

// Runs a job and waits for it, at most timeoutMs. A job that does not answer in time is left to
// end on its own and delete itself; its answer then goes nowhere.
TAnswer Run(QKeychain::Job *job, int timeoutMs)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    TAnswer answer;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&answer, &loop](QKeychain::Job *done) {
        answer.Finished = true;
        answer.Error = done->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            answer.Text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!answer.Finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

bool AboutTheEntry(const TAnswer &answer)
{
    return answer.Finished && (answer.Error == QKeychain::NoError || answer.Error == QKeychain::EntryNotFound);
}

} // namespace

QString TSchoolKeyring::Read(const QString &login)
{
    if (m_state == TState::Absent)
        return {};
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(SchoolConfig::KeyringKey(login, m_connInfo));
    const TAnswer answer = Run(job, m_timeoutMs);
    Note(AboutTheEntry(answer));
    return answer.Finished && answer.Error == QKeychain::NoError && !login.isEmpty() ? answer.Text : QString();
}

bool TSchoolKeyring::Write(const QString &login, const QString &password)
{
    if (!Available())
        return false;
    auto *job = new QKeychain::WritePasswordJob(Service);
    job->setKey(SchoolConfig::KeyringKey(login, m_connInfo));
    job->setTextData(password);
    const TAnswer answer = Run(job, m_timeoutMs);
    Note(answer.Finished);
    return answer.Finished && answer.Error == QKeychain::NoError;
}

bool TSchoolKeyring::Remove(const QString &login)
{
    if (!Available())
        return false;
    auto *job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(SchoolConfig::KeyringKey(login, m_connInfo));
    const TAnswer answer = Run(job, m_timeoutMs);
    Note(answer.Finished);
    return AboutTheEntry(answer);
}
