/*
 * Collects an optional icon and sends it with the typed name and description to found a guild.
 * Picking and submitting each run as a coroutine behind a mark that blocks a second start. Success
 * closes the screen with true, while failure leaves it open with the icon still picked.
 */
#include "screens/guild/GuildCreateScreen.h"

#include "services/ApiService.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QPointer>

GuildCreateScreen::GuildCreateScreen(QObject *parent)
    : QObject(parent)
{}

void GuildCreateScreen::pickIcon()
{
    if (!_picking && !_submitting)
        runPick();
}

QCoro::Task<> GuildCreateScreen::runPick()
{
    QPointer<GuildCreateScreen> self(this);
    _picking = true;
    const QString file = co_await FileSelector::instance()->openImage();
    if (!self)
        co_return;
    // Lifted before the result is looked at, so the dialog can be opened again after a cancel.
    _picking = false;
    if (file.isEmpty())
        co_return;
    _iconPath = file;
    emit changed();
}

void GuildCreateScreen::submit(const QString &name, const QString &detail)
{
    if (!_submitting)
        runSubmit(name, detail);
}

QCoro::Task<> GuildCreateScreen::runSubmit(QString name, QString detail)
{
    QPointer<GuildCreateScreen> self(this);
    const QString trimmedName = name.trimmed();
    // A name of spaces alone trims to nothing and stops here, before the submitting mark is set.
    if (trimmedName.isEmpty()) {
        showInfoSnackBar(this, QStringLiteral("ギルド名を入力してください"));
        co_return;
    }
    _submitting = true;
    emit changed();
    try {
        co_await ApiService::instance().createGuild(detail.trimmed(), _iconPath, trimmedName);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("ギルドを設立しました！"));
        // The notice outlives this screen: it reports why the screen closed.
        MessageBars::instance()->keepAfterScreen(this);
        Navigator::instance()->pop(true);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // Lifted only on failure; after a success it stays set while the screen closes, so another
        // submit is ignored.
        _submitting = false;
        emit changed();
    }
}
