/*
 * Markdown is imported into a QTextDocument, restyled block by block and fragment by fragment, and
 * exported as HTML. A change of text or style runs the whole conversion through render(), which
 * ends in show(); a change of link focus or focus colour runs only show(), which paints the
 * highlight onto a copy of the finished HTML. The link list is built by a separate pass over the
 * same Markdown, and the focused link is an index into that list.
 */
#include "widgets/MarkdownView.h"

#include "platform/Platform.h"
#include "utils/DebugLog.h"
#include "utils/JapanesePhrases.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>

MarkdownView::MarkdownView(QObject *parent)
    : QObject(parent)
{}

void MarkdownView::setData(const QString &data)
{
    if (data == _data)
        return;
    _data = data;
    render();
}

void MarkdownView::setFontFamily(const QString &family)
{
    if (family == _style.fontFamily)
        return;
    _style.fontFamily = family;
    render();
}

void MarkdownView::setFontPixelSize(int px)
{
    // A pixel size must be above zero for QFont, so other values leave the old size in place.
    if (px == _style.fontPixelSize || px <= 0)
        return;
    _style.fontPixelSize = px;
    render();
}

void MarkdownView::setTextColor(const QColor &color)
{
    if (color == _style.textColor)
        return;
    _style.textColor = color;
    render();
}

void MarkdownView::setLinkColor(const QColor &color)
{
    if (color == _style.linkColor)
        return;
    _style.linkColor = color;
    render();
}

void MarkdownView::setRuleColor(const QColor &color)
{
    if (color == _style.ruleColor)
        return;
    _style.ruleColor = color;
    render();
}

void MarkdownView::setCodeBackground(const QColor &color)
{
    if (color == _style.codeBackground)
        return;
    _style.codeBackground = color;
    render();
}

void MarkdownView::setTitlePixelSize(int px)
{
    // Zero is let through here, unlike for the body size, because it stands for no title.
    if (px == _style.titlePixelSize || px < 0)
        return;
    _style.titlePixelSize = px;
    render();
}

void MarkdownView::render()
{
    // The order matters: the index is checked against the new list before show() uses it to look
    // up a target. An index that still fits is kept, even though the text behind it may have
    // changed.
    _plainHtml = toHtml(_data, _style);
    _links = linksOf(_data);
    if (_focusedLink >= _links.size())
        _focusedLink = -1;
    show();
}

void MarkdownView::show()
{
    // Starting from the plain HTML each time removes the previous highlight without having to undo
    // it.
    _html = _focusedLink >= 0 ? withHighlightedLink(_plainHtml, _links.at(_focusedLink), _focusColor)
                              : _plainHtml;
    emit changed();
}

// Levels 2 and 3 lie on a straight line between the top size and the body. With body 14 and title
// 20 the top is 19, and levels 1 to 4 get 19, 17, 16 and 14. Without a title the top is 21.
int MarkdownView::headingPixelSize(int level, const Style &style)
{
    const int body = style.fontPixelSize;
    // Under a title: at least one pixel smaller than it, never smaller than the body.
    const int top = style.titlePixelSize > 0 ? std::max(body, style.titlePixelSize - 1) : qRound(body * 1.5);
    if (level <= 1)
        return top;
    if (level >= 4)
        return body;
    return std::max(body, qRound(top - (top - body) * (level - 1) / 3.0));
}

int MarkdownView::paragraphSpacing(const Style &style)
{
    // A 14 pixel font gives 11.2, rounded to 11.
    return qRound(style.fontPixelSize * 0.8);
}

namespace {

bool isCodeBlock(const QTextBlock &block)
{
    return block.blockFormat().hasProperty(QTextFormat::BlockCodeFence)
           || block.blockFormat().nonBreakableLines();
}

// Null when the block lies outside a table, which callers use as the test.
QTextTable *tableOf(const QTextBlock &block)
{
    return QTextCursor(block).currentTable();
}

} // namespace

void MarkdownView::setFocusedLink(int index)
{
    if (index < 0 || index >= _links.size())
        index = -1;
    if (index == _focusedLink)
        return;
    _focusedLink = index;
    show();
}

void MarkdownView::setFocusColor(const QColor &color)
{
    if (color == _focusColor)
        return;
    _focusColor = color;
    show();
}

