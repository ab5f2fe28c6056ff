/*
 * Decides from the characters around a position whether a phrase starts there. fromJson() fills
 * one table per group, keyed by the packed characters, and adds every score to _sum.
 * startsPhrase() looks up each group's window around the position and compares the total with half
 * of _sum; boundaries() repeats this along the text.
 */
#include "utils/PhraseModel.h"

#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cmath>

namespace {
// Far beyond any real score, small enough that no sum of them overflows.
constexpr double maxScore = 1e9;
} // namespace

// Name in the JSON, offset of the window's first character from the position asked about, and
// window length. For position i, TW2 covers i-2, i-1 and i.
const std::array<PhraseModel::Group, 13> PhraseModel::groups = {{
    {"UW1", -3, 1},
    {"UW2", -2, 1},
    {"UW3", -1, 1},
    {"UW4", 0, 1},
    {"UW5", 1, 1},
    {"UW6", 2, 1},
    {"BW1", -2, 2},
    {"BW2", -1, 2},
    {"BW3", 0, 2},
    {"TW1", -3, 3},
    {"TW2", -2, 3},
    {"TW3", -1, 3},
    {"TW4", 0, 3},
}};

std::uint64_t PhraseModel::key(const char32_t *chars, int length)
{
    // 21 bits hold any code point; three of them fit.
    std::uint64_t k = 0;
    // Earlier characters land in the higher bits, so "ab" and "ba" get different keys.
    for (int i = 0; i < length; ++i)
        k = (k << 21) | (std::uint64_t(chars[i]) & 0x1FFFFF);
    return k;
}

PhraseModel PhraseModel::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw JsonParseError("PhraseModel: not a JSON object");
    const QJsonObject root = doc.object();

    PhraseModel model;
    for (size_t g = 0; g < groups.size(); ++g) {
        const QJsonValue value = root.value(QLatin1String(groups[g].name));
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isObject())
            throw JsonParseError(std::string("PhraseModel: ") + groups[g].name + " is not an object");
        const QJsonObject table = value.toObject();
        for (auto it = table.begin(); it != table.end(); ++it) {
            const double score = it.value().toDouble();
            if (!JsonReader::isInteger(it.value()) || std::fabs(score) > maxScore)
                throw JsonParseError(std::string("PhraseModel: ") + groups[g].name
                                     + " holds a score that is not an integer");
            model._sum += std::int64_t(score);
            // A feature of another length than its group's can never match; it still counts
            // to the sum, as every score of the table does.
            const QList<uint> chars = it.key().toUcs4();
            if (chars.size() != groups[g].length)
                continue;
            char32_t feature[3] = {};
            std::copy(chars.cbegin(), chars.cend(), feature);
            model._scores[g].insert(key(feature, groups[g].length), int(score));
        }
    }
    return model;
}

bool PhraseModel::startsPhrase(const QList<char32_t> &text, qsizetype i) const
{
    if (i <= 0 || i >= text.size())
        return false;
    std::int64_t score = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const qsizetype first = i + groups[g].offset;
        // A window that would leave the text adds nothing: at i = 1, UW1 would start at -2 and is
        // skipped.
        if (first < 0 || first + groups[g].length > text.size())
            continue;
        score += _scores[g].value(key(text.constData() + first, groups[g].length), 0);
    }
    // Compares with half the sum without dividing: for _sum = 5 a score of 3 passes (6 > 5) and 2
    // does not. A tie is no start, so an empty model finds none.
    return 2 * score > _sum;
}

QList<qsizetype> PhraseModel::boundaries(const QList<char32_t> &text) const
{
    QList<qsizetype> out;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (startsPhrase(text, i))
            out << i;
    return out;
}

qsizetype PhraseModel::featureCount() const
{
    // Counts stored features only; those skipped for their length are in _sum but not here.
    qsizetype n = 0;
    for (const auto &table : _scores)
        n += table.size();
    return n;
}
