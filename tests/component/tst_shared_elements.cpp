/*
 * Loads the shared QML elements from small inline documents and drives them as a user would, with
 * clicks and keys in a real window. The navigation and dialog tests first show a document holding
 * the host, then call Navigator or Dialogs from C++, and capture() records in an Outcome when the
 * returned task finishes and with what value. In between, findItem() locates the items by object
 * name. Navigator and Dialogs are reached through their global instances, which outlive a single
 * test, so the screens and dialogs opened here are closed again before the test ends.
 */
#include "services/Dialogs.h"
#include "services/Navigator.h"

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "TaskOutcome.h"
#include "TestSupport.h"

#include <QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

// Delegates of repeaters have no QObject parent, and popups live in the window's overlay:
// search the visual tree from the window's content item as well.
QQuickItem *findItem(QObject *root, const QString &name)
{
    // The QObject tree is tried first; only what it cannot reach needs the walk through the visual
    // tree.
    if (auto *found = root->findChild<QQuickItem *>(name))
        return found;
    auto *item = qobject_cast<QQuickItem *>(root);
    // An item that is not in a window yet has no content item to search, so the answer is null,
    // and callers poll until the item turns up.
    return item && item->window() ? QuickItems::findNamed(item->window()->contentItem(), name) : nullptr;
}

using QuickItems::click;

} // namespace

// Each test shows its own window through show(), while one theme serves them all.
class TestSharedElements : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstalledTheme> _theme;

    // A window showing `qml` (a document importing Zelora), 480 x 640.
    std::unique_ptr<QQuickView> show(const QByteArray &qml)
    {
        // In this resize mode the view follows the size of the root item, so a document whose
        // positions matter states its own size, as the centring test does with 480 x 640.
        return QuickViews::showDocument(qml, QSize(480, 640), QQuickView::SizeViewToRootObject);
    }

