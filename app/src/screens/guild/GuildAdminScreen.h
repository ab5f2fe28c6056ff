#pragma once

#include "models/Guild.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The administration panel of the user's own guild, for its master and officers: the name,
// icon and description, the board, invite codes, members' roles and kicking, and disbanding.
// It is opened with the guild of the own-guild view, whose `role` is the viewer's, and never
// reloads that record: only the invite and member lists load again. The backend decides every
// operation; the panel offers what the viewer's role allows.
class GuildAdminScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GuildAdminScreenController)
    // The Guild the panel was opened with (set once, by the view).
    Q_PROPERTY(QVariant guild READ guildVariant WRITE setGuildVariant NOTIFY guildChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY guildChanged)
    Q_PROPERTY(QString initialDetail READ initialDetail NOTIFY guildChanged)
    Q_PROPERTY(QString initialBoard READ initialBoard NOTIFY guildChanged)
    Q_PROPERTY(bool isMaster READ isMaster NOTIFY guildChanged)
    Q_PROPERTY(bool isOfficer READ isOfficer NOTIFY guildChanged)
    // [{code, expiryText}] in the order received.
    Q_PROPERTY(QVariantList invites READ invitesForQml NOTIFY listsChanged)
    // [{accountId, title, mcUuid, roleLabel, canChangeRole, canKick}] in the order received.
    Q_PROPERTY(QVariantList members READ membersForQml NOTIFY listsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY changed)
    Q_PROPERTY(QUrl iconSource READ iconSource NOTIFY changed)

public:
    struct Permissions
    {
        bool changeRole = false;
        bool kick = false;
        bool operator==(const Permissions &) const = default;
    };
    // What a viewer of `viewerRole` may do to a member whose role is `targetRole`.
    static Permissions permissions(const QString &viewerRole, const QString &targetRole);

    // The role-change dialog's options, in order, and the role each one sends.
    static QStringList roleOptions();
    static QString roleOfOption(int index);

    explicit GuildAdminScreen(QObject *parent = nullptr);

    void setGuild(const Guild &guild);
    QVariant guildVariant() const;
    void setGuildVariant(const QVariant &value);
    qint64 guildId() const { return _guild.id; }
    QString initialName() const { return _guild.name; }
    QString initialDetail() const { return _guild.detail.value_or(QString()); }
    QString initialBoard() const { return _guild.board.value_or(QString()); }
    bool isMaster() const { return _guild.isMaster(); }
    bool isOfficer() const { return _guild.isOfficer(); }
    const QList<GuildInvite> &invites() const { return _invites; }
    const QList<GuildMember> &members() const { return _members; }
    QVariantList invitesForQml() const;
    QVariantList membersForQml() const;
    bool saving() const { return _saving; }
    bool refreshing() const { return _loads > 0; }
    bool hasIcon() const { return _iconPath.has_value(); }
    QUrl iconSource() const { return _iconPath ? QUrl::fromLocalFile(*_iconPath) : QUrl(); }
    const std::optional<QString> &iconPath() const { return _iconPath; }

    // The first load, once the panel is on view.
    Q_INVOKABLE void start();
    // F5 and Ctrl+R: the invite and member lists again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pickIcon();
    Q_INVOKABLE void saveBasicInfo(const QString &name, const QString &detail);
    Q_INVOKABLE void saveBoard(const QString &board);
    Q_INVOKABLE void createInvite();
    Q_INVOKABLE void copyInvite(const QString &code);
    Q_INVOKABLE void revokeInvite(const QString &code);
    // Member actions by account id (QML numbers are doubles; ids stay well inside them).
    Q_INVOKABLE void kick(double accountId);
    Q_INVOKABLE void changeRole(double accountId);
    Q_INVOKABLE void disband();

    QCoro::Task<> load();
    QCoro::Task<> runPickIcon();
    QCoro::Task<> runSaveBasicInfo(QString name, QString detail);
    QCoro::Task<> runSaveBoard(QString board);
    QCoro::Task<> runCreateInvite();
    QCoro::Task<> runRevokeInvite(QString code);
    QCoro::Task<> runKick(qint64 accountId);
    QCoro::Task<> runChangeRole(qint64 accountId);
    QCoro::Task<> runDisband();

signals:
    void changed();
    // The guild the panel works on; set once. Kept apart from `changed` so that the fields
    // filled from it are not reset while the user edits them.
    void guildChanged();
    // The invite and member lists, replaced together.
    void listsChanged();

private:
    std::optional<GuildMember> member(qint64 accountId) const;
    void setSaving(bool saving);

    Guild _guild;
    bool _hasGuild = false;
    QList<GuildInvite> _invites;
    QList<GuildMember> _members;
    std::optional<QString> _iconPath;
    bool _saving = false;
    bool _picking = false;
    bool _started = false;
    // Loads in flight, for the refresh spinner; only the newest one's answer is shown.
    int _loads = 0;
    int _generation = 0;
};
