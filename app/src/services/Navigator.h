#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <coroutine>

#include <QQmlComponent>

// The screen stack above the home screen. A screen is opened by its view's QML type name in
// the Zelora module; `push` waits until that screen is closed and yields what it was closed
// with. The host view (NavigatorHost.qml) follows the stack through `pushRequested` and
// `popRequested`. Tests replace the instance with a scripted one (setInstance).
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString top READ top NOTIFY changed)

public:
    explicit Navigator(QObject *parent);
    ~Navigator() override;

    static Navigator *instance();
    // nullptr restores the application's own navigator.
    static void setInstance(Navigator *navigator);
    static Navigator *create(QQmlEngine *, QJSEngine *);

    // Opens `screen` with `args` as the view's initial properties; resumes with the value the
    // screen was closed with (an invalid QVariant when closed without one).
    virtual QCoro::Task<QVariant> push(QString screen, QVariantMap args = {});
    // Closes the top screen with `result`. Nothing happens when no screen is open.
    Q_INVOKABLE virtual void pop(QVariant result = {});
    // Closes every pushed screen without a result (e.g. the gates sent the user elsewhere).
    Q_INVOKABLE virtual void popAll();
    // For views: opens a screen without waiting for its result.
    Q_INVOKABLE void open(const QString &screen, const QVariantMap &args = {});
    // The host could not show screen `id`: it is taken off the stack and its push resumes
    // without a result, so no caller waits for a screen that never appeared.
    Q_INVOKABLE void discard(int id);

    int depth() const { return static_cast<int>(_stack.size()); }
    QString top() const { return _stack.isEmpty() ? QString() : _stack.last().screen; }
    QStringList screens() const;

    // For the host view: the component of a screen type, made once per engine. Returns null
    // (with a diagnostic line) for a name that is not a type of the module.
    Q_INVOKABLE QQmlComponent *component(const QString &screen, QObject *context);

    // A QML component whose root is one `type` of the Zelora module, or null (with a
    // diagnostic line under `who`) when the name is not a type name or the type fails to load.
    static QQmlComponent *typeComponent(QQmlEngine *engine, const QString &type, const char *who);
    static bool isTypeName(const QString &name);

protected:
    // For test doubles. Not public: QML would then make a second instance instead of asking
    // create() for the shared one.
    Navigator()
        : Navigator(nullptr)
    {}

signals:
    void changed();
    // The host pushes a view of `screen` created with `args`.
    void pushRequested(int id, const QString &screen, const QVariantMap &args);
    // The host removes its top view.
    void popRequested();
    // A screen was closed.
    void closed(int id, const QVariant &result);

private:
    struct Entry
    {
        int id = 0;
        QString screen;
    };
    // Resumes a push once its screen has closed. The result is handed to the awaiter itself,
    // so a push resumed after the navigator is gone never reads from it.
    struct Closed
    {
        Navigator *navigator;
        int id;
        QVariant result;
        std::coroutine_handle<> handle;
        bool await_ready()
        {
            if (!navigator->_results.contains(id))
                return false;
            result = navigator->_results.take(id);
            return true;
        }
        void await_suspend(std::coroutine_handle<> h)
        {
            handle = h;
            navigator->_waiting.insert(id, this);
        }
        QVariant await_resume() { return std::move(result); }
    };
    void finish(int id, const QVariant &result);

    QList<Entry> _stack;
    // Results of screens closed before their push began to wait.
    QHash<int, QVariant> _results;
    QHash<int, Closed *> _waiting;
    // Pushes whose screen has closed, resuming on the next turn of the event loop.
    QList<std::coroutine_handle<>> _resuming;
    int _nextId = 0;
};
