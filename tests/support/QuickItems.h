#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

// Looking into a Qt Quick scene: items by objectName, the texts they show, clicks on them.
// Every search walks the visual tree (childItems), each item before the items under it, so
// delegates without a QObject parent are found too.
namespace QuickItems {

// Calls `visit` for `root` and every item under it.
inline void forEach(QQuickItem *root, const std::function<void(QQuickItem *)> &visit)
{
    if (!root)
        return;
    visit(root);
    for (QQuickItem *child : root->childItems())
        forEach(child, visit);
}

// The first item of that name, shown or hidden; null when there is none.
inline QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

// Every item of that name, shown or hidden.
inline QList<QQuickItem *> allNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    forEach(root, [&](QQuickItem *i) {
        if (i->objectName() == name)
            out << i;
    });
    return out;
}

// The first item of that name that is on view (it and every item above it visible).
inline QQuickItem *firstVisibleNamed(QQuickItem *root, const QString &name)
{
    QQuickItem *found = nullptr;
    forEach(root, [&](QQuickItem *i) {
        if (!found && i->objectName() == name && i->isVisible())
            found = i;
    });
    return found;
}

// The one item of that name on view; null when none is, or more than one (delegates may hold
// hidden ones, which do not count).
inline QQuickItem *onlyVisibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *i : allNamed(root, name))
        if (i->isVisible())
            shown << i;
    return shown.size() == 1 ? shown.first() : nullptr;
}

// What a Text item reads as: its text without the word joiners (U+2060) that AppText puts
// inside Japanese phrases.
inline QString shownText(QQuickItem *item)
{
    return item ? item->property("text").toString().remove(QChar(0x2060)) : QString();
}

// The text of every Text item, shown or hidden.
inline QStringList allTexts(QQuickItem *root)
{
    QStringList out;
    forEach(root, [&out](QQuickItem *i) {
        if (i->inherits("QQuickText"))
            out << shownText(i);
    });
    return out;
}

// The text of every Text item on view (it and every item above it visible).
inline QStringList visibleTexts(QQuickItem *root)
{
    QStringList out;
    forEach(root, [&out](QQuickItem *i) {
        if (i->inherits("QQuickText") && i->isVisible())
            out << shownText(i);
    });
    return out;
}

// A left mouse click in `window` at `local`, a point in the item's own coordinates.
inline void clickAt(QQuickWindow *window, QQuickItem *item, QPointF local)
{
    QVERIFY(item);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(local).toPoint());
}

// A left mouse click on the item, at `fx` of its width and half its height: its centre unless
// told otherwise.
inline void click(QQuickWindow *window, QQuickItem *item, qreal fx = 0.5)
{
    QVERIFY(item);
    clickAt(window, item, QPointF(item->width() * fx, item->height() / 2));
}

// Emits the item's clicked() signal, what a tap on a button ends in, without the pointer.
inline void emitClicked(QQuickItem *item)
{
    QVERIFY(item);
    QMetaObject::invokeMethod(item, "clicked");
}

} // namespace QuickItems
