// The phrase model as read from its JSON table, and phrase joining over any text.
// Input: the table, then a 0xFF byte, then the text (UTF-8, or UTF-16 when the text part
// starts with 0xFE). Without the separator the whole input is both.
#include "FuzzInput.h"
#include "utils/JapanesePhrases.h"
#include "utils/JsonReader.h"
#include "utils/PhraseModel.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {
void check(const QString &text, const PhraseModel &model)
{
    const QString shown = JapanesePhrases::joined(text, model);
    // Joining only ever adds joiners: taking them out gives the text back.
    if (JapanesePhrases::withoutJoiners(shown) != JapanesePhrases::withoutJoiners(text))
        std::abort();
    if (!text.contains(QChar(JapanesePhrases::joiner)))
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.at(i) == QChar(JapanesePhrases::joiner)
                && (i == 0 || i + 1 == shown.size() || shown.at(i - 1).isHighSurrogate()))
                std::abort(); // at an end, or inside a surrogate pair
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::silenceQtMessages();
    static const PhraseModel fixed =
        PhraseModel::fromJson(R"({"UW4":{"を":-500,"の":-300},"UW3":{"を":900,"、":1200},)"
                              R"("BW2":{"です":-700},"TW4":{"ください":400}})");

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype cut = input.indexOf('\xff');
    const QByteArray table = cut < 0 ? input : input.left(cut);
    const QByteArray rest = cut < 0 ? input : input.mid(cut + 1);
    const QString text =
        rest.startsWith('\xfe')
            ? QString(reinterpret_cast<const QChar *>(rest.constData() + 1), (rest.size() - 1) / 2)
            : QString::fromUtf8(rest);

    check(text, fixed);
    try {
        const PhraseModel model = PhraseModel::fromJson(table);
        check(text, model);
    } catch (const JsonParseError &) {
    }
    return 0;
}
