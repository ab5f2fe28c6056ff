#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QQmlComponent>

// The rules gate: the user agrees by typing the fixed sentence. Agreeing sets the flag in
// RulesProvider, and the home screen moves on by itself.
class RulesAgreementScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RulesAgreementScreenController)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence CONSTANT)

public:
    using QObject::QObject;

    static QString sentence() { return QStringLiteral("ルールを遵守します"); }

    QString text() const { return _text; }
    void setText(const QString &text);
    // The typed text, blanks around it removed, is exactly the sentence.
    bool confirmed() const { return _confirmed; }

    Q_INVOKABLE void agree();
    // The full rules text for the upper part of the screen.
    Q_INVOKABLE QQmlComponent *rulesContent();

signals:
    void changed();

private:
    QString _text;
    bool _confirmed = false;
};
