/*
 * Exercises the screen navigator, the dialog queue, the Markdown renderer, the picture viewer and
 * the picture cache on their own, with no host attached to show a screen or dialog. Coroutines
 * that wait for a user are held in a Pending, driven by calling pop, answer or dismiss on the
 * service, and then read once they have finished. Cache loads run to their end through runTask,
 * against an HTTP server inside the test or files in a temporary folder. Markdown is checked by
 * loading the produced HTML into a QTextDocument and reading the formats back. Tests that replace
 * a process-wide object, the navigator or the platform registry, must put null back before their
 * local replacement is destroyed.
 */
#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "services/Navigator.h"
#include "utils/JapanesePhrases.h"
#include "widgets/FullscreenImageViewer.h"
#include "widgets/MarkdownView.h"

#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <limits>
#include <memory>

namespace {

// Starts `task` and keeps its outcome; the test resumes it by answering.
template<class T> struct Pending
{
    // Declared before runner because the constructor hands its address to captureTask: it has to
    // exist when runner is built, and it is destroyed after runner.
    TaskOutcome<T> out;
    QCoro::Task<> runner;
    // The task runs at once up to its first wait, so the effects of a push or a question are
    // visible as soon as the Pending is built. The Pending must stay where it was constructed, as
    // the coroutine reports to the address of out.
    explicit Pending(QCoro::Task<T> task)
        : runner(detail::captureTask(std::move(task), &out))
    {}
};

// Encodes a plain red picture in memory. Tests recognise it afterwards by its pixel size, and a
// larger size gives more bytes, which the byte limit test relies on.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file extension to take the format from, so it has to be named.
    image.save(&buffer, "PNG");
    return bytes;
}

