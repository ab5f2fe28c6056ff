// Backend answers and identity-service error texts, as they arrive off the wire.
// Input: two bytes choose the status (100 to 599), the rest is the body.
#include "FuzzInput.h"
#include "identity/IdentityErrors.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::silenceQtMessages();
    const std::optional<FuzzInput::Answer> input = FuzzInput::answer(data, size);
    if (!input)
        return 0;
    const int status = input->status;
    const QByteArray &body = input->body;
    const bool success = status >= 200 && status <= 299;

    try {
        const QJsonObject result =
            ApiService::_handleResponse(QStringLiteral("GET"), QStringLiteral("/fuzz"), status, body);
        if (!success)
            std::abort(); // an error status never yields a result
    } catch (const ApiException &e) {
        if (success || e.message().isEmpty())
            std::abort();
    } catch (const AppException &e) {
        if (e.message().isEmpty())
            std::abort();
    } catch (const ResponseFormatError &) {
        if (success)
            std::abort(); // only the error envelope can be malformed
    }

    const QString code = IdentityErrors::codeForServiceMessage(QString::fromUtf8(body));
    if (code.isEmpty())
        std::abort();
    return 0;
}
