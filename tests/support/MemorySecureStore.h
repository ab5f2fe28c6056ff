#pragma once

#include "platform/SecureStore.h"

#include <QHash>
#include <QObject>
#include <QString>

// The secure store as a map that outlives the clients using it, so a second client plays a
// restart. With `available` false it answers as a store that cannot be reached. A class with
// Q_OBJECT: list this header in the test's SOURCES.
class MemorySecureStore
    : public QObject
    , public SecureStore
{
    Q_OBJECT
    Q_INTERFACES(SecureStore)

public:
    QHash<QString, QString> secrets;
    bool available = true;
    // Anything but Ok: removal answers this and keeps the secret (refused, or timed out).
    Status removeAnswer = Status::Ok;

    QCoro::Task<ReadResult> readSecret(QString key) override
    {
        if (!available)
            co_return ReadResult{Status::Unavailable, {}};
        if (!secrets.contains(key))
            co_return ReadResult{Status::NotFound, {}};
        co_return ReadResult{Status::Ok, secrets.value(key)};
    }
    QCoro::Task<Status> writeSecret(QString key, QString value) override
    {
        if (!available)
            co_return Status::Unavailable;
        secrets.insert(key, value);
        co_return Status::Ok;
    }
    QCoro::Task<Status> removeSecret(QString key) override
    {
        if (!available)
            co_return Status::Unavailable;
        if (removeAnswer != Status::Ok)
            co_return removeAnswer;
        secrets.remove(key);
        co_return Status::Ok;
    }
};
