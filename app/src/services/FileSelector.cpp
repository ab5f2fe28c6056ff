/*
 * Asks the user for files as a coroutine. openFiles() publishes a Request through _open and the
 * changed signal, then waits; answer() checks the number, turns the addresses into local paths and
 * calls finish(), which stores the result and resumes the frame. There is no queue: a new question
 * or the destructor finishes the open one with an empty list, the same result as cancelling.
 */
#include "services/FileSelector.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace {
QPointer<FileSelector> g_replacement;
} // namespace

FileSelector::FileSelector(QObject *parent)
    : QObject(parent)
{}

// finish() resumes the asker directly, and that asker may open another request before it returns,
// hence the loop.
FileSelector::~FileSelector()
{
    // An asker still waiting ends as cancelled, so its frame is resumed and freed.
    while (_open)
        finish({});
}

FileSelector *FileSelector::instance()
{
    if (g_replacement)
        return g_replacement.data();
    static FileSelector *selector = new FileSelector(nullptr);
    return selector;
}

void FileSelector::setInstance(FileSelector *selector)
{
    g_replacement = selector;
}

FileSelector *FileSelector::create(QQmlEngine *, QJSEngine *)
{
    FileSelector *selector = instance();
    QQmlEngine::setObjectOwnership(selector, QQmlEngine::CppOwnership);
    return selector;
}

QUrl FileSelector::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return QUrl::fromLocalFile(pictures);
    return QUrl::fromLocalFile(QDir::homePath());
}

QString FileSelector::nameFilter(const QString &groupLabel, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return groupLabel + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QString> FileSelector::openImage()
{
    // Built before the await: GCC 12 cannot keep a braced list alive across one.
    const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("webp")};
    const QStringList files = co_await openFiles(QStringLiteral("画像"), extensions);
    co_return files.isEmpty() ? QString() : files.first();
}

QCoro::Task<QStringList> FileSelector::openFiles(QString groupLabel, QStringList extensions, bool multiple)
{
    if (_open)
        finish({});
    // The request lives in this frame; the selector only points at it while it is open.
    Request request;
    request.id = ++_nextId;
    request.nameFilters = {nameFilter(groupLabel, extensions)};
    request.multiple = multiple;
    // From here answer() can reach the request. If a handler of the signal below answers at once,
    // await_ready() sees it and the frame does not suspend.
    _open = &request;
    emit changed();
    co_return co_await Answered{&request};
}

void FileSelector::answer(int id, const QList<QUrl> &files)
{
    if (!_open || _open->id != id)
        return;
    QStringList paths;
    for (const QUrl &url : files) {
        // Addresses that are not local files are skipped; if none remain, the asker sees a
        // cancellation.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty())
            paths << path;
    }
    if (!_open->multiple && paths.size() > 1)
        paths = paths.mid(0, 1);
    finish(paths);
}

void FileSelector::finish(QStringList files)
{
    Request *request = _open;
    // Cleared before any other code runs: the resumed asker may open a new request, which a later
    // reset would wipe out. Resuming may also end the frame that holds the old request, so nothing
    // touches it after resume().
    _open = nullptr;
    request->result = std::move(files);
    request->answered = true;
    emit changed();
    if (const auto h = request->waiting) {
        request->waiting = nullptr;
        h.resume();
    }
}
