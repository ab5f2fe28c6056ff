/*
 * Awaits the task inside a wrapper coroutine that catches every exception and logs it; the tag is
 * a by-value parameter, so it outlives the caller.
 */
#include "utils/Detached.h"

#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

namespace {
QCoro::Task<> runDetached(QCoro::Task<> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(tag + errorText(std::current_exception()));
    }
}
} // namespace

void startDetached(QCoro::Task<> task, const char *component)
{
    runDetached(std::move(task), QStringLiteral("[%1] ").arg(QLatin1String(component)));
}
