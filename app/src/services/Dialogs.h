#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <coroutine>
#include <optional>

#include <QQmlComponent>

// Modal dialogs, one at a time; requests made while one is open wait their turn. The cancel
// button and dismissing (Escape, a press outside) both answer "no" / nothing. The host view
// (DialogHost.qml) shows the request described by the properties and answers it. Tests
// replace the instance with a scripted one (setInstance).
class Dialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(int requestId READ requestId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(bool destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(int maxLength READ maxLength NOTIFY changed)
    Q_PROPERTY(bool enterSubmits READ enterSubmits NOTIFY changed)
    Q_PROPERTY(QString dialog READ dialog NOTIFY changed)
    Q_PROPERTY(QVariantMap args READ args NOTIFY changed)

public:
    enum Kind { None, Confirm, Choose, Prompt, Custom };
    Q_ENUM(Kind)

    explicit Dialogs(QObject *parent);
    ~Dialogs() override;

    static Dialogs *instance();
    // nullptr restores the application's own dialogs.
    static void setInstance(Dialogs *dialogs);
    static Dialogs *create(QQmlEngine *, QJSEngine *);

    // True only through the confirming button. `destructive` draws it in the error colour.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel,
                                      QString cancelLabel = QStringLiteral("キャンセル"),
                                      bool destructive = false);
    // The index of the chosen option; nothing when dismissed.
    virtual QCoro::Task<std::optional<int>> choose(QString title, QStringList options);
    // The field's text, trimmed, when confirmed (possibly empty); nothing when cancelled or
    // dismissed. `maxLength` 0 means no limit. Without `enterSubmits` only the button confirms.
    virtual QCoro::Task<std::optional<QString>> prompt(QString title, QString label, QString initial = {},
                                                       QString confirmLabel = QStringLiteral("OK"),
                                                       QString cancelLabel = QStringLiteral("キャンセル"),
                                                       int maxLength = 0, bool enterSubmits = true);
    // A dialog of the application's own: `dialog` is a QML type of the module created inside
    // the dialog frame with `args` as initial properties; it answers with Dialogs.answer().
    // Dismissing yields an invalid QVariant.
    virtual QCoro::Task<QVariant> show(QString dialog, QVariantMap args = {});

    // For the host: the answer to request `id` (true/false, an index, a text, or anything
    // for an own dialog). Ignored unless `id` is the request on view.
    Q_INVOKABLE void answer(int id, const QVariant &value);
    // Shorthand for the dialog on view (own dialogs call this).
    Q_INVOKABLE void answerCurrent(const QVariant &value);
    // Escape or a press outside: no / nothing.
    Q_INVOKABLE void dismiss(int id);
    // For the host: the component of an own dialog type.
    Q_INVOKABLE QQmlComponent *component(const QString &dialog, QObject *context);

    int kind() const { return _queue.isEmpty() ? None : _queue.first().kind; }
    int requestId() const { return _queue.isEmpty() ? 0 : _queue.first().id; }
    QString title() const { return current().title; }
    QString text() const { return current().text; }
    QString confirmLabel() const { return current().confirmLabel; }
    QString cancelLabel() const { return current().cancelLabel; }
    bool destructive() const { return current().destructive; }
    QStringList options() const { return current().options; }
    QString label() const { return current().label; }
    QString initial() const { return current().initial; }
    int maxLength() const { return current().maxLength; }
    bool enterSubmits() const { return current().enterSubmits; }
    QString dialog() const { return current().dialog; }
    QVariantMap args() const { return current().args; }
    int pending() const { return static_cast<int>(_queue.size()); }

protected:
    // For test doubles. Not public: QML would then make a second instance instead of asking
    // create() for the shared one.
    Dialogs()
        : Dialogs(nullptr)
    {}

signals:
    void changed();
    void answered(int id);

private:
    struct Request
    {
        int id = 0;
        int kind = None;
        QString title;
        QString text;
        QString confirmLabel;
        QString cancelLabel;
        bool destructive = false;
        QStringList options;
        QString label;
        QString initial;
        int maxLength = 0;
        bool enterSubmits = true;
        QString dialog;
        QVariantMap args;
    };
    const Request &current() const;
    // Queues `r` and waits for its answer (an invalid QVariant when dismissed).
    QCoro::Task<QVariant> ask(Request r);

    struct Answered
    {
        Dialogs *dialogs;
        int id;
        bool await_ready() const { return dialogs->_answers.contains(id); }
        void await_suspend(std::coroutine_handle<> h) { dialogs->_waiting.insert(id, h); }
        QVariant await_resume() { return dialogs->_answers.take(id); }
    };

    QList<Request> _queue;
    QHash<int, QVariant> _answers;
    QHash<int, std::coroutine_handle<>> _waiting;
    int _nextId = 0;
};
