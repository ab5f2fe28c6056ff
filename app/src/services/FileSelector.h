#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <coroutine>
#include <optional>

// The platform's open-file dialog. One question at a time: asking again while one is open
// ends the earlier one as cancelled. The host view (FileSelectorHost.qml) shows the platform
// dialog for the request described by the properties and answers it. Tests replace the
// instance with a scripted one (setInstance).
class FileSelector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int requestId READ requestId NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY changed)
    Q_PROPERTY(bool multiple READ multiple NOTIFY changed)
    // Where the dialog opens: the user's pictures folder, else the home folder.
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    explicit FileSelector(QObject *parent);
    ~FileSelector() override;

    static FileSelector *instance();
    // nullptr restores the application's own selector.
    static void setInstance(FileSelector *selector);
    static FileSelector *create(QQmlEngine *, QJSEngine *);

    // Local paths of the chosen files, in the dialog's order; empty when cancelled. One type
    // group, `groupLabel`, admitting `extensions` (without dots).
    virtual QCoro::Task<QStringList> openFiles(QString groupLabel, QStringList extensions,
                                               bool multiple = false);
    // One picture (jpg, jpeg, png, webp) from the group "画像"; empty when cancelled.
    QCoro::Task<QString> openImage();

    // For the host: the files chosen for request `id` (none: cancelled). Ignored unless `id`
    // is the open request.
    Q_INVOKABLE void answer(int id, const QList<QUrl> &files);

    int requestId() const { return _open ? _open->id : 0; }
    QStringList nameFilters() const { return _open ? _open->nameFilters : QStringList(); }
    bool multiple() const { return _open && _open->multiple; }
    static QUrl startFolder();

    // "画像 (*.jpg *.jpeg *.png *.webp)"
    static QString nameFilter(const QString &groupLabel, const QStringList &extensions);

protected:
    FileSelector()
        : FileSelector(nullptr)
    {}

signals:
    void changed();

private:
    struct Request
    {
        int id = 0;
        QStringList nameFilters;
        bool multiple = false;
        std::coroutine_handle<> waiting;
        QStringList result;
        bool answered = false;
    };
    struct Answered
    {
        Request *request;
        bool await_ready() const { return request->answered; }
        void await_suspend(std::coroutine_handle<> h) { request->waiting = h; }
        QStringList await_resume() { return std::move(request->result); }
    };
    // Ends the open request with `files` and resumes its asker.
    void finish(QStringList files);

    Request *_open = nullptr;
    int _nextId = 0;
};
