// Japanese line breaking by phrase: the phrase model's reader, the phrases it finds in the
// app's own texts, the joiners that hold phrases together, and where lines really end when Qt
// lays the text out in the app's font.
#include "theme/Fonts.h"
#include "utils/AppPaths.h"
#include "utils/JapanesePhrases.h"
#include "utils/JsonReader.h"
#include "utils/PhraseModel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

using JapanesePhrases::joined;
using JapanesePhrases::withoutJoiners;

namespace {

const QChar joiner(JapanesePhrases::joiner);

// The model counts in code points, so 👍 is one element here but two units in a QString. Offsets
// from boundaries() must not be used as QString positions when a text holds such characters.
QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> out;
    for (uint c : text.toUcs4())
        out << char32_t(c);
    return out;
}

// The model's phrases, written as "a|b|c".
QString phrases(const QString &text)
{
    const QList<char32_t> points = codePoints(text);
    // Assumes the built-in model was loaded: the pointer is used unchecked, and
    // builtInModelIsThere is the test that reports a missing one.
    const QList<qsizetype> starts = JapanesePhrases::builtInModel()->boundaries(points);
    QString out;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (starts.contains(i))
            out += QLatin1Char('|');
        // Converting one code point at a time writes 👍 back as its full surrogate pair, so a bar
        // can't land inside it.
        out += QString::fromUcs4(&points[i], 1);
    }
    return out;
}

// UTF-16 offsets where a line may end: between the joined runs of `shown`.
QList<qsizetype> allowedBreaks(const QString &shown)
{
    QList<qsizetype> out;
    // Two positions run side by side: i walks the text with joiners, plain counts units without
    // them, and the results are in plain. For 参, joiner, 加, す the answer is {2}: 加 follows a
    // joiner, and す is the third plain character.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == joiner)
            continue;
        // Qt keeps Latin words whole by itself.
        const bool inWord = i > 0 && shown.at(i - 1).unicode() < 0x2E80 && shown.at(i).unicode() < 0x2E80
                            && !shown.at(i - 1).isSpace() && !shown.at(i).isSpace();
        // A break needs some text before it and no joiner directly before it. Low surrogates are
        // ruled out because a break there would cut an emoji in half; inWord rules out places
        // inside a Latin word, where there is no joiner to show that Qt keeps it together.
        if (plain > 0 && (i == 0 || shown.at(i - 1) != joiner) && !shown.at(i).isLowSurrogate() && !inWord)
            out << plain;
        ++plain;
    }
    return out;
}

// Offsets are in UTF-16 units of the joiner-free text, the same scale as allowedBreaks(), so the
// two can be compared directly. An empty breaks list means everything fitted on one line.
struct Lines
{
    QList<qsizetype> breaks; // plain-text offsets where a line after the first begins
    QString lastLine;        // without joiners
};

// Lays `shown` out as Text.Wrap does, in lines of `width` pixels.
Lines layOut(const QString &shown, const QFont &font, qreal width)
{
    QTextLayout layout(shown, font);
    QTextOption option;
    // This mode prefers proper break places but cuts anywhere once a run is wider than the line.
    // Callers have to pass a width that holds the widest run, or a break inside a phrase proves
    // nothing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line gets its width before the next is created, since the width decides how much text
    // it takes and where its successor starts. An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();

    Lines out;
    // textStart() counts joiners too. Stripping them from everything before the line and taking
    // the size turns it into a plain offset: a line starting at 4 after 参, joiner, 加, す begins at
    // plain offset 3.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i > 0)
            out.breaks << withoutJoiners(shown.left(line.textStart())).size();
        if (i == layout.lineCount() - 1)
            out.lastLine = withoutJoiners(shown.mid(line.textStart(), line.textLength()));
    }
    return out;
}