private slots:
    // One theme for all tests is enough, as none of them changes its brightness. It must exist
    // before the first document is loaded.
    void initTestCase() { _theme = std::make_unique<InstalledTheme>(); }
    void cleanupTestCase() { _theme.reset(); }

    // Each row is the source of a root element; the test adds the imports. Elements that need
    // surroundings, such as a list to pull or an area to cover, are wrapped in an Item of fixed
    // size.
    void everyElementLoadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("FilledButton") << QByteArray("FilledButton { text: \"保存\"; iconName: \"save\" }");
        QTest::newRow("FilledButton danger busy")
            << QByteArray("FilledButton { text: \"解散する\"; danger: true; busy: true }");
        QTest::newRow("TonalButton") << QByteArray("TonalButton { text: \"編集\" }");
        QTest::newRow("OutlinedButton")
            << QByteArray("OutlinedButton { text: \"キャンセル\"; enabled: false }");
        QTest::newRow("TextButton") << QByteArray("TextButton { text: \"さらに読み込む\" }");
        QTest::newRow("IconButton") << QByteArray("IconButton { iconName: \"close\"; toolTip: \"閉じる\" }");
        QTest::newRow("AppBusyIndicator") << QByteArray("AppBusyIndicator { running: true }");
        QTest::newRow("AppBar") << QByteArray("AppBar { title: \"ルール\"; showBack: true; width: 400 }");
        QTest::newRow("AppTextField") << QByteArray(
            "AppTextField { text: \"abc\"; maximumLength: 20; showCounter: true; errorText: \"エラー\" }");
        // The doubled backslash reaches QML as \n, which QML then reads as a line break. A single
        // one would put a raw line break inside the QML string.
        QTest::newRow("EmptyState") << QByteArray(
            "EmptyState { icon: \"inbox\"; message: \"まだありません\\n二行目\"; width: 400; height: 300 }");
        QTest::newRow("MarkdownView") << QByteArray(
            "MarkdownView { width: 400; markdown: \"# 見出し\\n\\n> 引用\\n\\n[a](https://example.com)\" }");
        QTest::newRow("SegmentedButtons") << QByteArray(
            "SegmentedButtons { width: 300; labels: [\"日\", \"週\", \"月\"]; currentIndex: 1 }");
        QTest::newRow("AppChip") << QByteArray("AppChip { text: \"販売中\"; checked: true }");
        QTest::newRow("AppChip with a remove mark")
            << QByteArray("AppChip { text: \"建築家\"; checkable: false; trailingIconName: \"close\" }");
        QTest::newRow("RankingTile") << QByteArray("RankingTile { width: 400; rank: 4; name: \"Steve\"; "
                                                   "valueText: \"1200 pt\"; highlighted: true }");
        QTest::newRow("AppTabBar") << QByteArray(
            "AppTabBar { width: 400; labels: [\"ポイント\", \"コイン\"] }");
        QTest::newRow("PullToRefresh") << QByteArray(
            "Item { width: 300; height: 300; ListView { id: list; anchors.fill: parent; model: 3; delegate: "
            "Text { required property int index; text: index } } PullToRefresh { flickable: list } }");
        QTest::newRow("NavigatorHost") << QByteArray("Item { width: 300; height: 300; NavigatorHost {} }");
        QTest::newRow("DialogHost") << QByteArray("Item { width: 300; height: 300; DialogHost {} }");
        // An empty list is the edge case here: the viewer has to load with no picture to show.
        QTest::newRow("FullscreenImageViewer")
            << QByteArray("FullscreenImageViewer { width: 300; height: 300; imageUrls: [] }");
    }

    void everyElementLoadsWithoutWarnings()
    {
        QFETCH(QByteArray, element);
        TestSupport::LogCapture log;
        {
            // The view is local to this block, so it is destroyed before the log is read and
            // warnings from teardown count as well.
            auto view = show("import QtQuick\nimport Zelora\n" + element + "\n");
            QVERIFY(view);
            // Bindings, timers and delegates may do their work after loading, so the event loop
            // runs briefly to let late warnings appear.
            QTest::qWait(50);
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    void emptyStateShowsBothLinesCentred()
    {
        auto view = show("import QtQuick\nimport Zelora\nEmptyState { width: 480; height: 640; icon: "
                         "\"inbox\"; message: \"一行目\\n二行目\" }\n");
        QVERIFY(view);
        QQuickItem *message = findItem(view->rootObject(), QStringLiteral("emptyStateMessage"));
        QVERIFY(message);
        // Two lines prove that the line break in the message survived; the alignment alone would
        // not show it.
        QCOMPARE(message->property("lineCount").toInt(), 2);
        QCOMPARE(message->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        // The middle of the message is mapped into the scene and must lie at 240, half of the 480
        // wide root, to within a pixel.
        const QPointF centre = message->mapToScene(QPointF(message->width() / 2, 0));
        QVERIFY(qAbs(centre.x() - 240) < 1.0);
    }

    void pushedScreensCoverTheHomeAndComeBack()
    {
        TestSupport::LogCapture log;
        // "home" is a plain sibling underneath the host and not a page of its stack, which is why
        // the depth is 0 when only the home shows.
        auto view = show("import QtQuick\nimport Zelora\nItem { Text { objectName: \"home\"; text: \"home\" "
                         "} NavigatorHost {} }\n");
        QVERIFY(view);
        QQuickItem *stack = findItem(view->rootObject(), QStringLiteral("navigatorStack"));
        QVERIFY(stack);

        Outcome<QVariant> first;
        // The task returned by push() stays pending while the screen is open and finishes with the
        // value given to pop(), so it is captured and not waited for here.
        auto t1 = capture(
            Navigator::instance()->push(QStringLiteral("EmptyState"),
                                        {{QStringLiteral("message"), QStringLiteral("押された画面")}}),
            &first);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        auto *top = qvariant_cast<QQuickItem *>(stack->property("currentItem"));
        QVERIFY(top);
        QCOMPARE(top->property("message").toString(), QStringLiteral("押された画面"));

        // A screen the module does not have: the caller is not left waiting.
        Outcome<QVariant> missing;
        auto t2 = capture(Navigator::instance()->push(QStringLiteral("NoSuchScreen")), &missing);
        QTRY_VERIFY(missing.finished);
        // The task finishes with an invalid QVariant, so the caller can tell this from a screen
        // that returned something.
        QVERIFY(!missing.value->isValid());
        // The failed push leaves the stack alone: the first screen is still open and its caller is
        // still waiting.
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(log.contains(QStringLiteral("[Navigator] cannot load NoSuchScreen")));

        // Closes the top screen; the value travels to whoever pushed it, here into "first".
        Navigator::instance()->pop(QStringLiteral("done"));
        QTRY_VERIFY(first.finished);
        QCOMPARE(first.value->toString(), QStringLiteral("done"));
        // Polled because the QML stack follows the navigator with a delay, unlike the navigator's
        // own depth.
        QTRY_COMPARE(stack->property("depth").toInt(), 0);
        QVERIFY(findItem(view->rootObject(), QStringLiteral("home"))->isVisible());
    }

    // Both ways of going back must end the same way, so they share one test.
    void backArrowClosesTheScreen_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("back arrow") << false;
        QTest::newRow("Escape") << true;
    }
    void backArrowClosesTheScreen()
    {
        QFETCH(bool, escape);
        auto view = show("import QtQuick\nimport Zelora\nItem { NavigatorHost {} }\n");
        QVERIFY(view);
        Outcome<QVariant> screen;
        // AppBar itself serves as the screen, being the smallest element that has a back arrow.
        auto t = capture(
            Navigator::instance()->push(QStringLiteral("AppBar"), {{QStringLiteral("showBack"), true}}),
            &screen);
        QQuickItem *back = nullptr;
        // The assignment is part of the polled expression, so the lookup is repeated until the
        // arrow exists and is visible. The pointer found last is the one clicked below.
        QTRY_VERIFY((back = findItem(view->rootObject(), QStringLiteral("appBarBack"))) && back->isVisible());
        QTest::qWait(250); // the push transition
        if (escape)
            QTest::keyClick(view.get(), Qt::Key_Escape);
        else
            click(view.get(), back);
        QTRY_VERIFY(screen.finished);
        // The depth is already 0 once the caller has its answer.
        QCOMPARE(Navigator::instance()->depth(), 0);
        // The covering layer goes with the last screen.
        QQuickItem *stack = findItem(view->rootObject(), QStringLiteral("navigatorStack"));
        QTRY_VERIFY(!stack->parentItem()->isVisible());
    }

    void dialogAnswersFromTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << QStringLiteral("dialogConfirm") << true;
        QTest::newRow("cancel") << QStringLiteral("dialogCancel") << false;
        // "escape" is not an object name; the test recognises it and presses the key instead of
        // clicking an item.
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }

    void dialogAnswersFromTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(bool, expected);
        auto view = show("import QtQuick\nimport Zelora\nItem { DialogHost {} }\n");
        QVERIFY(view);
        Outcome<bool> answer;
        // Only the answer's arrival finishes this task, so the test carries on and plays the user.
        auto t =
            capture(Dialogs::instance()->confirm(QStringLiteral("ギルドを退出"),
                                                 QStringLiteral("退出しますか？"), QStringLiteral("退出")),
                    &answer);
        QQuickItem *popupContent = nullptr;
        // Every row waits for the confirm button, also those that will not click it, as a sign
        // that the dialog is up.
        QTRY_VERIFY((popupContent = findItem(view->rootObject(), QStringLiteral("dialogConfirm")))
                    && popupContent->isVisible());
        QTest::qWait(200); // the opening transition
        if (action == QLatin1String("escape"))
            QTest::keyClick(view.get(), Qt::Key_Escape);
        else
            click(view.get(), findItem(view->rootObject(), action));
        QTRY_VERIFY(answer.finished);
        // Escape counts as a refusal and gives false, just like the cancel button.
        QCOMPARE(*answer.value, expected);
        // Answering also ends the request, leaving no dialog open for the tests that follow.
        QCOMPARE(Dialogs::instance()->kind(), int(Dialogs::None));
    }

    void choiceAndPromptFromTheWindow()
    {
        auto view = show("import QtQuick\nimport Zelora\nItem { DialogHost {} }\n");
        QVERIFY(view);
        Outcome<std::optional<int>> choice;
        auto t1 = capture(Dialogs::instance()->choose(QStringLiteral("ロール変更"),
                                                      {QStringLiteral("幹部"), QStringLiteral("メンバー")}),
                          &choice);
        QQuickItem *option = nullptr;
        // Options are named by index from 0, so this is the second one, "メンバー".
        QTRY_VERIFY((option = findItem(view->rootObject(), QStringLiteral("dialogOption1")))
                    && option->isVisible());
        QTest::qWait(200);
        click(view.get(), option);
        QTRY_VERIFY(choice.finished);
        // The fallback of -1 cannot be mistaken for an option, so an unanswered choice fails
        // instead of passing as an index.
        QCOMPARE(choice.value->value_or(-1), 1);

        Outcome<std::optional<QString>> prompt;
        auto t2 = capture(Dialogs::instance()->prompt(QStringLiteral("新しいメッセージ"),
                                                      QStringLiteral("相手のマイクラ名"), {},
                                                      QStringLiteral("開始")),
                          &prompt);
        QQuickItem *field = nullptr;
        // Focus is part of the condition because key events go to the focused item; typing any
        // earlier would lose characters.
        QTRY_VERIFY((field = findItem(view->rootObject(), QStringLiteral("dialogField")))
                    && field->isVisible() && field->hasActiveFocus());
        // Typed one character at a time, with a space on either side on purpose. Iterating a
        // QByteArray leaves out the terminating zero that a plain string literal would include.
        for (const char c : QByteArray(" Steve "))
            QTest::keyClick(view.get(), c);
        // Return in the field confirms the prompt, with no click on its button.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(prompt.finished);
        // The outer spaces are gone: " Steve " is answered as "Steve".
        QCOMPARE(prompt.value->value_or(QString()), QStringLiteral("Steve"));
    }

    void ownDialogIsShownAndAnswers()
    {
        auto view = show("import QtQuick\nimport Zelora\nItem { DialogHost {} }\n");
        QVERIFY(view);
        Outcome<QVariant> answer;
        // The type is given by name and created inside the host's slot; any element of the module
        // will do, so EmptyState stands for a custom dialog.
        auto t =
            capture(Dialogs::instance()->show(QStringLiteral("EmptyState"),
                                              {{QStringLiteral("message"), QStringLiteral("自作の中身")}}),
                    &answer);
        QQuickItem *slot = nullptr;
        QTRY_VERIFY((slot = findItem(view->rootObject(), QStringLiteral("dialogCustomSlot")))
                    && slot->isVisible());
        // Exactly one child, so nothing from an earlier dialog is left in the slot.
        QCOMPARE(slot->childItems().size(), 1);
        QCOMPARE(slot->childItems().first()->property("message").toString(), QStringLiteral("自作の中身"));
        // Answers whichever request is open, without its id, as the content of a dialog would.
        Dialogs::instance()->answerCurrent(QStringLiteral("選んだ"));
        QTRY_VERIFY(answer.finished);
        QCOMPARE(answer.value->toString(), QStringLiteral("選んだ"));
        // The content is removed after the caller has its answer, so this is polled.
        QTRY_COMPARE(slot->childItems().size(), 0);

        // A dialog type the module does not have answers nothing at once.
        TestSupport::LogCapture log;
        Outcome<QVariant> missing;
        auto t2 = capture(Dialogs::instance()->show(QStringLiteral("NoSuchDialog")), &missing);
        QTRY_VERIFY(missing.finished);
        // Same rule as for an unknown screen: the task finishes with an invalid QVariant and the
        // reason goes to the log.
        QVERIFY(!missing.value->isValid());
        QVERIFY(log.contains(QStringLiteral("[Dialogs] cannot load NoSuchDialog")));
    }

    void pressOutsideEndsEditing()
    {
        // The field and the rectangle lie far apart, at y 20 and y 300, so a press on one cannot
        // touch the other. The rectangle takes no focus itself, so it is KeyboardDismissal that
        // has to end the editing.
        auto view = show("import QtQuick\nimport QtQuick.Controls.Basic\nimport Zelora\n"
                         "Item { id: root\n"
                         "  AppTextField { objectName: \"field\"; x: 20; y: 20; width: 200 }\n"
                         "  Rectangle { objectName: \"outside\"; x: 20; y: 300; width: 100; height: 100; "
                         "color: \"grey\" }\n"
                         "  KeyboardDismissal { target: root }\n"
                         "}\n");
        QVERIFY(view);
        QQuickItem *field = findItem(view->rootObject(), QStringLiteral("field"));
        click(view.get(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        // A press inside the field keeps it.
        QuickItems::clickAt(view.get(), field, QPointF(8, 8));
        // Checked at once and not polled: polling would also accept a field that lost its focus
        // and got it back.
        QVERIFY(field->hasActiveFocus());
        click(view.get(), findItem(view->rootObject(), QStringLiteral("outside")));
        QTRY_VERIFY(!field->hasActiveFocus());
    }

    void viewerOpensOnTheGivenPictureAndSwipesBack()
    {
        // Declared ahead of the view, so the picture files are deleted only after the window that
        // shows them is gone.
        QTemporaryDir dir;
        QStringList urls;
        for (int i = 0; i < 3; ++i) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 100, 200, 200));
            const QString path = dir.filePath(QStringLiteral("%1.png").arg(i));
            QVERIFY(image.save(path));
            // The viewer takes addresses, not paths, so each file becomes a file URL.
            urls << QUrl::fromLocalFile(path).toString();
        }
        TestSupport::LogCapture log;
        auto view = show("import QtQuick\nimport Zelora\nItem { NavigatorHost {} }\n");
        QVERIFY(view);
        Outcome<QVariant> closed;
        // Index 2 is the last of three pictures; starting there shows that the index is honoured
        // and leaves room for two steps back.
        auto t = capture(Navigator::instance()->push(
                             QStringLiteral("FullscreenImageViewer"),
                             {{QStringLiteral("imageUrls"), urls}, {QStringLiteral("initialIndex"), 2}}),
                         &closed);
        QQuickItem *pages = nullptr;
        QTRY_VERIFY((pages = findItem(view->rootObject(), QStringLiteral("imagePages"))) != nullptr);
        // The index is polled because the pages may be created before they move to the requested
        // picture.
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 2);
        QCOMPARE(pages->property("count").toInt(), 3);
        // Lets the push transition end, so the keys and the later click meet a screen that has
        // come to rest.
        QTest::qWait(250);
        // Two presses in a row lead from 2 over 1 to 0; the second must not be swallowed while the
        // first page change is still moving.
        QTest::keyClick(view.get(), Qt::Key_Left);
        QTest::keyClick(view.get(), Qt::Key_Left);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 0);
        // The viewer's own button closes the screen, which finishes the task of the push that
        // opened it.
        click(view.get(), findItem(view->rootObject(), QStringLiteral("viewerClose")));
        QTRY_VERIFY(closed.finished);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSharedElements)
#include "tst_shared_elements.moc"