bool MarkdownView::stepLink(int delta)
{
    // From no focus (-1), a step of 1 reaches the first link, while a step of -1 gives -2 and is
    // refused. Stepping back from the first link is refused too, and leaves it focused.
    const int next = _focusedLink + delta;
    if (next < 0 || next >= _links.size())
        return false;
    setFocusedLink(next);
    return true;
}

void MarkdownView::openFocusedLink()
{
    if (_focusedLink >= 0 && _focusedLink < _links.size())
        openLink(_links.at(_focusedLink));
}

QStringList MarkdownView::linksOf(const QString &markdown)
{
    QStringList links;
    if (markdown.isEmpty())
        return links;
    QTextDocument doc;
    // The import options must match those in toHtml(), or the list could name links that the shown
    // HTML does not have.
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                              | QTextDocument::MarkdownNoHTML));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A link with mixed formatting, such as a bold word inside it, is split into several
        // fragments with the same target. The contains() check folds these into one stop, along
        // with later links to the same place.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            const QString target = cf.anchorHref().trimmed();
            // A link without a target does nothing, so it is no stop either.
            if (cf.isAnchor() && !target.isEmpty() && !links.contains(target))
                links << target;
        }
    }
    return links;
}

QString MarkdownView::withHighlightedLink(const QString &html, const QString &target,
                                          const QColor &background)
{
    // Matches anchors in the form QTextDocument::toHtml() writes them, with href as the only
    // attribute. The lazy group ends at the nearest closing tag, so two links in a paragraph are
    // not taken as one, and the dot option lets link text run over a line break.
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spanStyle(QStringLiteral("<span style=\""));
    // name() yields the #rrggbb form, so any transparency of the colour is dropped.
    const QString fill = QStringLiteral("background-color:%1;").arg(background.name());
    QString out;
    qsizetype last = 0;
    for (auto it = anchor.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // The href is HTML-escaped while the target is plain: "a?x=1&amp;y=2" has to match
        // "a?x=1&y=2". A throwaway document does the decoding, and trimming mirrors linksOf().
        QTextDocument unescape;
        unescape.setHtml(m.captured(1));
        if (unescape.toPlainText().trimmed() != target) {
            out += m.captured(0);
            continue;
        }
        QString inner = m.captured(2);
        // Each styled run gets the fill put in front of its own style, so every part of the link
        // is covered. Link text without a span gets one wrapped around it.
        if (inner.contains(spanStyle))
            inner.replace(spanStyle, QStringLiteral("<span style=\"") + fill);
        else
            inner = QStringLiteral("<span style=\"") + fill + QStringLiteral("\">") + inner
                    + QStringLiteral("</span>");
        // The href goes back in its escaped form; the decoded one could break the attribute.
        out += QStringLiteral("<a href=\"") + m.captured(1) + QStringLiteral("\">") + inner
               + QStringLiteral("</a>");
    }
    out += html.mid(last);
    return out;
}