// The widest run that cannot be broken, so every narrower box must break inside one.
qreal widestRun(const QString &shown, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QString plain = withoutJoiners(shown);
    qreal widest = 0;
    qsizetype from = 0;
    QList<qsizetype> breaks = allowedBreaks(shown);
    // The end of the text closes the last run, which would otherwise go unmeasured. For 参加す with a
    // break at 2 the ends are 2 and 3, so 参加 and す are measured.
    breaks << plain.size();
    for (qsizetype to : breaks) {
        widest = std::max(widest, metrics.horizontalAdvance(plain.mid(from, to - from)));
        from = to;
    }
    return widest;
}

// Both comparisons are strict, because a line may begin or end exactly at a word's edge: for 参加
// found at 10, a break at 10 or 12 is fine and 11 splits it. The search resumes one unit on, so
// repeated words are checked too.
bool splitsAWord(const QList<qsizetype> &breaks, const QString &plain, const QStringList &words)
{
    for (const QString &word : words)
        for (qsizetype at = plain.indexOf(word); at >= 0; at = plain.indexOf(word, at + 1))
            for (qsizetype b : breaks)
                if (b > at && b < at + word.size())
                    return true;
    return false;
}

} // namespace

class TestPhrases : public QObject
{
    Q_OBJECT

private slots:
    // The assets folder has to be set before the fonts are loaded. A failure here makes Qt Test
    // skip the remaining tests, which is right, as widths measured in a substitute font would mean
    // nothing. The macro must expand to a string literal, since the path is joined to it by the
    // compiler.
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        QVERIFY(Fonts::load());
    }

    // Tells what is tolerated from what is fatal. Unknown groups, null groups and features of the
    // wrong length are left out of the count, while a malformed group or score rejects the whole
    // table. The 0 in the failing rows is a filler that is not compared.
    void modelReadsOrFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("features");
        QTest::newRow("groups of one, two and three characters")
            << QByteArray(R"({"UW4":{"a":5},"BW2":{"ab":-3},"TW4":{"abc":7}})") << true << 3;
        QTest::newRow("unknown and null groups are skipped")
            << QByteArray(R"({"XX9":{"a":1},"UW1":null,"UW4":{"a":1}})") << true << 1;
        QTest::newRow("a feature of the wrong length never matches")
            << QByteArray(R"({"UW4":{"ab":4,"a":1}})") << true << 1;
        QTest::newRow("empty table") << QByteArray("{}") << true << 0;
        QTest::newRow("not JSON") << QByteArray("export const model = {") << false << 0;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << 0;
        QTest::newRow("group not an object") << QByteArray(R"({"UW4":[1]})") << false << 0;
        QTest::newRow("score with a fraction") << QByteArray(R"({"UW4":{"a":1.5}})") << false << 0;
        QTest::newRow("score as text") << QByteArray(R"({"UW4":{"a":"1"}})") << false << 0;
        QTest::newRow("score beyond any sum") << QByteArray(R"({"UW4":{"a":1e300}})") << false << 0;
    }

    void modelReadsOrFailsWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(int, features);
        // Both outcomes are checked: a table that reads when it shouldn't fails at QVERIFY(reads),
        // and one that throws when it should read fails in the handler. An exception of another
        // type isn't caught, so bad input has to surface as JsonParseError.
        try {
            const PhraseModel model = PhraseModel::fromJson(json);
            QVERIFY(reads);
            QCOMPARE(model.featureCount(), features);
        } catch (const JsonParseError &) {
            QVERIFY(!reads);
        }
    }

    // Scores decide against half of the whole table: here 5 of 8 starts a phrase before "b"
    // only when "b" follows "a", and the feature reaching past the text's start counts nothing.
    void scoresOutweighHalfTheTable()
    {
        // The scores add up to 3 + 2 + 3 = 8, so a place needs more than 4 to start a phrase.
        const PhraseModel model = PhraseModel::fromJson(R"({"UW4":{"b":3},"BW2":{"ab":2},"UW1":{"x":3}})");
        // Before each "b" the sum is 3 for "b" and 2 for "ab", 5 in all, which passes. Before the
        // second "a" nothing matches and the sum is 0.
        QCOMPARE(model.boundaries(codePoints(QStringLiteral("abab"))), (QList<qsizetype>{1, 3}));
        // Without an "a" in front, "b" brings just 3 of the 4 that must be passed, so the text
        // stays one phrase.
        QCOMPARE(model.boundaries(codePoints(QStringLiteral("cbcb"))), QList<qsizetype>{});
        QCOMPARE(model.boundaries(codePoints(QStringLiteral("xab"))), (QList<qsizetype>{2}));
    }

    void builtInModelIsThere()
    {
        const PhraseModel *model = JapanesePhrases::builtInModel();
        QVERIFY(model);
        // A table with no features reads without error, as the "empty table" row shows, so a model
        // that is merely present could still be useless. The floor catches that.
        QVERIFY(model->featureCount() > 1000);
    }

    // One column serves as input and answer, so the bar must not occur in the texts themselves.
    // These are the model's own phrases, before short endings are joined: ある stands alone here in
    // the rules notice.
    void phrasesOfTheAppsTexts_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("Bedrock tip") << QStringLiteral(
            "統合版|（スマホ/Switch/PS4,5）で|参加される方は、|コマンドメニューを|ご利用いただけます。|"
            "チャット欄に|入力する|手間が|省けるので、|オススメです👍");
        QTest::newRow("contact") << QStringLiteral(
            "窃盗・|荒らしの|被害報告、|サーバーに|接続できない|等の|お問い合わせは、|Discordサーバーでのみ|"
            "受け付けています。|お手数ですが|以下の|手順で|お問い合わせ|ください。");
        QTest::newRow("rules notice") << QStringLiteral(
            "最新の|ルールは|公式サイトに|掲載しています。|本アプリ内の|記載と|相違が|ある|場合は、|"
            "公式サイトの|内容が|優先されます。");
        QTest::newRow("introduction")
            << QStringLiteral("サーバー情報・|お知らせ・|参加中プレイヤーを|いつでも|確認できます。");
        QTest::newRow("contact step") << QStringLiteral("チケットに|お問い合わせ内容を|記入する");
    }

    void phrasesOfTheAppsTexts()
    {
        QFETCH(QString, expected);
        // Works on a copy because remove() changes the string it is called on, and expected is
        // still needed for the comparison.
        QCOMPARE(phrases(QString(expected).remove(QLatin1Char('|'))), expected);
    }

    // The rows gather texts where a joiner could do harm: spaces, several kinds of line end,
    // emoji, halves of surrogate pairs, and texts too short to have an inside.
    void joinersKeepTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("Latin only") << QStringLiteral("Join us on Discord: https://example.com/a/b");
        QTest::newRow("mixed with spaces") << QStringLiteral("F5 で更新 / Ctrl+R でも更新できます。");
        QTest::newRow("lines") << QStringLiteral("一行目です。\n\n二行目\r\nの文です\u2029三");
        QTest::newRow("emoji") << QStringLiteral("オススメです👍👍");
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD83D)) + QStringLiteral("参加") + QChar(0xDC4D) + QStringLiteral("内容");
        QTest::newRow("joiners already there") << QStringLiteral("参\u2060加します");
        QTest::newRow("one character") << QStringLiteral("参");
    }

    void joinersKeepTheText()
    {
        QFETCH(QString, text);
        const QString shown = joined(text);
        // Joiners are stripped from both sides, as one row already brings its own and the result
        // may legitimately hold more.
        QCOMPARE(withoutJoiners(shown), withoutJoiners(text));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // In the row that comes with a joiner its place is given by the input, so the rules
            // below are checked just for texts that had none.
            if (shown.at(i) != joiner || text.contains(joiner))
                continue;
            // Comes first because the next checks read the neighbours at i - 1 and i + 1, which
            // exist only if the joiner is at neither end.
            QVERIFY2(i > 0 && i + 1 < shown.size(), "a joiner at an end");
            QVERIFY2(!shown.at(i - 1).isSpace() && !shown.at(i + 1).isSpace(), "a joiner next to a space");
            // Stricter than whole pairs need: a lone high surrogate must not be followed by a
            // joiner either, which the "lone surrogates" row tries with 0xD83D before 参.
            QVERIFY2(!shown.at(i - 1).isHighSurrogate(), "a joiner inside a surrogate pair");
        }
        // Recognises the Latin-only row by its opening. Qt keeps such words whole by itself, so
        // the text must come back without a single joiner.
        if (text.startsWith(QLatin1String("Join")))
            QCOMPARE(shown, text);
    }

    // A paragraph never ends on a phrase this short: it stays with the one before.
    void shortLastPhraseStaysWithItsPredecessor_data()
    {
        // ある and ある。, two and three characters long, are pulled to 相違が, while 楽しめます。 with six
        // stands alone. The row with a newline shows that the rule works at the end of a paragraph
        // and not just at the end of the text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lastRun");
        QTest::newRow("ある") << QStringLiteral("記載と相違がある") << QStringLiteral("相違がある");
        QTest::newRow("ある。") << QStringLiteral("記載と相違がある。") << QStringLiteral("相違がある。");
        QTest::newRow("each paragraph")
            << QStringLiteral("記載と相違がある\n記載と相違がある") << QStringLiteral("相違がある");
        QTest::newRow("long enough") << QStringLiteral("仲間を集めたり、楽しめます。")
                                     << QStringLiteral("楽しめます。");
    }

    void shortLastPhraseStaysWithItsPredecessor()
    {
        QFETCH(QString, text);
        QFETCH(QString, lastRun);
        const QString shown = joined(text);
        const QString plain = withoutJoiners(shown);
        const QList<qsizetype> breaks = allowedBreaks(shown);
        // Just the first paragraph is examined; without a newline that is the whole text.
        const qsizetype paragraphEnd =
            plain.indexOf(QLatin1Char('\n')) < 0 ? plain.size() : plain.indexOf(QLatin1Char('\n'));
        qsizetype lastBreak = 0;
        // Keeps the last break before the paragraph's end. In 記載と相違がある that is 3, leaving 相違がある.
        // The strict comparison matters where a newline follows: the place right before it also
        // counts as a break, and taking it would leave an empty run.
        for (qsizetype b : breaks)
            if (b < paragraphEnd)
                lastBreak = b;
        QCOMPARE(plain.mid(lastBreak, paragraphEnd - lastBreak), lastRun);
    }

    // The bold word and the link split the paragraph into pieces with different formats. Joiners
    // have to be put into the document in place, since setting its text anew would lose the bold
    // and the link's address.
    void richTextIsJoinedWithItsFormats()
    {
        QTextDocument doc;
        doc.setMarkdown(QStringLiteral("**オススメ**です。[参加方法](https://example.com/join)を見る"));
        JapanesePhrases::joinDocument(doc);
        const QString shown = doc.toPlainText();
        QCOMPARE(withoutJoiners(shown), QStringLiteral("オススメです。参加方法を見る"));
        QVERIFY(shown.contains(QStringLiteral("オ\u2060ス\u2060ス\u2060メ")));
        QVERIFY(shown.contains(QStringLiteral("参\u2060加")));
        // The link keeps its address, and its text all of its characters.
        const QString html = doc.toHtml();
        QVERIFY(html.contains(QStringLiteral("href=\"https://example.com/join\"")));
    }

    // Where lines really end, in the app's font, for every box from the widest unbreakable run
    // to the whole paragraph on one line: only between phrases, never inside the words named,
    // and the last line never a lone short phrase. The plain text fails at some of these widths,
    // or the row would prove nothing.
    void linesEndBetweenPhrases_data()
    {
        // The words listed are ones the plain text is expected to break at some width. When a
        // text, size or word is changed, the row must still produce such a fault, or the final
        // check of the test fails.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("Bedrock tip") << QStringLiteral(
            "統合版（スマホ/Switch/PS4,5）で参加される方は、コマンドメニューをご利用いただけます。"
            "チャット欄に入力する手間が省けるので、オススメです👍")
                                     << 13 << QStringList{QStringLiteral("オススメ"), QStringLiteral("参加")};
        QTest::newRow("contact") << QStringLiteral("窃盗・荒らしの被害報告、サーバーに接続できない等のお問い"
                                                   "合わせは、Discordサーバーでのみ受け付けて"
                                                   "います。お手数ですが以下の手順でお問い合わせください。")
                                 << 14 << QStringList{QStringLiteral("受け付け"), QStringLiteral("手順")};
        QTest::newRow("rules notice")
            << QStringLiteral("最新のルールは公式サイトに掲載しています。本アプリ内の記載と相違がある場合は、"
                              "公式サイトの内容が優先"
                              "されます。")
            << 12 << QStringList{QStringLiteral("内容"), QStringLiteral("公式サイト")};
        QTest::newRow("introduction") << QStringLiteral(
            "ワンタイムコードでマイクラアカウントを連携すると、サーバーに参加できるようになります。")
                                      << 16 << QStringList{QStringLiteral("参加"), QStringLiteral("連携")};
        QTest::newRow("rules instruction")
            << QStringLiteral("ルールに同意する場合は「ルールを遵守します」と入力してください") << 12
            << QStringList{QStringLiteral("入力"), QStringLiteral("同意")};
    }

    void linesEndBetweenPhrases()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(QStringList, words);
        QFont font(QStringLiteral("ZenMaruGothic"));
        font.setPixelSize(pixelSize);
        // QFontInfo tells which font was really found. Qt silently substitutes another for an
        // unknown family, and the widths below would then belong to the wrong font.
        QVERIFY(QFontInfo(font).family().contains(QLatin1String("Zen Maru Gothic")));

        const QString shown = joined(text);
        // The joiner takes no room (beyond a kerning pair it may part).
        QVERIFY(
            qAbs(QFontMetricsF(font).horizontalAdvance(shown) - QFontMetricsF(font).horizontalAdvance(text))
            < 1);
        const QList<qsizetype> allowed = allowedBreaks(shown);
        // Starts just above the widest run, so that each phrase fits on a line and Qt has no need
        // to cut inside one. The extra pixel covers the small difference the joiners may make, as
        // the run was measured without them.
        const qreal from = std::ceil(widestRun(shown, font)) + 1;
        // The margin of 4 exceeds the step of 3, so the last width tried still has room for the
        // whole paragraph: for an advance of 500.2 the limit is 505 and the last width lies above
        // 502.
        const qreal to = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 4;
        int plainFaults = 0;
        for (qreal width = from; width <= to; width += 3) {
            const Lines lines = layOut(shown, font, width);
            for (qsizetype b : lines.breaks)
                QVERIFY2(allowed.contains(b),
                         qPrintable(QStringLiteral("%1 px: a line ends inside a phrase at %2")
                                        .arg(width)
                                        .arg(text.left(b))));
            // A check that doesn't depend on where the joiners were put: allowedBreaks() trusts
            // them, so a phrase wrongly divided by the model would pass above but is caught here
            // if it cuts a listed word.
            QVERIFY2(!splitsAWord(lines.breaks, text, words), qPrintable(QString::number(width)));
            if (!lines.breaks.isEmpty())
                QVERIFY2(lines.lastLine.size() >= JapanesePhrases::shortestLastPhrase,
                         qPrintable(QStringLiteral("%1 px: last line %2").arg(width).arg(lines.lastLine)));

            // The same text without joiners at the same width serves as the control. A width
            // counts as a fault if a listed word is split or the last line has fewer than 3
            // characters.
            const Lines plainLines = layOut(text, font, width);
            if (splitsAWord(plainLines.breaks, text, words)
                || (!plainLines.breaks.isEmpty() && plainLines.lastLine.size() < 3))
                ++plainFaults;
        }
        QVERIFY(plainFaults > 0);
    }
};

// Needs the GUI variant, because font loading, metrics and text layout all depend on a
// QGuiApplication.
QTEST_MAIN(TestPhrases)
#include "tst_phrases.moc"
