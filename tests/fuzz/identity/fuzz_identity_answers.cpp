// The identity service's answers as they arrive: the status and body of any call, and the
// account look-up that fills the signed-in user.
// Input: two bytes choose the status (100 to 599), the rest is the body.
#include "FuzzInput.h"
#include "identity/IdentityAnswers.h"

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

    const IdentityAnswers::Answer answer = IdentityAnswers::read(status, body);
    const bool success = status >= 200 && status <= 299;
    if (!answer.error && !success)
        std::abort(); // an error status never passes as an answer
    if (answer.error && (answer.error->code.isEmpty() || answer.error->detail.isEmpty()))
        std::abort();
    // The detail goes to the log: it never carries the free text after the service's code.
    if (answer.error && answer.error->detail.contains(QLatin1Char(' '))
        && !answer.error->detail.startsWith("internal-error (HTTP "))
        std::abort();

    IdentityUser user;
    user.uid = QStringLiteral("kept");
    const auto gone = IdentityAnswers::applyLookup(answer.body, &user);
    if (gone) {
        if (gone->code != QLatin1String("user-token-expired") || user.uid != QLatin1String("kept"))
            std::abort(); // a missing user leaves the old one as it was
    } else if (user.isAnonymous != user.providerIds.isEmpty() || user.providerIds.removeDuplicates() != 0) {
        std::abort();
    }
    return 0;
}
