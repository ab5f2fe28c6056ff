#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The three-page introduction shown once per machine. Its end sets the flag in RulesProvider,
// and the home screen moves on by itself.
class OnboardingScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingScreenController)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY currentIndexChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY currentIndexChanged)

public:
    static constexpr int pageCount = 3;
    static constexpr int pageAnimationMs = 250;

    using QObject::QObject;

    // Each page: icon (a Material Icons ligature), title, text.
    static QVariantList pages();
    int currentIndex() const { return _index; }
    // A swipe lands here as well as the button.
    void setCurrentIndex(int index);
    bool lastPage() const { return _index == pageCount - 1; }
    QString buttonLabel() const;

    // "次へ" moves one page on; "はじめる" on the last page ends the introduction.
    Q_INVOKABLE void advance();

signals:
    void currentIndexChanged();

private:
    int _index = 0;
};