// Backdates a file so that the cache sees it as old. A failed QVERIFY here returns only from this
// helper: the test is marked as failed, but its caller runs on.
void setAge(const QString &path, const QDateTime &when)
{
    QFile f(path);
    // Setting a file time needs an open file. ReadWrite keeps the contents, where WriteOnly alone
    // would empty the picture.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// QTest runs the private slots one after another; a slot ending in _data fills the table of rows
// for the slot of the same name, which then runs once per row. The tests build their own services,
// so none depends on what an earlier one left behind.
class TestScreenFramework : public QObject
{
    Q_OBJECT

private slots:
    // --- Navigator ---

    void nestedPushesResolveInOrderWithTheirResults()
    {
        // Two screens are opened on top of each other and closed in reverse, with a check at each
        // step that only the topmost caller gets a result.
        Navigator nav(nullptr);
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        QSignalSpy popped(&nav, &Navigator::popRequested);

        Pending<QVariant> outer(
            nav.push(QStringLiteral("JoinServerScreen"), {{QStringLiteral("required"), true}}));
        QCOMPARE(nav.depth(), 1);
        // The signal carries the request's id, the screen's name and its properties, in that
        // order; the id at index 0 is what discard takes in a later test.
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.at(0).at(1).toString(), QStringLiteral("JoinServerScreen"));
        QCOMPARE(pushed.at(0).at(2).toMap().value(QStringLiteral("required")).toBool(), true);

        Pending<QVariant> inner(nav.push(QStringLiteral("WebViewScreen")));
        QCOMPARE(nav.screens(),
                 QStringList({QStringLiteral("JoinServerScreen"), QStringLiteral("WebViewScreen")}));
        // Both pushes are still waiting: a push ends when its own screen closes, not when it has
        // been shown.
        QVERIFY(!outer.out.finished);
        QVERIFY(!inner.out.finished);

        // The pop takes the screen off the stack, but its caller resumes on a later turn of the
        // event loop. QTRY_VERIFY spins the loop until then; a plain QVERIFY would be too early.
        nav.pop(QStringLiteral("inner result"));
        QTRY_VERIFY(inner.out.finished);
        QCOMPARE(inner.out.value->toString(), QStringLiteral("inner result"));
        QVERIFY(!outer.out.finished);
        QCOMPARE(nav.top(), QStringLiteral("JoinServerScreen"));
        QCOMPARE(popped.size(), 1);

        // The result travels as a QVariant, so a number reaches the outer caller just as the
        // string reached the inner one.
        nav.pop(42);
        QTRY_VERIFY(outer.out.finished);
        QCOMPARE(outer.out.value->toInt(), 42);
        QCOMPARE(nav.depth(), 0);

        // Nothing open: nothing happens but a diagnostic line.
        TestSupport::LogCapture log;
        // Two screens were closed above, so the count of pop signals has to stay at 2 after this
        // third call.
        nav.pop();
        QCOMPARE(popped.size(), 2);
        QVERIFY(log.contains(QStringLiteral("[Navigator] pop with no screen open")));
    }

    // A caller whose screen closes without a result receives an invalid QVariant, whether the
    // screen was popped alone or swept away by popAll.
    void closingWithoutResultAndPopAll()
    {
        Navigator nav(nullptr);
        Pending<QVariant> a(nav.push(QStringLiteral("A")));
        Pending<QVariant> b(nav.push(QStringLiteral("B")));
        Pending<QVariant> c(nav.push(QStringLiteral("C")));
        nav.pop();
        QTRY_VERIFY(c.out.finished);
        QVERIFY(!c.out.value->isValid());
        nav.popAll();
        // popAll ends both remaining pushes, the covered one as well as the one on top.
        QTRY_VERIFY(a.out.finished && b.out.finished);
        QVERIFY(!a.out.value->isValid() && !b.out.value->isValid());
        QCOMPARE(nav.depth(), 0);
    }

    // A screen that never appears must still end its push, or the awaiting caller would hang for
    // good. Two ways are covered: a name that is refused, and a screen the host gives back through
    // discard.
    void screensThatCannotBeShownDoNotLeaveCallersWaiting()
    {
        TestSupport::LogCapture log;
        Navigator nav(nullptr);
        // Not a type name: refused at once.
        Pending<QVariant> bad(nav.push(QStringLiteral("Foo {} Item")));
        QTRY_VERIFY(bad.out.finished);
        QCOMPARE(nav.depth(), 0);

        // The host could not create it.
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        // The spy was created after the refused push, so index 0 in it is Lower and index 1 is
        // Missing.
        Pending<QVariant> lower(nav.push(QStringLiteral("Lower")));
        Pending<QVariant> missing(nav.push(QStringLiteral("Missing")));
        // The host reports by id, the first argument of pushRequested, which removes exactly that
        // request and leaves Lower below it waiting.
        nav.discard(pushed.at(1).at(0).toInt());
        QTRY_VERIFY(missing.out.finished);
        QVERIFY(!lower.out.finished);
        QCOMPARE(nav.screens(), QStringList{QStringLiteral("Lower")});
        QVERIFY(log.contains(QStringLiteral("[Navigator] could not show Missing")));
        // Lower is on top again after the discard, so this result has to reach its caller and not
        // the discarded one.
        nav.pop(1);
        QTRY_VERIFY(lower.out.finished);
        QCOMPARE(lower.out.value->toInt(), 1);
    }

    // Destroying the navigator has to finish the pushes still pending. One that already has a
    // result keeps it, and one still open ends with an invalid QVariant.
    void navigatorGoneEndsEveryPush()
    {
        // Held by pointer so that it can be destroyed in the middle of the test while the pending
        // pushes live on.
        auto nav = std::make_unique<Navigator>(nullptr);
        Pending<QVariant> lower(nav->push(QStringLiteral("Lower")));
        Pending<QVariant> upper(nav->push(QStringLiteral("Upper")));
        nav->open(QStringLiteral("Opened")); // nobody waits for this one
        nav->pop();                          // Opened closed: its push resumes on the next turn
        // The stack was Lower, Upper, Opened; the pop before took Opened, so the 7 belongs to
        // Upper.
        nav->pop(7);                         // and so does Upper's
        nav.reset();                         // before that turn comes
        // Plain QVERIFY on purpose: no event loop turn runs after reset, so the destructor itself
        // must have resumed the callers.
        QVERIFY(upper.out.finished);
        QCOMPARE(upper.out.value->toInt(), 7);
        QVERIFY(lower.out.finished);
        QVERIFY(!lower.out.value->isValid());
    }

    // setInstance swaps the navigator that instance() returns, which lets other code be tested
    // against a local one.
    void replacementInstance()
    {
        Navigator fake(nullptr);
        Navigator::setInstance(&fake);
        QCOMPARE(Navigator::instance(), &fake);
        // One picture with an initial index of 3 still opens the viewer; show does not refuse an
        // index beyond the list.
        FullscreenImageViewer::show(&fake, {QStringLiteral("https://img.example/a.png")}, 3);
        QCOMPARE(fake.top(), QStringLiteral("FullscreenImageViewer"));
        // Nothing to show: no screen.
        FullscreenImageViewer::show(&fake, {}, 0);
        QCOMPARE(fake.depth(), 1);
        fake.popAll();
        // Must come before fake goes out of scope, or instance() would keep pointing at a
        // destroyed object.
        Navigator::setInstance(nullptr);
        QVERIFY(Navigator::instance() != &fake);
    }

    // --- Dialogs ---

    void confirmAnswers_data()
    {
        // When dismiss is true the answer column is not used, so that row leaves it as an invalid
        // QVariant.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirming button") << QVariant(true) << false << true;
        QTest::newRow("cancel button") << QVariant(false) << false << false;
        QTest::newRow("dismissed") << QVariant() << true << false;
        // QVariant("true").toBool() gives true, so this row fails if confirm merely converts the
        // answer. Only a real bool true counts as consent.
        QTest::newRow("not a yes") << QVariant(QStringLiteral("true")) << false << false;
    }

    // Asks one question per row, answers or dismisses it by its id, and checks both the caller's
    // result and that no dialog is left on view.
    void confirmAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, dismiss);
        QFETCH(bool, expected);
        Dialogs dialogs(nullptr);
        Pending<bool> p(dialogs.confirm(QStringLiteral("ログアウト"), QStringLiteral("ログアウトしますか？"),
                                        QStringLiteral("ログアウト")));
        QCOMPARE(dialogs.kind(), int(Dialogs::Confirm));
        QCOMPARE(dialogs.title(), QStringLiteral("ログアウト"));
        // No cancel label was passed to confirm, so this is the default one.
        QCOMPARE(dialogs.cancelLabel(), QStringLiteral("キャンセル"));
        if (dismiss)
            dialogs.dismiss(dialogs.requestId());
        else
            dialogs.answer(dialogs.requestId(), answer);
        QTRY_VERIFY(p.out.finished);
        QCOMPARE(*p.out.value, expected);
        QCOMPARE(dialogs.kind(), int(Dialogs::None));
    }

    // The dialog service goes with questions open: each asker ends, as dismissed, or with the
    // answer it was given but had not yet received.
    void dialogsGoneEndEveryQuestion()
    {
        auto dialogs = std::make_unique<Dialogs>(nullptr);
        // Three states at the moment of destruction: answered but not yet resumed, on view, and
        // waiting behind the one on view.
        Pending<bool> answered(dialogs->confirm(QStringLiteral("1"), {}, QStringLiteral("OK")));
        dialogs->answer(dialogs->requestId(), true); // handed over on the next turn
        Pending<bool> open(dialogs->confirm(QStringLiteral("2"), {}, QStringLiteral("OK")));
        Pending<QVariant> queued(dialogs->show(QStringLiteral("SomeDialog"), {}));
        dialogs.reset(); // before that turn comes
        // No event loop turn has run since the answer, so these plain checks hold only if the
        // destructor resumed the callers.
        QVERIFY(answered.out.finished);
        QCOMPARE(*answered.out.value, true);
        QVERIFY(open.out.finished);
        // What a dismissal looks like depends on the question: false for confirm, an invalid
        // QVariant for show.
        QCOMPARE(*open.out.value, false);
        QVERIFY(queued.out.finished);
        QVERIFY(!queued.out.value->isValid());
    }

    // One service answers five questions in turn. Each block waits for its question to finish
    // before the next is asked, so requestId() always names the question just put.
    void chooseAndPromptAnswers()
    {
        Dialogs dialogs(nullptr);
        {
            Pending<std::optional<int>> p(
                dialogs.choose(QStringLiteral("ロール変更"),
                               {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
            QCOMPARE(dialogs.options().size(), 3);
            // The answer is the zero-based position in the options, so 2 picks "c".
            dialogs.answer(dialogs.requestId(), 2);
            QTRY_VERIFY(p.out.finished);
            QCOMPARE(p.out.value->value_or(-1), 2);
        }
        {
            Pending<std::optional<int>> p(dialogs.choose(QStringLiteral("t"), {QStringLiteral("a")}));
            dialogs.dismiss(dialogs.requestId());
            QTRY_VERIFY(p.out.finished);
            QVERIFY(!p.out.value->has_value());
        }
        {
            Pending<std::optional<int>> p(dialogs.choose(QStringLiteral("t"), {QStringLiteral("a")}));
            // With a single option only index 0 is valid. An index outside the list ends the
            // question like a dismissal, so callers can use the number they get without checking
            // it again.
            dialogs.answer(dialogs.requestId(), 5); // outside the options
            QTRY_VERIFY(p.out.finished);
            QVERIFY(!p.out.value->has_value());
        }
        {
            Pending<std::optional<QString>> p(dialogs.prompt(QStringLiteral("招待コードで参加"),
                                                             QStringLiteral("招待コード"), {},
                                                             QStringLiteral("参加")));
            QCOMPARE(dialogs.kind(), int(Dialogs::Prompt));
            QCOMPARE(dialogs.label(), QStringLiteral("招待コード"));
            // Surrounding blanks and the line break are trimmed, as a pasted invitation code may
            // carry them: "  AB12 \n" arrives as "AB12".
            dialogs.answer(dialogs.requestId(), QStringLiteral("  AB12 \n"));
            QTRY_VERIFY(p.out.finished);
            QCOMPARE(p.out.value->value_or(QStringLiteral("none")), QStringLiteral("AB12"));
        }
        {
            Pending<std::optional<QString>> p(dialogs.prompt(QStringLiteral("t"), QStringLiteral("l")));
            // This QVariant is null but still valid, so isValid() alone would not tell a cancel
            // from an entered text.
            dialogs.answer(dialogs.requestId(), QVariant::fromValue(nullptr)); // cancel button
            QTRY_VERIFY(p.out.finished);
            QVERIFY(!p.out.value->has_value());
        }
    }

    // Questions are shown one at a time in the order asked. Answers carry the id of the question
    // they are meant for, so one that comes late cannot close the question that has since taken
    // its place.
    void requestsWaitTheirTurnAndStaleAnswersAreIgnored()
    {
        Dialogs dialogs(nullptr);
        QSignalSpy changed(&dialogs, &Dialogs::changed);
        Pending<bool> first(dialogs.confirm(QStringLiteral("1"), {}, QStringLiteral("OK")));
        const int firstId = dialogs.requestId();
        Pending<bool> second(dialogs.confirm(QStringLiteral("2"), {}, QStringLiteral("OK")));
        QCOMPARE(dialogs.title(), QStringLiteral("1"));
        QCOMPARE(dialogs.pending(), 2);
        // The second question only joined the queue; what is on view did not change, so there is
        // no second signal.
        QCOMPARE(changed.size(), 1);

        // Were this accepted for the question on view, or kept for later, the checks on the second
        // question below would fail.
        dialogs.answer(firstId + 1, true); // not on view
        dialogs.answer(firstId, true);
        QTRY_VERIFY(first.out.finished);
        QVERIFY(*first.out.value);
        QVERIFY(!second.out.finished);
        QCOMPARE(dialogs.title(), QStringLiteral("2"));
        dialogs.dismiss(firstId); // late dismissal of the first: ignored
        QVERIFY(!second.out.finished);
        // An answer resumes its caller on a later turn. Without this turn the check before it
        // could pass just because a wrongly accepted dismissal had not been delivered yet.
        QCoreApplication::processEvents();
        QVERIFY(!second.out.finished);
        // Takes no id: it answers whichever question is on view, here the second.
        dialogs.answerCurrent(false);
        QTRY_VERIFY(second.out.finished);
        QVERIFY(!*second.out.value);
    }

    // --- Markdown ---

    void markdownQuotesAndStyles()
    {
        // The HTML is judged by what a QTextDocument makes of it, since tags that look right may
        // still be parsed into other margins or frames.
        MarkdownView::Style style;
        style.fontFamily = QStringLiteral("Zen Maru Gothic");
        style.fontPixelSize = 14;
        style.textColor = QColor(QStringLiteral("#112233"));
        style.linkColor = QColor(QStringLiteral("#aa0000"));
        const QString html = MarkdownView::toHtml(
            QStringLiteral("# 見出し\n\n本文 **太字**\n\n> 引用\n\n[リンク](https://example.com/a)\n"),
            style);
        QTextDocument doc;
        doc.setHtml(html);
        bool sawQuote = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // The view puts invisible joiners into Japanese phrases, so the raw block text would
            // not equal the plain word.
            if (JapanesePhrases::withoutJoiners(b.text()) == QStringLiteral("引用")) {
                sawQuote = true;
                // The indent must come from the margin alone; an indent level or a quote level on
                // the block could add to the 16 pixels.
                QCOMPARE(b.blockFormat().leftMargin(), 16.0);
                QCOMPARE(b.blockFormat().indent(), 0);
                QVERIFY(!b.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel));
                // No background and no border: an indent alone.
                QVERIFY(!b.blockFormat().hasProperty(QTextFormat::BackgroundBrush));
                // The root frame has no parent, so a null parent shows that the quote was not
                // wrapped in a table or another frame.
                QVERIFY(!QTextCursor(b).currentFrame()->parentFrame());
            }
        }
        // Without this the test would pass when no block matched and the checks in the loop never
        // ran.
        QVERIFY(sawQuote);
        QVERIFY(html.contains(QStringLiteral("#aa0000")));
        QVERIFY(html.contains(QStringLiteral("#112233")));
        QVERIFY(html.contains(QStringLiteral("https://example.com/a")));
        // Raw HTML in the text is shown as text, never interpreted.
        const QString raw =
            MarkdownView::toHtml(QStringLiteral("<img src=\"https://x.example/t.png\">"), style);
        QVERIFY(!raw.contains(QStringLiteral("<img")));
    }

    // What the richest announcements hold, laid out as the view lays it out.
    void markdownLayout()
    {
        // Body 14 and title 16 leave 14 and 15 as the sizes a heading may have.
        MarkdownView::Style style;
        style.fontFamily = QStringLiteral("Zen Maru Gothic");
        style.fontPixelSize = 14;
        style.titlePixelSize = 16;
        style.ruleColor = QColor(QStringLiteral("#445566"));
        style.codeBackground = QColor(QStringLiteral("#eeeeee"));
        const QString html = MarkdownView::toHtml(
            QStringLiteral("段落一\n\n段落二\n\n## 見出し\n\n# 大見出し\n\n- 一\n- 二\n  - 三\n\n"
                           "| 商品 | 価格 |\n|---|---|\n| 羽根 | 300 |\n\n`/rtp` で移動\n"),
            style);
        QTextDocument doc;
        doc.setHtml(html);
        // Block positions depend on where lines wrap, so the width is fixed before rectangles are
        // read.
        doc.setTextWidth(400);
        // A later block with the same text replaces the earlier one, so the sample gives each
        // block looked up below a text of its own. The blocks are handles into doc and are valid
        // only while it lives.
        QHash<QString, QTextBlock> blocks;
        // Keyed by the text as shown: the view joins Japanese phrases with word joiners.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            blocks.insert(JapanesePhrases::withoutJoiners(b.text()), b);
        const auto rect = [&](const QString &text) {
            return doc.documentLayout()->blockBoundingRect(blocks.value(text));
        };
        // Looks at the first fragment only. That is enough for blocks in a single style, and for
        // the code line, where the code comes first and plain text follows in the same block.
        const auto fragmentFormat = [&](const QString &text) {
            const QTextBlock b = blocks.value(text);
            return b.begin().fragment().charFormat();
        };

        // Paragraphs stand apart.
        QVERIFY2(rect(QStringLiteral("段落二")).top() - rect(QStringLiteral("段落一")).bottom() >= 8,
                 qPrintable(html));
        // Headings are bold, at least body size, and smaller than the title around the text.
        for (const QString &h : {QStringLiteral("見出し"), QStringLiteral("大見出し")}) {
            const QFont f = fragmentFormat(h).font();
            QVERIFY2(f.pixelSize() >= 14 && f.pixelSize() < 16, qPrintable(h));
            QCOMPARE(f.weight(), QFont::Bold);
        }
        // Lists indent, nested ones further; items sit closer than paragraphs.
        QVERIFY(blocks.value(QStringLiteral("一")).textList());
        // The indent counts nesting: 1 for the outer list, 2 for the list inside its second item.
        QCOMPARE(blocks.value(QStringLiteral("一")).textList()->format().indent(), 1);
        QCOMPARE(blocks.value(QStringLiteral("三")).textList()->format().indent(), 2);
        const qreal itemGap = rect(QStringLiteral("二")).top() - rect(QStringLiteral("一")).bottom();
        QVERIFY(itemGap < rect(QStringLiteral("段落二")).top() - rect(QStringLiteral("段落一")).bottom());
        // One thin rule in the rule colour, padded cells, a bold header row.
        QTextTable *table = nullptr;
        // Tables are child frames of the root frame. The sample has a single table, so keeping the
        // last match is enough.
        for (QTextFrame *f : doc.rootFrame()->childFrames())
            if (auto *t = qobject_cast<QTextTable *>(f))
                table = t;
        QVERIFY(table);
        const QTextTableFormat tf = table->format();
        // Width 1, no spacing and collapsed borders belong together: without the collapse,
        // neighbouring cells would each draw their own line and the rule would look double.
        QCOMPARE(tf.border(), 1.0);
        QCOMPARE(tf.cellSpacing(), 0.0);
        QVERIFY(tf.borderCollapse());
        QVERIFY(tf.cellPadding() >= 4);
        QCOMPARE(tf.borderBrush().color(), QColor(QStringLiteral("#445566")));
        QCOMPARE(fragmentFormat(QStringLiteral("商品")).fontWeight(), int(QFont::Bold));
        QVERIFY(fragmentFormat(QStringLiteral("羽根")).fontWeight() < int(QFont::Bold));
        // Code in the monospace face, on its background.
        const QTextCharFormat code = fragmentFormat(QStringLiteral("/rtp で移動"));
        // The fixed font differs between systems, so it is asked for here instead of being named.
        const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        QCOMPARE(code.fontFamilies().toStringList().value(0), mono);
        QCOMPARE(code.background().color(), QColor(QStringLiteral("#eeeeee")));
    }

    // Covers a title above the body size, one equal to it, none at all (0) and a much larger one.
    void markdownHeadingSizes_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("title");
        QTest::newRow("announcement dialog") << 14 << 16;
        QTest::newRow("title as large as the body") << 14 << 14;
        QTest::newRow("no title") << 14 << 0;
        QTest::newRow("large title") << 14 << 28;
    }

    // Heading sizes may never fall below the body size, may not grow from one level to the next
    // deeper one, and stay under the title where there is room for that.
    void markdownHeadingSizes()
    {
        QFETCH(int, body);
        QFETCH(int, title);
        MarkdownView::Style style;
        style.fontPixelSize = body;
        style.titlePixelSize = title;
        // Starts at the largest int so that level 1, which has no level before it, passes the
        // comparison.
        int previous = std::numeric_limits<int>::max();
        for (int level = 1; level <= 6; ++level) {
            const int px = MarkdownView::headingPixelSize(level, style);
            QVERIFY(px >= body);
            QVERIFY(px <= previous);
            // With body 14 and title 14 no size is both at least 14 and below 14, so the upper
            // bound applies only when the title is larger than the body.
            if (title > body)
                QVERIFY(px < title);
            previous = px;
        }
    }

    // An empty "opened" means that the launcher must not be called at all.
    void markdownLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.com/page?q=1")
                               << QStringLiteral("https://example.com/page?q=1");
        QTest::newRow("http") << QStringLiteral("http://example.com/")
                              << QStringLiteral("http://example.com/");
        QTest::newRow("no target") << QString() << QString();
        QTest::newRow("blank target") << QStringLiteral("  ") << QString();
    }

    // Puts a recording launcher in the platform registry, so that openLink hands its address to
    // the test and no browser starts.
    void markdownLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        MarkdownView view;
        view.setData(QStringLiteral("[a](%1)").arg(link));
        view.openLink(link);
        // Put back before the checks: a failing QCOMPARE returns from the function at once and
        // would leave the global pointer on the destroyed registry.
        Platform::setRegistry(nullptr);
        if (opened.isEmpty()) {
            QVERIFY(launcher.opened.isEmpty());
        } else {
            QCOMPARE(launcher.opened.size(), 1);
            QCOMPARE(launcher.opened.first().toString(), opened);
        }
    }

    // The keyboard's link is drawn on the focus colour wherever it stands: in a heading, in bold
    // text, in a Japanese phrase, in a table cell; the other links and the text stay as they were.
    void markdownFocusedLinkIsMarked()
    {
        // A colour that appears nowhere else in the sample, so finding it in the HTML means that a
        // link is marked.
        const QColor focus(QStringLiteral("#ffd700"));
        MarkdownView view;
        view.setFontPixelSize(14);
        view.setTitlePixelSize(16);
        view.setCodeBackground(QColor(QStringLiteral("#eeeeee")));
        view.setFocusColor(focus);
        view.setData(QStringLiteral(
            "## [お知らせの一覧](https://example.com/news)\n\n"
            "詳しくは**[こちらのページ](https://example.com/more)**をご覧ください。\n\n"
            "| 項目 | 案内 |\n|---|---|\n| 参加 | [参加方法を見る](https://example.com/join) |\n\n"
            "`/rtp` のあとで [もう一度](https://example.com/more)\n"));
        const QStringList targets{QStringLiteral("https://example.com/news"),
                                  QStringLiteral("https://example.com/more"),
                                  QStringLiteral("https://example.com/join")};
        // The text holds four links but three targets, since /more appears twice. The view counts
        // targets, and its focus index follows their first appearance, the order of this list.
        QCOMPARE(view.linkCount(), int(targets.size()));
        const QString plain = view.html();
        QVERIFY(!plain.contains(focus.name()));

        // Text by link target, and whether every piece of it is on the focus colour.
        const auto marked = [&](const QString &html) {
            QTextDocument doc;
            doc.setHtml(html);
            QHash<QString, QString> text;
            QHash<QString, bool> onFocus;
            QString unlinked;
            bool unlinkedOnFocus = false;
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat cf = it.fragment().charFormat();
                    // The brush style is checked as well, because a format without a background
                    // still reports a colour.
                    const bool filled =
                        cf.background().style() != Qt::NoBrush && cf.background().color() == focus;
                    if (!cf.isAnchor()) {
                        // Text outside links is gathered separately, to catch a mark that spills
                        // over onto its surroundings.
                        unlinked += it.fragment().text();
                        unlinkedOnFocus = unlinkedOnFocus || filled;
                        continue;
                    }
                    const QString href = cf.anchorHref();
                    // Appending joins the pieces when a link is split into several fragments, and
                    // also joins separate links to one target: /more yields "こちらのページもう一度".
                    text[href] += JapanesePhrases::withoutJoiners(it.fragment().text());
                    // Starts from true and is combined with each piece, so a single unmarked
                    // fragment turns the whole target false.
                    onFocus[href] = onFocus.value(href, true) && filled;
                }
            }
            return std::make_tuple(text, onFocus, JapanesePhrases::withoutJoiners(unlinked), unlinkedOnFocus);
        };
        const auto [plainText, plainFocus, plainUnlinked, plainUnlinkedFocus] = marked(plain);
        QCOMPARE(plainText.value(targets[0]), QStringLiteral("お知らせの一覧"));
        QCOMPARE(plainText.value(targets[1]), QStringLiteral("こちらのページもう一度"));
        QCOMPARE(plainText.value(targets[2]), QStringLiteral("参加方法を見る"));
        QVERIFY(!plainUnlinkedFocus);

        // Moves the focus over each target in turn. The words must stay the same while the mark
        // alone moves; index 1 has to mark both links to /more.
        for (int i = 0; i < targets.size(); ++i) {
            view.setFocusedLink(i);
            QCOMPARE(view.focusedLink(), i);
            const auto [text, onFocus, unlinked, unlinkedFocus] = marked(view.html());
            QCOMPARE(text, plainText);
            QCOMPARE(unlinked, plainUnlinked);
            QVERIFY(!unlinkedFocus);
            for (const QString &target : targets)
                QVERIFY2(onFocus.value(target) == (target == targets[i]),
                         qPrintable(QStringLiteral("%1 with %2 focused").arg(target, targets[i])));
        }
        // -1 means no focus, and the HTML must return to exactly what it was before the first link
        // was focused.
        view.setFocusedLink(-1);
        QCOMPARE(view.html(), plain);
    }

    // --- Picture viewer ---

    void viewerStartsOnTheGivenPicture_data()
    {
        // With three pictures the valid range is 0 to 2, so 7 is brought down to 2 and -1 up to 0.
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("start");
        QTest::newRow("third") << 2 << 2;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("past the end") << 7 << 2;
        QTest::newRow("negative") << -1 << 0;
    }

    void viewerStartsOnTheGivenPicture()
    {
        QFETCH(int, initial);
        QFETCH(int, start);
        FullscreenImageViewer viewer;
        viewer.setImageUrls({QStringLiteral("https://img.example/1.png"),
                             QStringLiteral("https://img.example/2.png"),
                             QStringLiteral("https://img.example/3.png")});
        viewer.setInitialIndex(initial);
        QCOMPARE(viewer.startIndex(), start);
        QCOMPARE(viewer.sources().size(), 3);
        // Pictures are not handed over by web address: they go through the image provider
        // "cached", with the name of the cache as the first part of the path.
        QVERIFY(viewer.sources().at(0).toUrl().toString().startsWith(
            QStringLiteral("image://cached/zlr_images/")));
    }

    // --- Picture cache ---

    void cacheKeepsTheNewestWithinCountAndAge()
    {
        QTemporaryDir dir;
        ImageCache cache(nullptr);
        cache.setRootDir(dir.path());
        // At most 3 pictures, none older than 30 days.
        cache.configure({QStringLiteral("heads"), 3, 30});
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A fixed clock keeps the ages exact however long the test runs.
        cache.setClock([now] { return now; });
        // The files are written here and not by a download, so the folder has to be made first.
        QDir().mkpath(dir.path() + QStringLiteral("/heads"));
        const QByteArray picture = png(4, 4);
        // Six pictures, 1, 2, 3, 4, 40 and 50 days old.
        const QList<int> ages = {1, 2, 3, 4, 40, 50};
        QStringList paths;
        for (int i = 0; i < ages.size(); ++i) {
            const QString p = cache.filePath(QStringLiteral("heads"),
                                             QUrl(QStringLiteral("https://img.example/%1.png").arg(i)));
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture);
            // Closed before the age is set: a write flushed later would bring the modification
            // time back to the present.
            f.close();
            setAge(p, now.addDays(-ages[i]));
            paths << p;
        }
        QCOMPARE(cache.count(QStringLiteral("heads")), 6);
        cache.evict(QStringLiteral("heads"));
        // The age limit rules out the pictures of 40 and 50 days; of the four left, the count
        // limit drops the one 4 days old.
        QCOMPARE(cache.count(QStringLiteral("heads")), 3);
        QVERIFY(QFile::exists(paths[0]) && QFile::exists(paths[1]) && QFile::exists(paths[2]));

        // Four weeks and a half later only the picture under thirty days old is kept.
        cache.setClock([now] { return now.addDays(28).addSecs(12 * 3600); });
        // The three survivors are now 29.5, 30.5 and 31.5 days old, so the limit of 30 days keeps
        // the first alone.
        cache.evict(QStringLiteral("heads"));
        QCOMPARE(cache.count(QStringLiteral("heads")), 1);
        QVERIFY(QFile::exists(paths[0]));

        // A cache limited in bytes keeps the newest that fit; once one does not, the older go
        // too, even a small one that would.
        const QByteArray big = png(64, 64);
        const QByteArray small = png(2, 2);
        QVERIFY(small.size() < big.size());
        cache.setClock([now] { return now; });
        // Room for two and a half big pictures: two fit, a third would bring the total to 3. The
        // limits of 10 files and 30 days are out of reach for four files of 1 to 4 days, so the
        // bytes alone decide.
        cache.configure({QStringLiteral("album"), 10, 30, big.size() * 2 + big.size() / 2});
        QDir().mkpath(dir.path() + QStringLiteral("/album"));
        QStringList album;
        for (int i = 0; i < 4; ++i) {
            const QString p = cache.filePath(QStringLiteral("album"),
                                             QUrl(QStringLiteral("https://img.example/a%1.png").arg(i)));
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The small picture is the oldest, so it comes last when the cache counts from the
            // newest down.
            f.write(i == 3 ? small : big);
            f.close();
            setAge(p, now.addDays(-(i + 1)));
            album << p;
        }
        cache.evict(QStringLiteral("album"));
        QCOMPARE(cache.count(QStringLiteral("album")), 2);
        QVERIFY(QFile::exists(album[0]) && QFile::exists(album[1]));
    }

    // A picture is fetched once and then served from disk. A file that cannot be decoded is
    // replaced by a new download, and a failed download leaves no file behind.
    void cacheDownloadsOnceAndReplacesBrokenFiles()
    {
        QTemporaryDir dir;
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QByteArray picture = png(8, 6);
        // /text answers with status 200, so that failure has to be found in the body and not in
        // the status.
        server.setHandler([&](const ScriptedRequest &r) {
            if (r.target == "/text")
                return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 200, "not a picture", "text/plain"};
            if (r.target == "/missing")
                return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 404, "", "text/plain"};
            if (r.target == "/huge") // a picture's signature, then more than any picture may be
                return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 200,
                                      picture + QByteArray(ImageCache::maxBytes + 1024, 'x'), "image/png"};
            // Other paths, /a.png among them, get the real picture.
            return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 200, picture, "image/png"};
        });
        ImageCache cache(nullptr);
        cache.setRootDir(dir.path());
        const QString name = QString::fromLatin1(ImageCache::defaultCache);
        const QUrl url(server.baseUrl() + QStringLiteral("/a.png"));

        auto first = runTask(cache.load(name, url));
        QVERIFY(first.finished && !first.error);
        QCOMPARE(first.value->size(), QSize(8, 6));
        auto again = runTask(cache.load(name, url));
        QCOMPARE(again.value->size(), QSize(8, 6));
        // Still one request after two loads, so the second came from the stored file.
        QCOMPARE(server.requests().size(), 1);

        // A damaged file is dropped and fetched again.
        QFile f(cache.filePath(name, url));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Starts like a PNG but cannot be decoded, so looking at the first bytes is not enough to
        // accept the file.
        f.write("\x89PNG garbage");
        f.close();
        TestSupport::LogCapture log;
        auto repaired = runTask(cache.load(name, url));
        QVERIFY(!repaired.error);
        QCOMPARE(repaired.value->size(), QSize(8, 6));
        // The repair costs exactly one more request.
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(log.contains(QStringLiteral("[ImageCache] dropped an unreadable file in zlr_images")));

        // Failures: an error the screen can show, nothing stored.
        for (const QString &path :
             {QStringLiteral("/text"), QStringLiteral("/missing"), QStringLiteral("/huge")}) {
            const QUrl bad(server.baseUrl() + path);
            auto failed = runTask(cache.load(name, bad));
            QVERIFY(failed.finished);
            QVERIFY(failed.error);
            // A stored failure would be found on the next load and stand in the way of a new
            // attempt.
            QVERIFY(!QFile::exists(cache.filePath(name, bad)));
        }
        QVERIFY(log.contains(QStringLiteral("[ImageCache] picture too large")));
        // load takes web addresses only, so a local file is refused even if it exists.
        auto notWeb = runTask(cache.load(name, QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(notWeb.error);
        // The address is a good one; the load fails because no cache of that name is configured.
        // Used as a folder, the name would lead out of the root.
        auto unknown = runTask(cache.load(QStringLiteral("../elsewhere"), url));
        QVERIFY(unknown.error);
    }

    // Asked for the size it is shown at, a large photo is decoded no larger than needed to cover
    // it, from the network and from the stored file alike; the file keeps the full picture.
    void cacheDecodesAtTheShownSize_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("cover");
        QTest::addColumn<QSize>("decoded");
        // To cover 160 x 160 the shorter side becomes 160: 1500 shrinks to 160, and 2000 * 160 /
        // 1500 = 213.3 gives 213.
        QTest::newRow("jpeg landscape")
            << QByteArray("JPEG") << QSize(2000, 1500) << QSize(160, 160) << QSize(213, 160);
        // Here the width is the shorter side: 900 becomes 320, and 1600 * 320 / 900 = 568.9 is cut
        // to 568, not rounded up.
        QTest::newRow("png portrait")
            << QByteArray("PNG") << QSize(900, 1600) << QSize(320, 320) << QSize(320, 568);
        // Pictures are only ever scaled down; one that is too small to cover the area keeps its
        // size.
        QTest::newRow("smaller than asked")
            << QByteArray("PNG") << QSize(100, 80) << QSize(160, 160) << QSize(100, 80);
        // A default QSize is invalid and stands for no wish, so the picture is decoded in full.
        QTest::newRow("no size asked")
            << QByteArray("JPEG") << QSize(1200, 900) << QSize() << QSize(1200, 900);
    }
    void cacheDecodesAtTheShownSize()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, full);
        QFETCH(QSize, cover);
        QFETCH(QSize, decoded);
        QImage image(full, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, format.constData()));
        QTemporaryDir dir;
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([&](const ScriptedRequest &) {
            // The PNG rows are declared as JPEG too, so they pass only if decoding does not rely
            // on the declared type.
            return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 200, bytes, "image/jpeg"};
        });
        ImageCache cache(nullptr);
        cache.setRootDir(dir.path());
        const QString name = QString::fromLatin1(ImageCache::postImages);
        const QUrl url(server.baseUrl() + QStringLiteral("/photo"));
        auto fetched = runTask(cache.load(name, url, cover));
        QVERIFY(fetched.finished && !fetched.error);
        QCOMPARE(fetched.value->size(), decoded);
        // The same address and size again, now read from the stored file: the decoded size must
        // match that of the first load, with no second request.
        auto stored = runTask(cache.load(name, url, cover));
        QCOMPARE(stored.value->size(), decoded);
        QCOMPARE(server.requests().size(), 1);
        // decodeFile is given no size and so shows what is on disk. Storing the reduced picture
        // would spoil a later load that asks for a larger one.
        QCOMPARE(ImageCache::decodeFile(cache.filePath(name, url)).size(), full);
    }

    void cacheSourcesForViews()
    {
        // url() is static: it only builds the source for a view, without a cache object or a
        // download.
        const QUrl source = ImageCache::url(QStringLiteral("https://mc-heads.example/avatar/abc/64"),
                                            QString::fromLatin1(ImageCache::playerHeads));
        QVERIFY(source.toString().startsWith(QStringLiteral("image://cached/zlr_player_heads/")));
        // Local files pass through untouched.
        QCOMPARE(ImageCache::url(QStringLiteral("file:///tmp/a.png")),
                 QUrl(QStringLiteral("file:///tmp/a.png")));
        ImageCache cache(nullptr);
        // No configure call was made, so these are the limits a new cache starts with.
        QCOMPARE(cache.config(QString::fromLatin1(ImageCache::playerHeads)).maxCount, 500);
        QCOMPARE(cache.config(QString::fromLatin1(ImageCache::playerHeads)).maxAgeDays, 30);
        // The album's pictures: many, and seldom looked at again after a week.
        QCOMPARE(cache.config(QString::fromLatin1(ImageCache::postImages)).maxCount, 1000);
        QCOMPARE(cache.config(QString::fromLatin1(ImageCache::postImages)).maxAgeDays, 7);
        // 512 MiB, that is 536870912 bytes.
        QCOMPARE(cache.config(QString::fromLatin1(ImageCache::postImages)).maxTotalBytes,
                 qint64(512) * 1024 * 1024);
    }
};

// Creates the application object that fonts, images and the event loop behind QTRY_VERIFY need.
// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code that way.
QTEST_MAIN(TestScreenFramework)
#include "tst_screen_framework.moc"
