#pragma once

// What every fuzz target does with its input before the code under test sees it.

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace FuzzInput {

// Qt's log messages off for the whole run (the code under test logs what it refuses; printing
// that for every input would slow the fuzzer to a crawl). Cheap to call on every input.
inline void silenceQtMessages()
{
    static const bool silenced = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(silenced);
}

// An HTTP answer: two bytes choose the status (100 to 599), the rest is the body. Nothing for
// an input shorter than two bytes.
struct Answer
{
    int status = 0;
    QByteArray body;
};
inline std::optional<Answer> answer(const uint8_t *data, size_t size)
{
    if (size < 2)
        return std::nullopt;
    return Answer{100 + ((data[0] | (data[1] << 8)) % 500),
                  QByteArray(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2))};
}

} // namespace FuzzInput
