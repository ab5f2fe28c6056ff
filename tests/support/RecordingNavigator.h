#pragma once

#include "services/Navigator.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A navigator that only records what the screens asked of it.
class RecordingNavigator : public Navigator
{
public:
    QStringList pushed;
    // The arguments of each push, in the same order.
    QList<QVariantMap> args;
    int pops = 0;
    int popAlls = 0;

    QCoro::Task<QVariant> push(QString screen, QVariantMap screenArgs) override
    {
        pushed << screen;
        args << screenArgs;
        co_return QVariant();
    }
    void pop(QVariant) override { ++pops; }
    void popAll() override { ++popAlls; }
};
