#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QMimeData;

// The form of a new album post (PostComposer.qml, shown through Dialogs::show): a text and up
// to four pictures in the order chosen. A successful post closes it with the answer true.
// Pictures come from the open-file dialog, from files dropped on the form, or from the
// clipboard; a pasted picture is kept as a PNG in a folder of the form's own, which goes away
// with the form.
class PostComposer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PostComposerController)
    // Local paths of the chosen pictures.
    Q_PROPERTY(QStringList images READ images NOTIFY changed)
    // The same pictures as file addresses, for the thumbnails.
    Q_PROPERTY(QList<QUrl> imageSources READ imageSources NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool canAddImage READ canAddImage NOTIFY changed)

public:
    static constexpr int maxImages = 4;

    using QObject::QObject;
    ~PostComposer() override;

    QStringList images() const { return _images; }
    QList<QUrl> imageSources() const;
    bool submitting() const { return _submitting; }
    bool canAddImage() const { return _images.size() < maxImages; }

    // Asks the platform for pictures (several at once) and adds them at the end, as many as
    // still fit.
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void removeImage(int index);
    // Files dropped on the form: local jpg, jpeg, png and webp files are added in order while
    // they fit; anything else is refused with a notice. The number added.
    Q_INVOKABLE int addImages(const QList<QUrl> &urls);
    // Ctrl+V: a picture on the clipboard is added as a PNG, files on it as if dropped. False
    // when the clipboard holds neither, so a text field may paste its text instead.
    Q_INVOKABLE bool pasteImage();
    // The same for given clipboard contents.
    bool paste(const QMimeData *data);
    // "投稿する": the text is sent trimmed.
    Q_INVOKABLE void submit(const QString &text);

    QCoro::Task<> _pickImage();
    QCoro::Task<> _submit(QString text);

    // Where pasted pictures are kept; empty until the first one.
    QString pasteFolder() const;
    static bool isPictureFile(const QString &path);

signals:
    void changed();

private:
    // Adds `paths` at the end while they fit; false when some were left out.
    bool append(const QStringList &paths);

    QStringList _images;
    bool _submitting = false;
    std::unique_ptr<QTemporaryDir> _pasted;
    int _pastedCount = 0;
};
