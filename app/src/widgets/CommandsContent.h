#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <span>

// The in-game commands shown on the commands page, fixed in the application: sections of
// groups of entries, in the order they are shown.
namespace commands {

struct Entry
{
    const char *command;
    const char *description;
};

struct Group
{
    const char *title; // empty: a group without a title
    std::span<const Entry> entries;
};

struct Section
{
    const char *icon; // Material Icons Outlined ligature
    const char *heading;
    std::span<const Group> groups;
};

std::span<const Section> sections();

} // namespace commands

// Hands the table to the view as plain lists and opens the commands page of the website.
class CommandsContent : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CommandsContentController)
    // [{icon, heading, groups: [{title, entries: [{command, description}]}]}]
    Q_PROPERTY(QVariantList sections READ sectionList CONSTANT)

public:
    using QObject::QObject;

    static QVariantList sectionList();
    static QString officialPageUrl();

    Q_INVOKABLE void openOfficialPage();
};
