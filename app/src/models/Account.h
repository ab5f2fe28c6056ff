/*
 * Declares the value types that hold one account as the backend reports it. Account is the root
 * and contains the other records by value, so copying it copies the whole tree and no part needs
 * separate ownership. Optional members mark what an account or a reply may lack; plain members
 * start from a usable default. The types with Q_GADGET are also readable from QML, which sees only
 * the members listed as properties, while the others serve C++ code alone.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The backend's account record and its parts. Each record is immutable and read by one
// fromJson; a key of the wrong JSON type throws JsonParseError.

struct MinecraftLink
{
    // Q_GADGET leaves the access level at private, so the "public:" below is needed even in a
    // struct. The properties are CONSTANT and have no change signal: QML sees new data when the
    // whole value is replaced.
    Q_GADGET
    QML_VALUE_TYPE(minecraftLink)
    Q_PROPERTY(QString mcName MEMBER mcName CONSTANT)
    Q_PROPERTY(QString mcUuid MEMBER mcUuid CONSTANT)

public:
    QString mcName;
    QString mcUuid;
    // Kept as the text received, not parsed into a date.
    std::optional<QString> linkedAt;

    static MinecraftLink fromJson(const QJsonObject &json);
};

struct DiscordLink
{
    Q_GADGET
    QML_VALUE_TYPE(discordLink)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)

public:
    std::optional<QString> userId;
    QString name;
    // May be absent or present but empty; displayName() treats both alike.
    std::optional<QString> globalName;
    // Three states: granted, not granted, and not reported. Testing the optional alone only tells
    // whether there was a report.
    std::optional<bool> supporterRoleGranted;
    std::optional<QString> roleError;
    std::optional<QString> linkedAt;

    // The display name when there is a non-empty one, else the user name.
    QString displayName() const;
    static DiscordLink fromJson(const QJsonObject &json);
};

struct AccountGuildSummary
{
    // Only the name is a plain member here, so code that needs the id must handle its absence.
    std::optional<qint64> id;
    QString name;
    std::optional<QString> role;
    std::optional<QString> visibility;

    static AccountGuildSummary fromJson(const QJsonObject &json);
};

struct DeviceInfo
{
    Q_GADGET
    QML_VALUE_TYPE(deviceInfo)
    Q_PROPERTY(QString udid MEMBER udid CONSTANT)
    Q_PROPERTY(QString platform MEMBER platform CONSTANT)

public:
    QString udid;
    // Also the fallback in fromJson, so a default-constructed value and a reply without the key
    // agree.
    QString platform = QStringLiteral("unknown");
    std::optional<QString> firstSeen;
    std::optional<QString> lastSeen;

    static DeviceInfo fromJson(const QJsonObject &json);
};

struct EquippedTitle
{
    std::optional<qint64> slot;
    // 0 is only the value before fromJson fills it in; unlike slot, this member cannot express
    // absence.
    qint64 titleId = 0;
    QString name;
    std::optional<QString> iconUrl;

    static EquippedTitle fromJson(const QJsonObject &json);
};

struct ProfileCardSummary
{
    std::optional<qint64> cardNumber;
    std::optional<qint64> points;
    std::optional<QString> headImageUrl;
    std::optional<QString> registeredAt;

    static ProfileCardSummary fromJson(const QJsonObject &json);
};

struct SubscriptionStatus
{
    Q_GADGET
    QML_VALUE_TYPE(subscriptionStatus)
    Q_PROPERTY(bool isSubscription MEMBER isSubscription CONSTANT)
    Q_PROPERTY(bool autoRenew MEMBER autoRenew CONSTANT)
    Q_PROPERTY(QString periodLabel MEMBER periodLabel CONSTANT)
    Q_PROPERTY(QString expiresAtLabelText READ expiresAtLabelText CONSTANT)

public:
    // The initial values describe an account without a subscription. Account depends on this when
    // its reply has no subscription object.
    bool isSubscription = false;
    bool autoRenew = false;
    std::optional<qint64> productId;
    std::optional<QString> productName;
    std::optional<qint64> priceCoins;
    // expiresAtLabel() cuts this text by position, so it expects a date and time in the ISO
    // layout.
    std::optional<QString> expiresAt;
    std::optional<QString> target;
    std::optional<QString> targetMcName;
    std::optional<QString> renewError;
    QString periodLabel = QStringLiteral("1か月");

    // "2025-04-01T09:30:00Z" -> "2025/04/01 09:30"; shorter texts unchanged; nothing without a date.
    std::optional<QString> expiresAtLabel() const;
    // The QML property is a plain QString, so a missing date becomes an empty text here.
    QString expiresAtLabelText() const { return expiresAtLabel().value_or(QString()); }

    static SubscriptionStatus fromJson(const QJsonObject &json);
    // Compares every member, so a new one takes part without further code but must itself be
    // comparable.
    bool operator==(const SubscriptionStatus &) const = default;
};

struct Account
{
    Q_GADGET
    QML_VALUE_TYPE(account)
    Q_PROPERTY(QStringList providers MEMBER providers CONSTANT)
    Q_PROPERTY(bool isBanned MEMBER isBanned CONSTANT)
    Q_PROPERTY(bool isAnonymous READ isAnonymous CONSTANT)

public:
    std::optional<QString> uid;
    QStringList providers;
    std::optional<MinecraftLink> minecraftMain;
    std::optional<MinecraftLink> minecraftSub;
    std::optional<DiscordLink> discord;
    std::optional<AccountGuildSummary> guild;
    QList<DeviceInfo> activeDevices;
    QList<DeviceInfo> deviceHistory;
    std::optional<ProfileCardSummary> profileCard;
    QList<EquippedTitle> equippedTitles;
    bool isBanned = false;
    // Not optional, unlike the other single parts: readers need no presence test and look at
    // isSubscription instead.
    SubscriptionStatus subscription;

    // The sub link for "sub", the main link for anything else.
    std::optional<MinecraftLink> linkOf(const QString &accountType) const;
    bool isAnonymous() const;

    static Account fromJson(const QJsonObject &json);
};
