/*
 * Turns modal questions into coroutines. The asking methods fill a Request and await ask(), which
 * queues it under a new number and parks the caller's frame in _waiting. The first entry of the
 * queue is the one on view; answer() removes it, keeps the value in _answers and has the event
 * loop resume the frame, after which the asker converts the loose QVariant to its own result type.
 * The request number ties the queue and both hashes together, and no lock guards them.
 */
#include "services/Dialogs.h"

#include "services/Navigator.h"
#include "utils/DebugLog.h"

#include <QPointer>

namespace {
QPointer<Dialogs> g_replacement;
} // namespace

Dialogs::Dialogs(QObject *parent)
    : QObject(parent)
{}

Dialogs::~Dialogs()
{
    // Every question still open ends now, as dismissed (an answer already given but not yet
    // handed over goes to its asker): a waiting frame would otherwise never be resumed nor
    // freed. What a resumed asker asks meanwhile ends the same way.
    while (!_waiting.isEmpty()) {
        _queue.clear();
        // The keys are copied because a resumed asker may ask again and insert into _waiting
        // during the loop; the outer loop picks such entries up.
        const QList<int> ids = _waiting.keys();
        for (const int id : ids)
            if (const auto h = _waiting.take(id))
                h.resume();
    }
}

Dialogs *Dialogs::instance()
{
    if (g_replacement)
        return g_replacement.data();
    static Dialogs *dialogs = new Dialogs(nullptr);
    return dialogs;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    g_replacement = dialogs;
}

Dialogs *Dialogs::create(QQmlEngine *, QJSEngine *)
{
    Dialogs *dialogs = instance();
    // Without this the QML engine would own the shared object and delete it along with itself.
    QQmlEngine::setObjectOwnership(dialogs, QQmlEngine::CppOwnership);
    return dialogs;
}

const Dialogs::Request &Dialogs::current() const
{
    static const Request none;
    return _queue.isEmpty() ? none : _queue.first();
}

QCoro::Task<QVariant> Dialogs::ask(Request r)
{
    const int id = ++_nextId;
    r.id = id;
    _queue.append(std::move(r));
    // Only the first entry is visible, so a request joining behind another changes nothing on
    // view. A handler of this signal may answer at once; await_ready() then finds the answer and
    // the frame does not suspend.
    if (_queue.size() == 1)
        emit changed();

    co_return co_await Answered{this, id};
}

QCoro::Task<bool> Dialogs::confirm(QString title, QString text, QString confirmLabel, QString cancelLabel,
                                   bool destructive)
{
    Request r;
    r.kind = Confirm;
    r.title = std::move(title);
    r.text = std::move(text);
    r.confirmLabel = std::move(confirmLabel);
    r.cancelLabel = std::move(cancelLabel);
    r.destructive = destructive;
    const QVariant a = co_await ask(std::move(r));
    // Only an explicit true from the confirming button counts.
    co_return a.typeId() == QMetaType::Bool &&a.toBool();
}

QCoro::Task<std::optional<int>> Dialogs::choose(QString title, QStringList options)
{
    Request r;
    r.kind = Choose;
    r.title = std::move(title);
    // Taken before the list is moved away. With 3 options, only an index from 0 to 2 passes the
    // check below.
    const qsizetype count = options.size();
    r.options = std::move(options);
    const QVariant a = co_await ask(std::move(r));
    bool ok = false;
    const int index = a.isValid() && !a.isNull() ? a.toInt(&ok) : -1;
    if (!ok || index < 0 || index >= count)
        co_return std::nullopt;
    co_return index;
}

QCoro::Task<std::optional<QString>> Dialogs::prompt(QString title, QString label, QString initial,
                                                    QString confirmLabel, QString cancelLabel, int maxLength,
                                                    bool enterSubmits)
{
    Request r;
    r.kind = Prompt;
    r.title = std::move(title);
    r.label = std::move(label);
    r.initial = std::move(initial);
    r.confirmLabel = std::move(confirmLabel);
    r.cancelLabel = std::move(cancelLabel);
    r.maxLength = maxLength;
    r.enterSubmits = enterSubmits;
    const QVariant a = co_await ask(std::move(r));
    if (a.typeId() != QMetaType::QString)
        co_return std::nullopt;
    QString t = a.toString().trimmed();
    // The limit applies after trimming: "  abcde " with a maxLength of 4 gives "abcd".
    if (maxLength > 0 && t.size() > maxLength)
        t.truncate(maxLength);
    co_return t;
}

QCoro::Task<QVariant> Dialogs::show(QString dialog, QVariantMap args)
{
    // Checked before queueing, so a bad name ends like a dismissal and does not hold up the
    // requests behind it.
    if (!Navigator::isTypeName(dialog)) {
        debugLog(QStringLiteral("[Dialogs] not a dialog name: ") + dialog);
        co_return QVariant();
    }
    Request r;
    r.kind = Custom;
    r.dialog = std::move(dialog);
    r.args = std::move(args);
    co_return co_await ask(std::move(r));
}

void Dialogs::answer(int id, const QVariant &value)
{
    // A late or repeated answer no longer matches the first entry, so it cannot settle the next
    // question by mistake.
    if (_queue.isEmpty() || _queue.first().id != id)
        return;
    _queue.removeFirst();
    _answers.insert(id, value);
    emit changed();
    emit answered(id);
    // The asker continues on the next turn of the event loop, after the dialog has closed (or
    // at once if this goes first).
    if (_waiting.contains(id))
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (const auto h = _waiting.take(id))
                    h.resume();
            },
            Qt::QueuedConnection);
}

void Dialogs::answerCurrent(const QVariant &value)
{
    answer(requestId(), value);
}

void Dialogs::dismiss(int id)
{
    answer(id, QVariant());
}

QQmlComponent *Dialogs::component(const QString &dialog, QObject *context)
{
    return Navigator::typeComponent(qmlEngine(context), dialog, "Dialogs");
}
