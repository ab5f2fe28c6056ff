#pragma once

#include <QCoroTask>
#include <QString>
#include <utility>

// Starts a task that nobody awaits and lets it run to its end on its own. A failure has no
// caller to go to, so it is written to the debug log under `component` ("[<component>] ...")
// and dropped; nothing escapes into the event loop.
void startDetached(QCoro::Task<> task, const char *component);

namespace detail {
template<class T> QCoro::Task<> withoutValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// The same for a task whose value nobody wants.
template<class T> void startDetached(QCoro::Task<T> task, const char *component)
{
    startDetached(detail::withoutValue(std::move(task)), component);
}
