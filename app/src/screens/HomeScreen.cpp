/*
 * Turns the sign-in, rules and account state, plus the window width, into the one view to show.
 * Provider signals and width changes all lead to update(), which builds a fresh State, passes it
 * to decide() and emits viewChanged() only when the answer differs. The rest keeps the selected
 * section and builds QML components by type name, reusing those already made.
 */
#include "screens/HomeScreen.h"

#include "providers/AuthProvider.h"
#include "providers/RulesProvider.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QVariantMap>

HomeScreen::View HomeScreen::decide(const State &s)
{
    if (!s.signedIn)
        return View::Login;
    if (s.needsEmailVerification)
        return View::EmailVerification;
    // Until the rules state has loaded, both rules gates are passed over, so their default false
    // values cannot bring up a gate.
    if (s.rulesLoaded && !s.onboardingDone)
        return View::Onboarding;
    if (s.rulesLoaded && !s.rulesAgreed)
        return View::RulesAgreement;
    // An account that has not loaded yet is no reason to ask for a link; the normal layout shows
    // meanwhile.
    if (s.accountLoaded && !s.hasGameAccount)
        return View::JoinServer;
    // 800 gives Narrow, 801 gives Wide.
    return s.width > wideAbove ? View::Wide : View::Narrow;
}

HomeScreen::HomeScreen(QObject *parent)
    : QObject(parent)
{
    if (AuthProvider *auth = AuthProvider::instance())
        connect(auth, &AuthProvider::changed, this, &HomeScreen::update);
    if (RulesProvider *rules = RulesProvider::instance())
        connect(rules, &RulesProvider::changed, this, &HomeScreen::update);
    // The signals tell only of later changes, so the starting state is read here. _view begins as
    // Login, so a signed-out start emits nothing.
    update();
}

void HomeScreen::update()
{
    State s;
    // The width comes from the window, not from a provider, so it must be carried over into the
    // fresh State.
    s.width = _state.width;
    if (const AuthProvider *auth = AuthProvider::instance()) {
        s.signedIn = auth->signedIn();
        s.needsEmailVerification = auth->needsEmailVerification();
        if (const auto &account = auth->account()) {
            s.accountLoaded = true;
            // Either game account is enough, main or sub.
            s.hasGameAccount = account->minecraftMain.has_value() || account->minecraftSub.has_value();
        }
    }
    if (const RulesProvider *rules = RulesProvider::instance()) {
        s.rulesLoaded = rules->loaded();
        s.onboardingDone = rules->onboardingDone();
        s.rulesAgreed = rules->rulesAgreed();
    }
    _state = s;

    const View next = decide(s);
    if (next == _view)
        return;
    _view = next;
    // Only a sign-out closes the screens opened over the home screen: they belong to the user
    // who left. Any other gate waits underneath until the user goes back; a screen that caused
    // it (an e-mail link that now needs verification, an unlinked game account) still has its
    // work to finish and its message to show.
    if (next == View::Login) {
        if (Navigator *navigator = Navigator::instance())
            navigator->popAll();
    }
    emit viewChanged();
}

void HomeScreen::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, _state.width))
        return;
    _state.width = width;
    emit windowWidthChanged();
    update();
}

void HomeScreen::setSelectedIndex(int index)
{
    // Valid indexes are 0 to 4, one for each entry of sections().
    if (index < 0 || index >= 5 || index == _selectedIndex)
        return;
    _selectedIndex = index;
    emit selectedIndexChanged();
}

QVariantList HomeScreen::sections()
{
    auto section = [](const QString &label, const char *icon) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    return {
        section(QStringLiteral("チャット"), "chat_bubble_outline"),
        section(QStringLiteral("マップ"), "map"),
        section(QStringLiteral("ホーム"), "home"),
        section(QStringLiteral("ギルド"), "group"),
        section(QStringLiteral("プレイヤー"), "person"),
    };
}

QQmlComponent *HomeScreen::optionalScreen(const QString &type, const QString &bindings)
{
    return optionalComponent(this, type, bindings);
}

QQmlComponent *HomeScreen::optionalComponent(QObject *owner, const QString &type, const QString &bindings)
{
    QQmlEngine *engine = qmlEngine(owner);
    if (!engine || !Navigator::isTypeName(type))
        return nullptr;
    // The key doubles as the object name: "MapScreen" without bindings gives "MapScreen{}". The
    // same pair asked for again returns the component made before.
    const QString key = type + QLatin1Char('{') + bindings + QLatin1Char('}');
    for (auto *made : owner->findChildren<QQmlComponent *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (made->objectName() == key)
            return made;
    }
    auto *component = new QQmlComponent(engine, owner);
    component->setObjectName(key);
    component->setData(QStringLiteral("import Zelora\n%1 { %2 }\n").arg(type, bindings).toUtf8(), QUrl());
    if (!component->isReady()) {
        debugLog(QStringLiteral("[HomeScreen] ") + type + QStringLiteral(" is not available"));
        // Left alive, it would remain a child of the owner and the next lookup would return it
        // though it is not ready. Once deleted, a later call tries afresh.
        delete component;
        return nullptr;
    }
    return component;
}
