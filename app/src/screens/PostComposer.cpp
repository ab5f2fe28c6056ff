/*
 * Collects pictures from the file dialog, dropped files and the clipboard into _images, then sends
 * them with the text as one post. All three sources end in append, which enforces the limit and
 * emits changed. Pasted image data is first written to a temporary folder, so the rest of the code
 * deals only with file paths. _submitting blocks a second post while one is under way.
 */
#include "screens/PostComposer.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <algorithm>

namespace {

QString tooManyImages()
{
    return QStringLiteral("画像は4枚までです");
}

QString notAPicture()
{
    return QStringLiteral("追加できるのはパソコン内の画像ファイル（JPG・PNG・WebP）だけです");
}

QStringList pictureExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
}

} // namespace

PostComposer::~PostComposer() = default;

// Goes by the suffix, not the contents: "photo.JPG" passes, while a folder named "a.png" does not.
bool PostComposer::isPictureFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && pictureExtensions().contains(info.suffix().toLower());
}

QList<QUrl> PostComposer::imageSources() const
{
    QList<QUrl> out;
    for (const QString &path : _images)
        out << QUrl::fromLocalFile(path);
    return out;
}

QString PostComposer::pasteFolder() const
{
    return _pasted ? _pasted->path() : QString();
}

bool PostComposer::append(const QStringList &paths)
{
    // Clamped at zero because mid() takes a negative length as "everything". With three pictures
    // held and two offered, room is 1, one is added and the result is false.
    const qsizetype room = qMax<qsizetype>(0, maxImages - _images.size());
    const QStringList taken = paths.mid(0, room);
    if (!taken.isEmpty()) {
        _images += taken;
        emit changed();
    }
    return taken.size() == paths.size();
}

void PostComposer::pickImage()
{
    startDetached(_pickImage(), "PostComposer");
}

QCoro::Task<> PostComposer::_pickImage()
{
    if (_images.size() >= maxImages) {
        showInfoSnackBar(this, tooManyImages());
        co_return;
    }
    // The form may be closed while the file dialog is open.
    QPointer<PostComposer> self(this);
    const QStringList extensions = pictureExtensions();
    try {
        const QStringList files =
            co_await FileSelector::instance()->openFiles(QStringLiteral("画像"), extensions, true);
        if (!self || files.isEmpty())
            co_return;
        // Counted again: the limit holds even if pictures arrived while the dialog was open.
        if (!append(files))
            showInfoSnackBar(this, tooManyImages());
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void PostComposer::removeImage(int index)
{
    if (index < 0 || index >= _images.size())
        return;
    const QString path = _images.takeAt(index);
    // A pasted picture exists only for this form.
    if (_pasted && QFileInfo(path).absolutePath() == QDir(_pasted->path()).absolutePath())
        QFile::remove(path);
    emit changed();
}

// With three pictures held, dropping a.png, b.txt and c.jpg adds only a.png, shows both notices
// joined by "。" and returns 1.
int PostComposer::addImages(const QList<QUrl> &urls)
{
    QStringList accepted;
    bool refused = false;
    for (const QUrl &url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty() || !isPictureFile(path))
            refused = true;
        else
            accepted << path;
    }
    const int before = static_cast<int>(_images.size());
    const bool allFit = append(accepted);
    QStringList notices;
    if (refused)
        notices << notAPicture();
    if (!allFit)
        notices << tooManyImages();
    if (!notices.isEmpty())
        showInfoSnackBar(this, notices.join(QStringLiteral("。")));
    return static_cast<int>(_images.size()) - before;
}

bool PostComposer::pasteImage()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && paste(clipboard->mimeData());
}

bool PostComposer::paste(const QMimeData *data)
{
    if (data == nullptr)
        return false;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Addresses that are all remote fall through to the image data, which may accompany them
        // on the clipboard.
        if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &u) { return u.isLocalFile(); })) {
            addImages(urls);
            return true;
        }
    }
    if (!data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The clipboard can announce an image that does not convert to a QImage.
    if (image.isNull())
        return false;
    if (_images.size() >= maxImages) {
        showInfoSnackBar(this, tooManyImages());
        // True although nothing was added: the clipboard did hold a picture, so the caller must
        // not go on to paste text.
        return true;
    }
    // Created at the first paste. QTemporaryDir replaces the X's with random characters and
    // deletes the folder when it is destroyed.
    if (!_pasted) {
        _pasted = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zlr-post-XXXXXX"));
        if (!_pasted->isValid()) {
            debugLog(QStringLiteral("[PostComposer] no folder for pasted pictures: ")
                     + _pasted->errorString());
            // Dropped so that the next paste tries to create the folder again.
            _pasted.reset();
        }
    }
    // The counter never goes back, so after pasted-1.png is removed the next picture becomes
    // pasted-2.png.
    const QString path =
        _pasted ? _pasted->filePath(QStringLiteral("pasted-%1.png").arg(++_pastedCount)) : QString();
    if (path.isEmpty() || !image.save(path, "PNG")) {
        showInfoSnackBar(this, QStringLiteral("画像を貼り付けられませんでした"));
        return true;
    }
    append({path});
    return true;
}

void PostComposer::submit(const QString &text)
{
    startDetached(_submit(text), "PostComposer");
}

// Takes the text by value, since a reference could dangle once the coroutine has suspended.
QCoro::Task<> PostComposer::_submit(QString text)
{
    if (_submitting)
        co_return;
    const QString body = text.trimmed();
    if (body.isEmpty() && _images.isEmpty()) {
        showInfoSnackBar(this, QStringLiteral("本文または画像を指定してください"));
        co_return;
    }
    QPointer<PostComposer> self(this);
    _submitting = true;
    emit changed();
    try {
        co_await ApiService::instance().createPost(body, _images);
        if (!self)
            co_return;
        // _submitting stays true after success, so another press while the form closes sends
        // nothing; only a failure unlocks it, with text and pictures kept for a retry.
        Dialogs::instance()->answerCurrent(true);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        _submitting = false;
        emit changed();
    }
}
