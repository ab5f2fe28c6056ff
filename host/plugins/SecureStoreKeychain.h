#pragma once

#include "platform/SecureStore.h"

#include <QObject>
#include <chrono>

// The secure store on the OS keychain (Windows Credential Manager, Secret Service on Linux).
// Every job has a time limit: a keychain that does not answer in time (Secret Service waiting
// on an unlock prompt nobody can see, for one) counts as no keychain for the rest of the run.
// The library's plain-text fallback stays off.
class SecureStoreKeychain
    : public QObject
    , public SecureStore
{
    Q_OBJECT
    Q_INTERFACES(SecureStore)

public:
    explicit SecureStoreKeychain(QString service,
                                 std::chrono::milliseconds jobLimit = std::chrono::seconds(5),
                                 QObject *parent = nullptr);

    QCoro::Task<ReadResult> readSecret(QString key) override;
    QCoro::Task<Status> writeSecret(QString key, QString value) override;
    QCoro::Task<Status> removeSecret(QString key) override;

    bool gaveUp() const { return _gaveUp; }

private:
    QString _service;
    std::chrono::milliseconds _jobLimit;
    bool _gaveUp = false;
};
