#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The form of a new album post (PostComposer.qml, shown through Dialogs::show): a text and up
// to four pictures in the order chosen. A successful post closes it with the answer true.
class PostComposer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PostComposerController)
    // Local paths of the chosen pictures.
    Q_PROPERTY(QStringList images READ images NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

public:
    static constexpr int maxImages = 4;

    using QObject::QObject;

    QStringList images() const { return _images; }
    bool submitting() const { return _submitting; }

    // Asks the platform for one picture and adds it at the end; a fifth one is refused.
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void removeImage(int index);
    // "投稿する": the text is sent trimmed.
    Q_INVOKABLE void submit(const QString &text);

    QCoro::Task<> _pickImage();
    QCoro::Task<> _submit(QString text);

signals:
    void changed();

private:
    QStringList _images;
    bool _submitting = false;
};
