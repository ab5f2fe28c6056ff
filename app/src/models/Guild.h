#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The backend's guild records. Each is immutable and read by one fromJson; a key of the wrong
// JSON type throws JsonParseError.

// Six figures; every key takes an integer or a real number, missing gives 0.
struct GuildScores
{
    double total = 0;
    double size = 0;
    double safety = 0;
    double activity = 0;
    double history = 0;
    double economy = 0;

    static GuildScores fromJson(const QJsonObject &json);
    bool operator==(const GuildScores &) const = default;
};

struct GuildMember
{
    qint64 accountId = 0;
    std::optional<QString> mcName;
    std::optional<QString> mcUuid;
    QString role = QStringLiteral("member");

    static GuildMember fromJson(const QJsonObject &json);
};

struct GuildInvite
{
    QString code;
    std::optional<QString> expiresAt;

    static GuildInvite fromJson(const QJsonObject &json);
};

struct Guild
{
    qint64 id = 0;
    QString name;
    std::optional<QString> detail;
    std::optional<QString> iconUrl;
    std::optional<QString> board;
    QString visibility = QStringLiteral("private");
    qint64 maxMembers = 10;
    qint64 memberCount = 0;
    std::optional<QString> formedAt;
    std::optional<QString> role;
    std::optional<GuildScores> scores;
    QList<GuildMember> members;

    bool isMaster() const { return role == QLatin1String("master"); }
    bool isOfficer() const { return role == QLatin1String("officer"); }
    bool canManage() const { return isMaster() || isOfficer(); }
    bool isPublic() const { return visibility == QLatin1String("public"); }

    // "4/10人" with a cap above 0, else "37人".
    QString memberCountText() const;

    static Guild fromJson(const QJsonObject &json);
    // The nested `guild` of an answer: nothing when it is missing or null.
    static std::optional<Guild> optionalFrom(const QJsonObject &answer, const char *record);
};

struct GuildSearchResult
{
    QList<Guild> guilds;
    bool hasNext = false;

    static GuildSearchResult fromJson(const QJsonObject &json);
};

namespace GuildLabels {
// "ギルドマスター", "幹部", anything else "メンバー"; exact and case-sensitive.
QString role(const QString &role);
// "公開" or "プライベート".
QString visibility(bool isPublic);
// The score with one decimal ("73.4").
QString total(double total);
// A sub-score rounded to the nearest integer ("73", "-5").
QString subScore(double value);
// A sub-score as a bar fill: value / 100 clamped to 0..1.
double fill(double value);
} // namespace GuildLabels