// Works in a fixed order: default font, import, tables, then blocks with their fragments, and last
// the phrase joining and export. Empty text gives an empty string, not an empty HTML document.
QString MarkdownView::toHtml(const QString &markdown, const Style &style)
{
    if (markdown.isEmpty())
        return {};
    QTextDocument doc;
    QFont base(style.fontFamily);
    base.setPixelSize(style.fontPixelSize);
    doc.setDefaultFont(base);
    // No raw HTML from the text: it comes from the backend and is shown as written.
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                              | QTextDocument::MarkdownNoHTML));

    const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const int spacing = paragraphSpacing(style);
    const int listGap = qRound(style.fontPixelSize * 0.3);
    const int cellPadding = qRound(style.fontPixelSize * 0.45);

    // Tables: padded cells and one thin rule between them, in the rule colour, instead of the
    // importer's doubled HTML border.
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat tf = table->format();
            tf.setBorder(1);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderBrush(style.ruleColor);
            tf.setBorderCollapse(true);
            tf.setCellSpacing(0);
            tf.setCellPadding(cellPadding);
            tf.setTopMargin(spacing);
            tf.setBottomMargin(spacing);
            table->setFormat(tf);
        }
    }

    QTextCursor cursor(&doc);
    // setBlockFormat() replaces the whole format, so each block starts from a copy of its own and
    // changes only what is needed.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat bf = block.blockFormat();
        const int quoteLevel = bf.intProperty(QTextFormat::BlockQuoteLevel);
        const int heading = bf.headingLevel();
        QTextTable *table = tableOf(block);
        const QTextBlock next = block.next();
        const bool first = block.position() == 0;
        const bool last = !next.isValid();
        const bool code = isCodeBlock(block);
        bool headerCell = false;

        if (quoteLevel > 0) {
            // Indent only; the importer's quote marker would otherwise add its own margins.
            bf.clearProperty(QTextFormat::BlockQuoteLevel);
            bf.setIndent(0);
            // A quote within a quote, level 2, is indented by 32 pixels.
            bf.setLeftMargin(quoteIndentPx * quoteLevel);
            bf.setRightMargin(0);
        }
        // Inside cells the padding does the spacing, so block margins are zero. Row 0 is the
        // header row of a Markdown table.
        if (table) {
            bf.setTopMargin(0);
            bf.setBottomMargin(0);
            headerCell = table->cellAt(block.position()).row() == 0;
        } else {
            // Space below each block; the block after code gets it above too, since code lines
            // end without any.
            const QTextBlock previous = block.previous();
            const bool afterBox = previous.isValid() && !code && isCodeBlock(previous);
            // With a 14 pixel font the spacing is 11: a heading gets 18 above and 6 below, a list
            // item followed by another gets 4 below, and other blocks get 11. The first block has
            // nothing above it.
            int top = first ? 0 : afterBox ? spacing : 0;
            int bottom = spacing;
            if (heading >= 1 && heading <= 6) {
                // Margins between blocks collapse to the larger one: a heading stands further
                // from what is above it than paragraphs stand from each other.
                top = first ? 0 : qRound(spacing * 1.6);
                bottom = qRound(spacing * 0.5);
            } else if (block.textList() && next.isValid() && next.textList()) {
                bottom = listGap;
            }
            if (code) {
                bf.setBackground(style.codeBackground);
                // Each line of code is a block of its own. With no margin between them, their
                // backgrounds join into one box.
                if (next.isValid() && isCodeBlock(next))
                    bottom = 0;
            }
            bf.setTopMargin(top);
            // The last block drops its lower margin so that the text adds no empty strip at its
            // end.
            bf.setBottomMargin(last ? 0 : bottom);
            // Written as <h1>..<h6>, a heading is read back at the tag's own larger size over
            // the size set here: a plain paragraph keeps the size.
            if (heading > 0)
                bf.setHeadingLevel(0);
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(bf);

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat cf = fragment.charFormat();
            // Inline code is known by its character format, while text in a code block counts as
            // fixed whatever its format says. Only inline code gets a background here, since a
            // code block has it on the block.
            const bool fixed = code || cf.fontFixedPitch()
                               || cf.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
            cf.setFontFamilies({fixed ? mono : style.fontFamily});
            if (fixed && !code)
                cf.setBackground(style.codeBackground);
            if (heading >= 1 && heading <= 6) {
                // The point size and the relative size adjustment are cleared so that they cannot
                // compete with the pixel size.
                cf.clearProperty(QTextFormat::FontPointSize);
                cf.setProperty(QTextFormat::FontPixelSize, headingPixelSize(heading, style));
                cf.clearProperty(QTextFormat::FontSizeAdjustment);
                cf.setFontWeight(QFont::Bold);
            }
            if (headerCell)
                cf.setFontWeight(QFont::Bold);
            // Links take the link colour even if they had another; other text keeps a colour it
            // already has.
            if (cf.isAnchor()) {
                cf.setForeground(style.linkColor);
                cf.setFontUnderline(true);
            } else if (!cf.hasProperty(QTextFormat::ForegroundBrush)) {
                cf.setForeground(style.textColor);
            }
            // The second call keeps the anchor, which selects exactly this fragment for the new
            // format.
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(cf);
        }
    }
    // Lines end between phrases here too; the text is not selectable, so no joiner is copied.
    JapanesePhrases::joinDocument(doc);
    return doc.toHtml();
}

void MarkdownView::openLink(const QString &link)
{
    const QString target = link.trimmed();
    if (target.isEmpty())
        return;
    UrlLauncher *launcher = Platform::urlLauncher();
    if (launcher == nullptr) {
        debugLog(QStringLiteral("[MarkdownView] no URL launcher"));
        return;
    }
    // Strict parsing takes the target as written, where Qt's default mode would try to correct
    // mistakes in it.
    launcher->openUrl(QUrl(target, QUrl::StrictMode));
}
