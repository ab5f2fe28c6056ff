#include "utils/JapanesePhrases.h"

#include "utils/DebugLog.h"
#include "utils/JsonReader.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace JapanesePhrases {
namespace {

struct CodePoint
{
    char32_t value;
    qsizetype begin; // in UTF-16 units of the text
};

// Code points with their places in the text. A lone surrogate stands for itself, so nothing of
// a malformed text is lost.
QList<CodePoint> codePoints(const QString &text)
{
    QList<CodePoint> out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append({QChar::surrogateToUcs4(c, text.at(i + 1)), i});
            ++i;
        } else {
            out.append({c.unicode(), i});
        }
    }
    return out;
}

// Characters that make a text Japanese: ideographs, kana, CJK punctuation, full-width forms
// and emoji.
bool isWide(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF)
           || (c >= 0x20000 && c <= 0x3FFFF);
}

bool isLineEnd(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == QChar::ParagraphSeparator;
}

// Spaces, line ends, controls and format characters (joiners among them) keep Qt's rules;
// so does an embedded object (a picture in rich text).
bool isNeutral(char32_t c)
{
    if (c == 0xFFFC || QChar::isSpace(c))
        return true;
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Other_Surrogate;
}

// Inside a phrase of a Japanese text, Latin runs are held too: Qt would end a line after the
// "/" of "スマホ/Switch". Two Latin letters or digits are never parted by Qt, and a joiner
// between them would cost their kerning.
bool joinable(char32_t a, char32_t b)
{
    if (isNeutral(a) || isNeutral(b))
        return false;
    const bool latinA = !isWide(a) && QChar::isLetterOrNumber(a);
    const bool latinB = !isWide(b) && QChar::isLetterOrNumber(b);
    return !(latinA && latinB);
}

// Places (UTF-16 offsets) where a joiner goes into `text`, in ascending order.
QList<qsizetype> joinerPlaces(const QString &text, const PhraseModel &model)
{
    QList<qsizetype> places;
    const QList<CodePoint> points = codePoints(text);
    bool anyWide = false;
    for (const CodePoint &p : points)
        anyWide = anyWide || isWide(p.value);
    if (!anyWide)
        return places;

    qsizetype start = 0;
    while (start < points.size()) {
        qsizetype end = start;
        while (end < points.size() && !isLineEnd(points[end].value))
            ++end;

        QList<char32_t> paragraph;
        paragraph.reserve(end - start);
        for (qsizetype i = start; i < end; ++i)
            paragraph.append(points[i].value);
        QList<bool> boundary(paragraph.size(), false);
        qsizetype lastBoundary = -1;
        for (qsizetype i = 1; i < paragraph.size(); ++i) {
            boundary[i] = model.startsPhrase(paragraph, i);
            if (boundary[i])
                lastBoundary = i;
        }
        if (lastBoundary > 0) {
            int visible = 0;
            for (qsizetype i = lastBoundary; i < paragraph.size(); ++i)
                visible += isNeutral(paragraph[i]) ? 0 : 1;
            if (visible < shortestLastPhrase)
                boundary[lastBoundary] = false;
        }
        for (qsizetype i = 1; i < paragraph.size(); ++i)
            if (!boundary[i] && joinable(paragraph[i - 1], paragraph[i]))
                places.append(points[start + i].begin);

        start = end + 1;
    }
    return places;
}

const PhraseModel *loadBuiltIn()
{
    QFile file(QStringLiteral(":/phrases/ja.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(QStringLiteral("[JapanesePhrases] 文節モデルがありません"));
        return nullptr;
    }
    try {
        static const PhraseModel model = PhraseModel::fromJson(file.readAll());
        return model.isEmpty() ? nullptr : &model;
    } catch (const JsonParseError &e) {
        debugLog(QStringLiteral("[JapanesePhrases] 文節モデルを読めません: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

} // namespace

const PhraseModel *builtInModel()
{
    static const PhraseModel *const model = loadBuiltIn();
    return model;
}

QString joined(const QString &text, const PhraseModel &model)
{
    const QList<qsizetype> places = joinerPlaces(text, model);
    if (places.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + places.size());
    qsizetype from = 0;
    for (qsizetype place : places) {
        out.append(QStringView(text).mid(from, place - from));
        out.append(QChar(joiner));
        from = place;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

QString joined(const QString &text)
{
    const PhraseModel *model = builtInModel();
    return model ? joined(text, *model) : text;
}

QString withoutJoiners(QString text)
{
    text.remove(QChar(joiner));
    return text;
}

void joinDocument(QTextDocument &document)
{
    const PhraseModel *model = builtInModel();
    if (!model)
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QList<qsizetype> places = joinerPlaces(block.text(), *model);
        // From the end, so the places still ahead keep their offsets.
        for (auto it = places.crbegin(); it != places.crend(); ++it) {
            cursor.setPosition(block.position() + int(*it));
            cursor.insertText(QString(QChar(joiner)));
        }
    }
    cursor.endEditBlock();
}

} // namespace JapanesePhrases
