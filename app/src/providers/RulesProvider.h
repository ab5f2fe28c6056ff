#pragma once

#include "utils/QmlSingleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether the user has finished the introduction and agreed to the community rules.
// Neither flag ever goes back to false.
class RulesProvider
    : public QObject
    , public QmlSingleton<RulesProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool rulesAgreed READ rulesAgreed NOTIFY changed)
    Q_PROPERTY(bool onboardingDone READ onboardingDone NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    using QObject::QObject;

    bool rulesAgreed() const { return _rulesAgreed; }
    bool onboardingDone() const { return _onboardingDone; }
    // The two flags mean something only once they have been read from the store.
    bool loaded() const { return _loaded; }

    void load();
    // Both apply at once and tell listeners even when storing fails; the store error is rethrown.
    void completeOnboarding();
    void agreeRules();

signals:
    void changed();

private:
    bool _rulesAgreed = false;
    bool _onboardingDone = false;
    bool _loaded = false;
};
