#include "services/Navigator.h"

#include "utils/DebugLog.h"
#include "utils/Detached.h"

#include <QQmlComponent>
#include <QRegularExpression>
#include <utility>

namespace {
QPointer<Navigator> g_replacement;
} // namespace

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{}

Navigator::~Navigator()
{
    // Every push still waiting ends now, without a result: a waiting frame would otherwise never
    // be resumed nor freed. What a resumed caller pushes meanwhile ends the same way.
    while (!_resuming.isEmpty() || !_waiting.isEmpty()) {
        QList<std::coroutine_handle<>> handles = std::exchange(_resuming, {});
        const QList<int> ids = _waiting.keys();
        for (const int id : ids)
            handles.append(_waiting.take(id)->handle);
        for (const std::coroutine_handle<> h : handles)
            h.resume();
    }
}

Navigator *Navigator::instance()
{
    if (g_replacement)
        return g_replacement.data();
    static Navigator *navigator = new Navigator(nullptr);
    return navigator;
}

void Navigator::setInstance(Navigator *navigator)
{
    g_replacement = navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    Navigator *navigator = instance();
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

bool Navigator::isTypeName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QStringList Navigator::screens() const
{
    QStringList names;
    for (const Entry &e : _stack)
        names << e.screen;
    return names;
}

QCoro::Task<QVariant> Navigator::push(QString screen, QVariantMap args)
{
    if (!isTypeName(screen)) {
        debugLog(QStringLiteral("[Navigator] not a screen name: ") + screen);
        co_return QVariant();
    }
    const int id = ++_nextId;
    _stack.append({id, screen});
    // The view first: it sees the focus where the user left it, before the screens under the
    // new one are disabled by the depth change.
    emit pushRequested(id, screen, args);
    emit changed();

    co_return co_await Closed{this, id};
}

void Navigator::finish(int id, const QVariant &result)
{
    Closed *waiter = _waiting.take(id);
    if (waiter)
        waiter->result = result;
    else
        _results.insert(id, result);
    emit closed(id, result);
    if (!waiter)
        return;
    // The caller continues on the next turn of the event loop, after the view has gone and
    // whatever closed the screen has finished.
    const std::coroutine_handle<> h = waiter->handle;
    _resuming.append(h);
    QMetaObject::invokeMethod(
        this,
        [this, h] {
            if (_resuming.removeOne(h))
                h.resume();
        },
        Qt::QueuedConnection);
}

void Navigator::open(const QString &screen, const QVariantMap &args)
{
    // Nobody waits for the result; the task runs to its end on its own.
    startDetached(push(screen, args), "Navigator");
}

void Navigator::pop(QVariant result)
{
    if (_stack.isEmpty()) {
        debugLog(QStringLiteral("[Navigator] pop with no screen open"));
        return;
    }
    const Entry e = _stack.takeLast();
    // The view goes first, so the waiting caller resumes with its own screen on top again.
    emit popRequested();
    emit changed();
    finish(e.id, result);
}

void Navigator::popAll()
{
    while (!_stack.isEmpty())
        pop();
}

void Navigator::discard(int id)
{
    for (qsizetype i = 0; i < _stack.size(); ++i) {
        if (_stack.at(i).id != id)
            continue;
        debugLog(QStringLiteral("[Navigator] could not show ") + _stack.at(i).screen);
        _stack.removeAt(i);
        emit changed();
        finish(id, QVariant());
        return;
    }
}

QQmlComponent *Navigator::typeComponent(QQmlEngine *engine, const QString &type, const char *who)
{
    const QString tag = QStringLiteral("[%1] ").arg(QLatin1String(who));
    if (engine == nullptr || !isTypeName(type)) {
        debugLog(tag + QStringLiteral("no component for ") + type);
        return nullptr;
    }
    // One component per engine and type; they live as long as the engine.
    const QString key = QStringLiteral("_zelora_component_") + type;
    if (auto *cached = engine->findChild<QQmlComponent *>(key, Qt::FindDirectChildrenOnly))
        return cached;
    auto *component = new QQmlComponent(engine, engine);
    component->setObjectName(key);
    component->setData(QStringLiteral("import Zelora\n%1 {}\n").arg(type).toUtf8(),
                       QUrl(QStringLiteral("qrc:/Zelora/generated/%1.qml").arg(type)));
    if (component->isError()) {
        debugLog(tag + QStringLiteral("cannot load ") + type + QStringLiteral(": ")
                 + component->errorString().trimmed());
        delete component;
        return nullptr;
    }
    return component;
}

QQmlComponent *Navigator::component(const QString &screen, QObject *context)
{
    return typeComponent(qmlEngine(context), screen, "Navigator");
}
