/*
 * Flattens guild data into maps and lists that QML can bind to, replacing missing optional values
 * with empty texts or a placeholder. guild() builds the full view and calls members() and
 * scoreRows() for its nested lists, while card() builds a smaller map by itself. Nothing is kept
 * between calls, so a changed guild has to be converted again.
 */
#include "widgets/GuildViews.h"

#include "services/ApiExceptions.h"

QVariantList GuildViews::scoreRows(const GuildScores &scores)
{
    // The order of this array is the order of the rows on screen.
    const std::pair<const char *, double> rows[] = {
        {"規模", scores.size},    {"治安", scores.safety},    {"活性度", scores.activity},
        {"歴史", scores.history}, {"経済力", scores.economy},
    };
    QVariantList out;
    for (const auto &[label, value] : rows) {
        out << QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("fill"), GuildLabels::fill(value)},
                           {QStringLiteral("valueText"), GuildLabels::subScore(value)}};
    }
    return out;
}

QVariantList GuildViews::members(const QList<GuildMember> &members)
{
    QVariantList out;
    // An unlinked member has an empty mcName but a placeholder as title; linked tells a missing
    // name from an empty one.
    for (const GuildMember &m : members) {
        out << QVariantMap{
            {QStringLiteral("accountId"), m.accountId},
            {QStringLiteral("mcName"), m.mcName.value_or(QString())},
            {QStringLiteral("mcUuid"), m.mcUuid.value_or(QString())},
            {QStringLiteral("title"), m.mcName.value_or(QStringLiteral("（未連携）"))},
            {QStringLiteral("linked"), m.mcName.has_value()},
            {QStringLiteral("roleLabel"), GuildLabels::role(m.role)},
        };
    }
    return out;
}

QVariantMap GuildViews::guild(const Guild &g)
{
    // A missing board and an empty one are treated alike: both make hasBoard false.
    const QString board = g.board.value_or(QString());
    QVariantMap out{
        {QStringLiteral("id"), g.id},
        {QStringLiteral("name"), g.name},
        {QStringLiteral("detail"), g.detail.value_or(QString())},
        {QStringLiteral("iconUrl"), g.iconUrl.value_or(QString())},
        {QStringLiteral("board"), board},
        {QStringLiteral("hasBoard"), !board.isEmpty()},
        {QStringLiteral("visibilityLabel"), GuildLabels::visibility(g.isPublic())},
        {QStringLiteral("memberCountText"), g.memberCountText()},
        {QStringLiteral("memberCountPlain"), QStringLiteral("%1人").arg(g.memberCount)},
        {QStringLiteral("hasScores"), g.scores.has_value()},
        {QStringLiteral("members"), members(g.members)},
    };
    // totalText and scoreRows exist only when there are scores, so the view must look at hasScores
    // before using them.
    if (g.scores) {
        out.insert(QStringLiteral("totalText"), GuildLabels::total(g.scores->total));
        out.insert(QStringLiteral("scoreRows"), scoreRows(*g.scores));
    }
    return out;
}

// memberCountText is the bare count here, such as 37人, which guild() hands out as
// memberCountPlain.
QVariantMap GuildViews::card(const Guild &g)
{
    return {
        {QStringLiteral("id"), g.id},
        {QStringLiteral("name"), g.name},
        {QStringLiteral("detail"), g.detail.value_or(QString())},
        {QStringLiteral("iconUrl"), g.iconUrl.value_or(QString())},
        {QStringLiteral("memberCountText"), QStringLiteral("%1人").arg(g.memberCount)},
    };
}

// Rethrowing is the only standard way to learn the type inside an exception_ptr. The pointer must
// not be null, since rethrowing a null one is undefined.
QString GuildViews::messageOf(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}
