// The sign-in receiver's side of the loopback port, where any local process can write: the
// request as it arrives (in pieces), the form it carries and the answer it gets.
// Input: one byte splits the rest into two deliveries; the rest is the bytes on the connection.
#include "FuzzInput.h"
#include "services/oauth/LoopbackReceiver.h"

#include <QUrl>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

const QString path = QStringLiteral("/");
const QString state = QStringLiteral("S-123");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::silenceQtMessages();
    if (size < 1)
        return 0;
    LoopbackReceiver::Limits limits;
    limits.maxHeaderBytes = 512; // small, so the limits are within the fuzzer's reach
    limits.maxBodyBytes = 512;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = qsizetype(data[0]) % (bytes.size() + 1);

    // What the first delivery shows may not contradict what the whole shows: once a request is
    // complete or refused, more bytes do not change that.
    const LoopbackReceiver::Parsed first = LoopbackReceiver::parseRequest(bytes.left(split), limits);
    const LoopbackReceiver::Parsed whole = LoopbackReceiver::parseRequest(bytes, limits);
    if (first.kind != LoopbackReceiver::Parsed::Incomplete) {
        if (whole.kind != first.kind || whole.status != first.status)
            std::abort();
        if (first.kind == LoopbackReceiver::Parsed::Complete
            && (whole.request.method != first.request.method || whole.request.target != first.request.target
                || whole.request.body != first.request.body))
            std::abort();
    }
    if (whole.kind == LoopbackReceiver::Parsed::Refused
        && (whole.message.isEmpty() || whole.status < 400 || whole.status > 599))
        std::abort();
    if (whole.kind == LoopbackReceiver::Parsed::Complete) {
        const LoopbackReceiver::Request &r = whole.request;
        if (r.method.isEmpty() || !r.target.startsWith('/') || r.body.size() > limits.maxBodyBytes)
            std::abort();
        const LoopbackReceiver::Verdict v = LoopbackReceiver::judge(r, path, state);
        if (v.message.isEmpty())
            std::abort();
        if (v.redirect) {
            // Only the awaited redirect is accepted, and only with the state.
            if (v.status != 200 || v.redirect->parameters.value(QStringLiteral("state")) != state)
                std::abort();
            if (v.redirect->code.isEmpty() && v.redirect->error.isEmpty())
                std::abort();
        } else if (v.status < 400) {
            std::abort();
        }
        if (v.message.contains(QStringLiteral("S-123")))
            std::abort(); // the page never echoes what the request carried
    }

    // The form reader on its own: what it reads, written again, reads back the same.
    if (const auto pairs = LoopbackReceiver::parseForm(bytes)) {
        QByteArray again;
        for (const auto &[key, value] : *pairs)
            again += (again.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '='
                     + QUrl::toPercentEncoding(value);
        if (LoopbackReceiver::parseForm(again) != pairs)
            std::abort();
    }
    return 0;
}
