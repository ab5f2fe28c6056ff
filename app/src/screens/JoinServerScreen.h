#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AuthProvider;

// How to join the game server from either edition, and the link of a game account with the
// one-time code the server shows on first join. In the required form it stands in for the
// home screen until the account has a game account; the ordinary form closes after a link.
class JoinServerScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(JoinServerScreenController)
    Q_PROPERTY(bool linkRequired READ linkRequired WRITE setLinkRequired NOTIFY changed)
    Q_PROPERTY(QString edition READ edition WRITE setEdition NOTIFY changed)
    Q_PROPERTY(QString accountType READ accountType WRITE setAccountType NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // [{number, title, text}] of the selected edition
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    // [{value, label}]
    Q_PROPERTY(QVariantList editions READ editions CONSTANT)
    Q_PROPERTY(QVariantList accountTypes READ accountTypes CONSTANT)
    // For the two selectors: their labels and which one is chosen.
    Q_PROPERTY(QStringList editionLabels READ editionLabels CONSTANT)
    Q_PROPERTY(int editionIndex READ editionIndex WRITE setEditionIndex NOTIFY changed)
    Q_PROPERTY(QStringList accountTypeLabels READ accountTypeLabels CONSTANT)
    Q_PROPERTY(int accountTypeIndex READ accountTypeIndex WRITE setAccountTypeIndex NOTIFY changed)

public:
    // Without a provider it uses the shell's AuthProvider.
    explicit JoinServerScreen(QObject *parent = nullptr);
    explicit JoinServerScreen(AuthProvider *auth, QObject *parent = nullptr);

    bool linkRequired() const { return _linkRequired; }
    void setLinkRequired(bool required);
    QString edition() const { return _edition; }
    void setEdition(const QString &edition);
    QString accountType() const { return _accountType; }
    void setAccountType(const QString &type);
    QString code() const { return _code; }
    // Letters become capitals as they are typed.
    void setCode(const QString &code);
    bool busy() const { return _busy; }

    QString hint() const;
    QVariantList steps() const;
    static QVariantList editions();
    static QVariantList accountTypes();
    static QStringList editionLabels();
    int editionIndex() const;
    void setEditionIndex(int index);
    static QStringList accountTypeLabels();
    int accountTypeIndex() const;
    void setAccountTypeIndex(int index);

    // What is sent for a typed code: blanks around it removed, letters in capitals.
    static QString normalizedCode(const QString &typed);

    // The "連携する" button.
    Q_INVOKABLE void submit();
    // The title bar's sign-out action of the required form.
    Q_INVOKABLE void signOut();

signals:
    void changed();
    // The ordinary form is done after a link: the view closes the screen.
    void closeRequested();

private:
    AuthProvider *auth() const;
    QCoro::Task<> runSubmit(QString code, QString accountType);
    QCoro::Task<> runSignOut();
    void setBusy(bool busy);

    QPointer<AuthProvider> _auth;
    bool _linkRequired = false;
    QString _edition = QStringLiteral("java");
    QString _accountType = QStringLiteral("main");
    QString _code;
    bool _busy = false;
};
