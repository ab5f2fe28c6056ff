#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QQmlComponent>

// The home of the window: decides from the notifiers alone which gate or layout the window
// shows, and keeps the selected section across gates and layout changes.
class HomeScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeScreenController)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(int maxContentWidth READ maxContentWidth CONSTANT)
    Q_PROPERTY(QString mapScreen READ mapScreen CONSTANT)

public:
    enum class View { Login, EmailVerification, Onboarding, RulesAgreement, JoinServer, Wide, Narrow };
    Q_ENUM(View)

    // Wider than this shows the side rail; this width and less the bottom tab bar.
    static constexpr qreal wideAbove = 800;
    static constexpr int homeIndex = 2;

    // Everything the decision reads.
    struct State
    {
        bool signedIn = false;
        bool needsEmailVerification = false;
        bool rulesLoaded = false;
        bool onboardingDone = false;
        bool rulesAgreed = false;
        bool accountLoaded = false;
        bool hasGameAccount = false;
        qreal width = 0;
    };
    // The first rule that applies wins.
    static View decide(const State &state);

    explicit HomeScreen(QObject *parent = nullptr);

    View view() const { return _view; }
    qreal windowWidth() const { return _state.width; }
    void setWindowWidth(qreal width);
    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);
    // Each section: label and icon (a Material Icons ligature, the outlined font).
    static QVariantList sections();
    int maxContentWidth() const { return 900; }
    // The view type of the map section. Tests put a light stand-in in place of the web page.
    static QString mapScreen() { return s_mapScreen; }
    static void setMapScreen(const QString &type) { s_mapScreen = type; }

    // The view of a screen type of the module with a few fixed bindings, or null when the type
    // is not available (yet): the caller shows nothing in its place instead of failing.
    Q_INVOKABLE QQmlComponent *optionalScreen(const QString &type, const QString &bindings = {});
    // The same for any view's controller `owner`; the component lives as long as `owner`.
    static QQmlComponent *optionalComponent(QObject *owner, const QString &type,
                                            const QString &bindings = {});

signals:
    void viewChanged();
    void windowWidthChanged();
    void selectedIndexChanged();

private:
    void update();

    static inline QString s_mapScreen = QStringLiteral("MapScreen");

    State _state;
    View _view = View::Login;
    int _selectedIndex = homeIndex;
};
