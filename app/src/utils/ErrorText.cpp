/*
 * Rethrows the stored exception to find its type, trying AppException before the general
 * std::exception. The pointer must not be null.
 */
#include "utils/ErrorText.h"

#include "services/ApiExceptions.h"

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
