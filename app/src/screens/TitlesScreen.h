#pragma once

#include "models/PlayerTitle.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppDataProvider;

// The titles the player owns, by category, and the (at most two) chosen for the profile card
// in slot order. The choice stays on this screen until "保存" sends it.
class TitlesScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TitlesScreenController)
    // False until the first load has ended, successful or not.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // Saving needs the card's current choice: without it a save would clear both slots.
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // "カードに設定中（1/2・タップ順がスロット順）"
    Q_PROPERTY(QString chosenHeading READ chosenHeading NOTIFY changed)
    // [{id, label}] in slot order; the label is "#" and the number for a title not owned.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // The chosen numbers in slot order.
    Q_PROPERTY(QVariantList chosenIds READ chosenIdsForQml NOTIFY changed)
    // Category headings and titles in reply order: {heading} or {id, name, dateText}. Changes
    // only with a load, so toggling keeps the rows (and the keyboard focus) in place.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    static constexpr int maxChosen = 2;

    // The shell's notifier holds the profile card the choice comes from.
    explicit TitlesScreen(QObject *parent = nullptr);
    explicit TitlesScreen(AppDataProvider *appData, QObject *parent = nullptr);

    bool loaded() const { return _titles.has_value(); }
    bool loading() const { return _loading; }
    bool showEmpty() const { return _titles && _titles->isEmpty(); }
    bool saving() const { return _saving; }
    bool canSave() const { return _choiceKnown && !_saving && !_loading; }
    QString chosenHeading() const;
    QVariantList chips() const;
    QVariantList chosenIdsForQml() const;
    QVariantList rows() const;
    const QList<qint64> &chosen() const { return _chosen; }
    const std::optional<QList<PlayerTitle>> &titles() const { return _titles; }

    // Headings in the order of their first title, each with its titles in reply order.
    static QList<std::pair<QString, QList<PlayerTitle>>> sections(const QList<PlayerTitle> &titles);

    // The first load, once the screen is drawn; then F5.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    // Chosen: taken off, the ones after it move up a slot. Otherwise appended as the last slot,
    // or refused with a notice when both slots are taken.
    Q_INVOKABLE void toggle(double id);
    Q_INVOKABLE void save();

    QCoro::Task<> load();
    QCoro::Task<> runSave();

signals:
    void changed();
    void rowsChanged();

private:
    AppDataProvider *appData() const;

    QPointer<AppDataProvider> _appData;
    std::optional<QList<PlayerTitle>> _titles;
    QList<qint64> _chosen;
    bool _choiceKnown = false;
    bool _loading = false;
    bool _saving = false;
    bool _started = false;
};
