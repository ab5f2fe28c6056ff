/*
 * Runs the guild panel's operations against the backend and keeps the invite and member lists it
 * shows. The guild must be set before start, since loading and saving do nothing without it. Each
 * public action checks its preconditions and hands over to a coroutine, which awaits a dialog or
 * request and then reports the result in a notice. Changes to invites or members are followed by a
 * reload of both lists instead of a local edit. Disbanding and handing over the master role also
 * close the panel.
 */
#include "screens/guild/GuildAdminScreen.h"

#include "providers/AppDataProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <exception>

namespace {

// The same strings are compared with the roles of viewer and members and sent when a role is
// changed.
const QString kMaster = QStringLiteral("master");
const QString kOfficer = QStringLiteral("officer");
const QString kMember = QStringLiteral("member");

} // namespace

// The pair reads as changeRole, then kick. An officer facing another officer gets false for both,
// and a viewer whose role is empty or unknown gets nothing.
GuildAdminScreen::Permissions GuildAdminScreen::permissions(const QString &viewerRole,
                                                            const QString &targetRole)
{
    // Nobody acts on the master; an officer only kicks ordinary members.
    if (targetRole == kMaster)
        return {};
    if (viewerRole == kMaster)
        return {true, true};
    if (viewerRole == kOfficer)
        return {false, targetRole == kMember};
    return {};
}

QStringList GuildAdminScreen::roleOptions()
{
    return {QStringLiteral("ギルドマスターに委譲（自分は幹部へ降格）"), QStringLiteral("幹部"),
            QStringLiteral("メンバー")};
}

// The cases must keep the order of roleOptions: index 1 is its second entry, the officer. An index
// outside 0 to 2 gives an empty role, on which runChangeRole stops.
QString GuildAdminScreen::roleOfOption(int index)
{
    switch (index) {
    case 0:
        return kMaster;
    case 1:
        return kOfficer;
    case 2:
        return kMember;
    default:
        return {};
    }
}

GuildAdminScreen::GuildAdminScreen(QObject *parent)
    : QObject(parent)
{}

void GuildAdminScreen::setGuild(const Guild &guild)
{
    _guild = guild;
    _hasGuild = true;
    emit guildChanged();
}

QVariant GuildAdminScreen::guildVariant() const
{
    return _hasGuild ? QVariant::fromValue(_guild) : QVariant();
}

// A value that holds no Guild is logged and ignored, so a guild set earlier stays in place.
void GuildAdminScreen::setGuildVariant(const QVariant &value)
{
    if (!value.canConvert<Guild>()) {
        debugLog(QStringLiteral("[GuildAdminScreen] opened without a guild"));
        return;
    }
    setGuild(value.value<Guild>());
}

QVariantList GuildAdminScreen::invitesForQml() const
{
    QVariantList out;
    for (const GuildInvite &invite : _invites) {
        out << QVariantMap{
            {QStringLiteral("code"), invite.code},
            {QStringLiteral("expiryText"),
             invite.expiresAt ? QStringLiteral("期限: ") + *invite.expiresAt : QStringLiteral("無期限")},
        };
    }
    return out;
}

QVariantList GuildAdminScreen::membersForQml() const
{
    // A guild record without a role counts as an empty one, so no member row offers an action.
    const QString viewer = _guild.role.value_or(QString());
    QVariantList out;
    for (const GuildMember &m : _members) {
        const Permissions allowed = permissions(viewer, m.role);
        // The account id goes out as a double and comes back through kick and changeRole, which
        // cast it to qint64. Whole numbers up to 2^53 survive this exactly.
        out << QVariantMap{
            {QStringLiteral("accountId"), double(m.accountId)},
            {QStringLiteral("title"), m.mcName.value_or(QStringLiteral("（未連携）"))},
            {QStringLiteral("mcUuid"), m.mcUuid.value_or(QString())},
            {QStringLiteral("roleLabel"), GuildLabels::role(m.role)},
            {QStringLiteral("canChangeRole"), allowed.changeRole},
            {QStringLiteral("canKick"), allowed.kick},
        };
    }
    return out;
}

// Returns a copy, so a caller can hold the member across an await while a load replaces the list.
std::optional<GuildMember> GuildAdminScreen::member(qint64 accountId) const
{
    for (const GuildMember &m : _members) {
        if (m.accountId == accountId)
            return m;
    }
    return std::nullopt;
}

void GuildAdminScreen::setSaving(bool saving)
{
    _saving = saving;
    emit changed();
}

