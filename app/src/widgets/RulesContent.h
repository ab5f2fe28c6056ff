#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The server rules, fixed in the application: three sections of items. The rules page shows
// them, and the rules agreement shows them above its form.
class RulesContent : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RulesContentController)
    // [{icon, heading, items: [text], extra: "notes" | "help" | "", notes: [{marker, text}]}]
    Q_PROPERTY(QVariantList sections READ sectionList CONSTANT)
    // [{marker, text}] under the prohibited acts
    Q_PROPERTY(QVariantList notes READ noteList CONSTANT)

public:
    using QObject::QObject;

    static QVariantList sectionList();
    static QVariantList noteList();
    static QString officialPageUrl();
    static QString helpPageUrl();

    Q_INVOKABLE void openOfficialPage();
    Q_INVOKABLE void openHelpPage();
};
