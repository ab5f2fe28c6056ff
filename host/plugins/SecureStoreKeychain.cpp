/*
 * Keeps secrets in the OS keychain through QtKeychain jobs, offered as coroutines. The read, write
 * and remove operations each build a job for the same service name, let runJob wait for it, and
 * turn the library's error into the store's own status with statusOf. They share one flag: the
 * first job that misses its time limit sets it, and later operations then answer Unavailable
 * without starting a job.
 */
#include "SecureStoreKeychain.h"

#include <QCoroSignal>
#include <QDebug>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Separates a missing entry and an unusable keychain from other errors. FirebaseAuthClient depends
// on the difference: it clears a leftover sign-out mark on NotFound, and on Unavailable it logs
// that the login lasts for this run only.
SecureStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecureStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecureStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStore::Status::Unavailable;
    default:
        return SecureStore::Status::Failed;
    }
}

void logLine(const QString &text)
{
    qDebug().noquote() << QStringLiteral("[SecureStore] ") + text;
}

// Runs a job to its end or its time limit. The job must stay alive until the wait is over
// (the wait is tied to it), so it is deleted here; one that outlives its time limit deletes
// itself whenever it does finish.
QCoro::Task<std::optional<QKeychain::Error>> runJob(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, limit);
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        // The empty result stands for the time limit alone. A job that finished with an error
        // returns that error, so a keychain that refuses does not set the give-up flag.
        co_return std::nullopt;
    }
    const QKeychain::Error error = job->error();
    job->deleteLater();
    co_return error;
}

} // namespace

SecureStoreKeychain::SecureStoreKeychain(QString service, std::chrono::milliseconds jobLimit, QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
    , _jobLimit(jobLimit)
{}

QCoro::Task<SecureStore::ReadResult> SecureStoreKeychain::readSecret(QString key)
{
    if (_gaveUp)
        co_return ReadResult{Status::Unavailable, {}};
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    // Outlives this frame: a job that answers after the time limit still writes here.
    auto value = std::make_shared<QString>();
    // Connected before runJob starts the job and begins its own wait, so the text has been copied
    // by the time the coroutine resumes.
    connect(job, &QKeychain::Job::finished, job, [job, value] {
        if (job->error() == QKeychain::NoError)
            *value = job->textData();
    });
    const auto error = co_await runJob(job, _jobLimit);
    if (!error) {
        _gaveUp = true;
        logLine(QStringLiteral("キーチェーンが応答しないため、この実行では使いません"));
        co_return ReadResult{Status::Unavailable, {}};
    }
    // On an error the text is left empty, so the status decides whether it means anything.
    co_return ReadResult{statusOf(*error), *value};
}

QCoro::Task<SecureStore::Status> SecureStoreKeychain::writeSecret(QString key, QString value)
{
    if (_gaveUp)
        co_return Status::Unavailable;
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    const auto error = co_await runJob(job, _jobLimit);
    if (!error) {
        _gaveUp = true;
        logLine(QStringLiteral("キーチェーンが応答しないため、この実行では使いません"));
        co_return Status::Unavailable;
    }
    co_return statusOf(*error);
}

QCoro::Task<SecureStore::Status> SecureStoreKeychain::removeSecret(QString key)
{
    if (_gaveUp)
        co_return Status::Unavailable;
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    const auto error = co_await runJob(job, _jobLimit);
    if (!error) {
        _gaveUp = true;
        logLine(QStringLiteral("キーチェーンが応答しないため、この実行では使いません"));
        co_return Status::Unavailable;
    }
    const Status status = statusOf(*error);
    // Deleting an entry that does not exist counts as done, so a removal can be repeated without
    // harm.
    co_return status == Status::NotFound ? Status::Ok : status;
}