void GuildAdminScreen::start()
{
    // The started mark is set only once a guild is there, so a call that came too early can be
    // repeated.
    if (_started || !_hasGuild)
        return;
    _started = true;
    load();
}

void GuildAdminScreen::refresh()
{
    if (_hasGuild)
        load();
}

QCoro::Task<> GuildAdminScreen::load()
{
    QPointer<GuildAdminScreen> self(this);
    // Numbers this load so that an older one can't overwrite a newer one. If loads 1 and 2 overlap
    // and 1 ends last, 1 differs from the current 2, and its lists or its error are dropped.
    const int generation = ++_generation;
    ++_loads;
    emit changed();
    // Both requests are on their way before either answer is awaited.
    ApiService &api = ApiService::instance();
    QCoro::Task<QList<GuildInvite>> invitesTask = api.getInvites(_guild.id);
    QCoro::Task<QList<GuildMember>> membersTask = api.getGuildMembers(_guild.id);
    // Each await has its own catch, so the member request is still awaited when the invite request
    // fails. Only the first failure is kept for the notice.
    std::exception_ptr failure;
    QList<GuildInvite> invites;
    QList<GuildMember> members;
    try {
        invites = co_await std::move(invitesTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        members = co_await std::move(membersTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Counted down for outdated loads too, so refreshing turns false only when the last load in
    // flight has ended.
    --_loads;
    if (generation == _generation) {
        if (failure) {
            showErrorSnackBar(this, failure);
        } else {
            // Reached only when both requests worked; after a failure the lists shown before stay.
            _invites = std::move(invites);
            _members = std::move(members);
            emit listsChanged();
        }
    }
    emit changed();
}

void GuildAdminScreen::pickIcon()
{
    if (isMaster() && !_picking)
        runPickIcon();
}

QCoro::Task<> GuildAdminScreen::runPickIcon()
{
    QPointer<GuildAdminScreen> self(this);
    _picking = true;
    const QString file = co_await FileSelector::instance()->openImage();
    if (!self)
        co_return;
    // Cleared before the empty check so that a cancelled dialog allows another pick. The icon
    // picked earlier is then kept.
    _picking = false;
    if (file.isEmpty())
        co_return;
    _iconPath = file;
    emit changed();
}

void GuildAdminScreen::saveBasicInfo(const QString &name, const QString &detail)
{
    // Both saves share the saving mark: while one runs, a call to it or to saveBoard is ignored,
    // not queued.
    if (_hasGuild && !_saving)
        runSaveBasicInfo(name, detail);
}

// The texts are taken by value because the coroutine outlives the call that started it; references
// could dangle after the first await.
QCoro::Task<> GuildAdminScreen::runSaveBasicInfo(QString name, QString detail)
{
    QPointer<GuildAdminScreen> self(this);
    setSaving(true);
    // Only the master renames or changes the icon; an officer's save carries neither. The
    // backend judges an emptied name.
    std::optional<QString> sentName;
    // For the master this also stays unset when no new picture was picked.
    std::optional<QString> sentIcon;
    if (isMaster()) {
        sentName = name.trimmed();
        sentIcon = _iconPath;
    }
    try {
        co_await ApiService::instance().updateGuild(_guild.id, detail.trimmed(), sentIcon, sentName);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("ギルド情報を更新しました"));
        // The picked icon is dropped only after a successful save, so a failed one can be repeated
        // with it. The view learns of it through the signal of setSaving below.
        _iconPath.reset();
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    setSaving(false);
}

void GuildAdminScreen::saveBoard(const QString &board)
{
    if (_hasGuild && !_saving)
        runSaveBoard(board);
}

QCoro::Task<> GuildAdminScreen::runSaveBoard(QString board)
{
    QPointer<GuildAdminScreen> self(this);
    setSaving(true);
    try {
        // Exactly as typed: an empty text clears the board.
        co_await ApiService::instance().updateGuildBoard(_guild.id, board);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("掲示板を更新しました"));
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    // Reached after success and failure alike, which makes both saves available again.
    setSaving(false);
}

void GuildAdminScreen::createInvite()
{
    if (_hasGuild)
        runCreateInvite();
}

QCoro::Task<> GuildAdminScreen::runCreateInvite()
{
    QPointer<GuildAdminScreen> self(this);
    try {
        const QString code = co_await ApiService::instance().createInvite(_guild.id);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("招待コード ") + code + QStringLiteral(" を発行しました"));
        // Not awaited: load shows its own failures, and nothing here depends on its end.
        load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildAdminScreen::copyInvite(const QString &code)
{
    // Without a GUI application (a headless run) there is no clipboard to write to.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(code);
    showInfoSnackBar(this, QStringLiteral("コピーしました"));
}

void GuildAdminScreen::revokeInvite(const QString &code)
{
    if (_hasGuild)
        runRevokeInvite(code);
}

QCoro::Task<> GuildAdminScreen::runRevokeInvite(QString code)
{
    QPointer<GuildAdminScreen> self(this);
    try {
        co_await ApiService::instance().revokeInvite(_guild.id, code);
        if (!self)
            co_return;
        load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildAdminScreen::kick(double accountId)
{
    runKick(qint64(accountId));
}

QCoro::Task<> GuildAdminScreen::runKick(qint64 accountId)
{
    QPointer<GuildAdminScreen> self(this);
    // The role is checked again here, against the list as it is now. A member no longer listed, or
    // one the viewer may not kick, ends the call before a dialog opens.
    const std::optional<GuildMember> target = member(accountId);
    if (!target || !permissions(_guild.role.value_or(QString()), target->role).kick)
        co_return;
    const QString text =
        target->mcName.value_or(QStringLiteral("このメンバー")) + QStringLiteral(" を追放しますか？");
    const bool confirmed = co_await Dialogs::instance()->confirm(
        QStringLiteral("メンバーを追放"), text, QStringLiteral("追放"), QStringLiteral("キャンセル"), true);
    // The panel may have gone while the dialog was open, so it is checked before the guild id is
    // read.
    if (!confirmed || !self)
        co_return;
    try {
        co_await ApiService::instance().kickMember(_guild.id, accountId);
        if (!self)
            co_return;
        load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildAdminScreen::changeRole(double accountId)
{
    runChangeRole(qint64(accountId));
}

QCoro::Task<> GuildAdminScreen::runChangeRole(qint64 accountId)
{
    QPointer<GuildAdminScreen> self(this);
    const std::optional<GuildMember> target = member(accountId);
    if (!target || !permissions(_guild.role.value_or(QString()), target->role).changeRole)
        co_return;
    const QString title =
        target->mcName.value_or(QStringLiteral("メンバー")) + QStringLiteral(" のロール変更");
    const std::optional<int> choice = co_await Dialogs::instance()->choose(title, roleOptions());
    // Closing the dialog without a choice leaves this empty, and no request is sent.
    if (!choice || !self)
        co_return;
    const QString role = roleOfOption(*choice);
    if (role.isEmpty())
        co_return;
    try {
        co_await ApiService::instance().changeMemberRole(_guild.id, accountId, role);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("ロールを変更しました"));
        // Awaited, unlike the reloads after the other operations, so that a handover closes the
        // panel only once the load has ended. A failed load doesn't stop the closing, since load
        // handles request errors itself.
        co_await load();
        if (!self)
            co_return;
        if (role == kMaster) {
            // The viewer is an officer now: the panel closes and the guild view shows the new role.
            MessageBars::instance()->keepAfterScreen(this);
            Navigator::instance()->pop();
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildAdminScreen::disband()
{
    if (isMaster())
        runDisband();
}

// Asks twice, the second time with the guild's name, and sends the request only after both
// confirmations. A refusal at either step leaves everything unchanged.
QCoro::Task<> GuildAdminScreen::runDisband()
{
    QPointer<GuildAdminScreen> self(this);
    const bool first = co_await Dialogs::instance()->confirm(
        QStringLiteral("ギルドを解散"),
        QStringLiteral("ギルドを解散すると元に戻せません。本当に解散しますか？"), QStringLiteral("次へ"));
    if (!first || !self)
        co_return;
    const QString text =
        QStringLiteral("「") + _guild.name + QStringLiteral("」を完全に解散します。よろしいですか？");
    const bool last = co_await Dialogs::instance()->confirm(
        QStringLiteral("最終確認"), text, QStringLiteral("解散する"), QStringLiteral("キャンセル"), true);
    if (!last || !self)
        co_return;
    try {
        co_await ApiService::instance().disbandGuild(_guild.id);
        if (!self)
            co_return;
        // The shared data drops the guild before the panel closes, so that it no longer holds the
        // disbanded one; without a provider this step is skipped.
        if (AppDataProvider *data = AppDataProvider::instance())
            data->clearGuild();
        // The notice has to exist before it can be kept, and both steps need this screen, so the
        // pop comes last.
        showInfoSnackBar(this, QStringLiteral("ギルドを解散しました"));
        MessageBars::instance()->keepAfterScreen(this);
        Navigator::instance()->pop();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
