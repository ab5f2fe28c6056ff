#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// Turns Markdown into the rich text the view shows: the theme's font and colours, links in
// the link colour, block quotes indented 16 px with no bar or background. Paragraphs, lists
// and headings are spaced apart, headings stay smaller than the title around the view, tables
// get padded cells and single rules in the rule colour, code a monospace face. Links open in
// the external browser; a link without a target does nothing.
class MarkdownView : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MarkdownViewController)
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY changed)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY changed)
    Q_PROPERTY(QColor ruleColor READ ruleColor WRITE setRuleColor NOTIFY changed)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY changed)
    // The size of the title the text stands under; headings stay below it. 0: none given.
    Q_PROPERTY(int titlePixelSize READ titlePixelSize WRITE setTitlePixelSize NOTIFY changed)
    Q_PROPERTY(QString html READ html NOTIFY changed)
    // Keyboard access to links: each distinct target is one stop, in reading order.
    Q_PROPERTY(int linkCount READ linkCount NOTIFY changed)
    Q_PROPERTY(int focusedLink READ focusedLink WRITE setFocusedLink NOTIFY changed)
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor NOTIFY changed)

public:
    static constexpr int quoteIndentPx = 16;

    struct Style
    {
        QString fontFamily;
        int fontPixelSize = 14;
        QColor textColor = Qt::black;
        QColor linkColor = Qt::blue;
        QColor ruleColor = Qt::gray;
        QColor codeBackground = Qt::transparent;
        int titlePixelSize = 0;
    };

    // Heading sizes for levels 1 to 6: from just below the title down to the body size.
    static int headingPixelSize(int level, const Style &style);
    // Space after a paragraph.
    static int paragraphSpacing(const Style &style);

    explicit MarkdownView(QObject *parent = nullptr);

    QString data() const { return _data; }
    void setData(const QString &data);
    QString fontFamily() const { return _style.fontFamily; }
    void setFontFamily(const QString &family);
    int fontPixelSize() const { return _style.fontPixelSize; }
    void setFontPixelSize(int px);
    QColor textColor() const { return _style.textColor; }
    void setTextColor(const QColor &color);
    QColor linkColor() const { return _style.linkColor; }
    void setLinkColor(const QColor &color);
    QColor ruleColor() const { return _style.ruleColor; }
    void setRuleColor(const QColor &color);
    QColor codeBackground() const { return _style.codeBackground; }
    void setCodeBackground(const QColor &color);
    int titlePixelSize() const { return _style.titlePixelSize; }
    void setTitlePixelSize(int px);
    QString html() const { return _html; }
    int linkCount() const { return int(_links.size()); }
    int focusedLink() const { return _focusedLink; }
    // -1 for none; anything out of range counts as none.
    void setFocusedLink(int index);
    QColor focusColor() const { return _focusColor; }
    void setFocusColor(const QColor &color);

    // Moves the keyboard's link by `delta`; false (and no change) when that leaves the links,
    // so Tab goes on to the next control.
    Q_INVOKABLE bool stepLink(int delta);
    // Enter on the focused link: opens it like a click.
    Q_INVOKABLE void openFocusedLink();

    // A tapped link: opened through the URL launcher, unless it has no target.
    Q_INVOKABLE void openLink(const QString &link);

    static QString toHtml(const QString &markdown, const Style &style);
    // The distinct link targets of `markdown`, in reading order.
    static QStringList linksOf(const QString &markdown);
    // `html` with every link to `target` drawn on `background`.
    static QString withHighlightedLink(const QString &html, const QString &target, const QColor &background);

signals:
    void changed();

private:
    void render();

    void show();

    QString _data;
    Style _style;
    QString _plainHtml;
    QString _html;
    QStringList _links;
    int _focusedLink = -1;
    QColor _focusColor = Qt::yellow;
};
