#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <array>
#include <cstdint>

// Where a Japanese text divides into phrases (文節), from a table of feature -> score. The
// features of the gap before character i are the characters around it: alone (UW1..UW6 for
// i-3 .. i+2), in pairs (BW1..BW3 starting at i-2 .. i) and in threes (TW1..TW4 starting at
// i-3 .. i). A gap starts a new phrase when the scores of the features it has outweigh half
// of all the scores in the table. Features that reach outside the text count for nothing.
//
// The table is a JSON object of groups ("UW1" ...) each mapping a text of one, two or three
// characters to an integer score. Unknown groups are skipped, so a newer table still reads;
// a known group that is not an object, or a score that is not an integer, fails the table.
class PhraseModel
{
public:
    // Throws JsonParseError when the table cannot be read.
    static PhraseModel fromJson(const QByteArray &json);

    // The positions i, 0 < i < text.size(), before which a new phrase begins.
    QList<qsizetype> boundaries(const QList<char32_t> &text) const;
    bool startsPhrase(const QList<char32_t> &text, qsizetype i) const;

    qsizetype featureCount() const;
    bool isEmpty() const { return featureCount() == 0; }

private:
    struct Group
    {
        const char *name;
        int offset; // first character of the feature, relative to the gap
        int length; // characters in the feature
    };
    static const std::array<Group, 13> groups;

    static std::uint64_t key(const char32_t *chars, int length);

    std::array<QHash<std::uint64_t, int>, 13> _scores;
    // The sum of all scores: a gap is a boundary when twice the scores it has exceed it.
    std::int64_t _sum = 0;
};
