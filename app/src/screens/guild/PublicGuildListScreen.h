#pragma once

#include "models/Guild.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The search over public guilds: one search when the screen opens, then one per request.
class PublicGuildListScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PublicGuildListScreenController)
    // False until the first search has ended.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    // [{id, name, detail, iconUrl, memberCountText}] in the order received.
    Q_PROPERTY(QVariantList guilds READ guildsForQml NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)

public:
    explicit PublicGuildListScreen(QObject *parent = nullptr);

    bool hasResult() const { return _guilds.has_value(); }
    QVariantList guildsForQml() const;
    const std::optional<QList<Guild>> &guilds() const { return _guilds; }
    bool searching() const { return _searching > 0; }

    // The first search, once the page is on view.
    Q_INVOKABLE void start();
    // `text` is trimmed here. A search in progress keeps the list on view.
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void openGuild(double id);

    QCoro::Task<> runSearch(QString text);

signals:
    void changed();

private:
    std::optional<QList<Guild>> _guilds;
    bool _started = false;
    int _searching = 0;
    // Answers of earlier searches that arrive after a later one are dropped.
    int _generation = 0;
};
