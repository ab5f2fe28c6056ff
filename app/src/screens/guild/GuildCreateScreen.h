/*
 * Holds the state of the guild founding form for its view: the picked icon, whether a submit is
 * running and the text limits. The view passes name and description along only on submit, so they
 * aren't stored here.
 */
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Founding a guild: name, description and an optional icon. Closes with true once founded.
class GuildCreateScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GuildCreateScreenController)
    Q_PROPERTY(QUrl iconSource READ iconSource NOTIFY changed)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(int detailLimit READ detailLimit CONSTANT)

public:
    // Both limits reach the view through the constant properties nameLimit and detailLimit.
    static constexpr int maxNameLength = 32;
    static constexpr int maxDetailLength = 500;

    explicit GuildCreateScreen(QObject *parent = nullptr);

    // Turns the stored local path into a file URL that an image can load; without a pick it is
    // empty.
    QUrl iconSource() const { return _iconPath ? QUrl::fromLocalFile(*_iconPath) : QUrl(); }
    bool hasIcon() const { return _iconPath.has_value(); }
    const std::optional<QString> &iconPath() const { return _iconPath; }
    bool submitting() const { return _submitting; }
    static int nameLimit() { return maxNameLength; }
    static int detailLimit() { return maxDetailLength; }

    // The platform's open-file dialog, pictures only; cancelling changes nothing.
    Q_INVOKABLE void pickIcon();
    // Ignored while another submit is running.
    Q_INVOKABLE void submit(const QString &name, const QString &detail);

    QCoro::Task<> runPick();
    // Takes copies because the coroutine outlives its caller's strings.
    QCoro::Task<> runSubmit(QString name, QString detail);

signals:
    void changed();

private:
    // Unset until a picture is chosen, and handed to the request in that state too.
    std::optional<QString> _iconPath;
    bool _submitting = false;
    bool _picking = false;
};
