#pragma once

#include <QCoroTask>
#include <QString>
#include <QtPlugin>

// The operating system's store for secrets (Windows Credential Manager, Secret Service).
// A store that is missing, locked or does not answer in time reports Unavailable; nothing
// ever falls back to a plain file.
class SecureStore
{
public:
    enum class Status { Ok, NotFound, Unavailable, Failed };

    struct ReadResult
    {
        Status status = Status::Failed;
        QString value;
    };

    virtual ~SecureStore() = default;
    virtual QCoro::Task<ReadResult> readSecret(QString key) = 0;
    virtual QCoro::Task<Status> writeSecret(QString key, QString value) = 0;
    // Removing a key that is not there is Ok.
    virtual QCoro::Task<Status> removeSecret(QString key) = 0;
};

#define VellixSecureStore_iid "app.vellix.SecureStore/1"
Q_DECLARE_INTERFACE(SecureStore, VellixSecureStore_iid)
