#pragma once

#include "utils/JapanesePhrases.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Phrase joining for the views: AppText shows its text through join().
class Phrases : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString join(const QString &text) const { return JapanesePhrases::joined(text); }
};
