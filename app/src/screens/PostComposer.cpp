#include "screens/PostComposer.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "utils/Detached.h"

#include <QPointer>

namespace {
QString tooManyImages()
{
    return QStringLiteral("画像は4枚までです");
}
} // namespace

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
    QPointer<PostComposer> self(this);
    try {
        const QString file = co_await FileSelector::instance()->openImage();
        if (!self || file.isEmpty())
            co_return;
        // Checked again: the limit holds even if pictures arrived while the picker was open.
        if (_images.size() >= maxImages) {
            showInfoSnackBar(this, tooManyImages());
            co_return;
        }
        _images << file;
        emit changed();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void PostComposer::removeImage(int index)
{
    if (index < 0 || index >= _images.size())
        return;
    _images.removeAt(index);
    emit changed();
}

void PostComposer::submit(const QString &text)
{
    startDetached(_submit(text), "PostComposer");
}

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
        Dialogs::instance()->answerCurrent(true);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        _submitting = false;
        emit changed();
    }
}
