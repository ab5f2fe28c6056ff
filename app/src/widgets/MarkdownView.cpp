#include "widgets/MarkdownView.h"

#include "platform/Platform.h"
#include "utils/DebugLog.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {
// Heading sizes relative to the body text, largest first.
constexpr double headingScale[] = {1.6, 1.4, 1.25, 1.12, 1.0, 0.9};
} // namespace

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

void MarkdownView::render()
{
    _html = toHtml(_data, _style);
    emit changed();
}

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

    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat bf = block.blockFormat();
        const int quoteLevel = bf.intProperty(QTextFormat::BlockQuoteLevel);
        const int heading = bf.headingLevel();
        if (quoteLevel > 0) {
            // Indent only; the importer's quote marker would otherwise add its own margins.
            bf.clearProperty(QTextFormat::BlockQuoteLevel);
            bf.setIndent(0);
            bf.setLeftMargin(quoteIndentPx * quoteLevel);
            bf.setRightMargin(0);
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(bf);

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat cf = fragment.charFormat();
            cf.setFontFamilies({style.fontFamily});
            if (heading >= 1 && heading <= 6) {
                QFont f = cf.font();
                f.setPixelSize(qRound(style.fontPixelSize * headingScale[heading - 1]));
                cf.clearProperty(QTextFormat::FontPointSize);
                cf.setProperty(QTextFormat::FontPixelSize, f.pixelSize());
                cf.clearProperty(QTextFormat::FontSizeAdjustment);
                cf.setFontWeight(QFont::Bold);
            }
            if (cf.isAnchor()) {
                cf.setForeground(style.linkColor);
                cf.setFontUnderline(true);
            } else if (!cf.hasProperty(QTextFormat::ForegroundBrush)) {
                cf.setForeground(style.textColor);
            }
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(cf);
        }
    }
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
    launcher->openUrl(QUrl(target, QUrl::StrictMode));
}
