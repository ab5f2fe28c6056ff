#pragma once

#include <QCoroTask>
#include <QTest>
#include <exception>
#include <optional>

// Runs a task to its end in a local event loop and keeps its value or its exception.
template<class T> struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

namespace detail {
template<class T> QCoro::Task<> captureTask(QCoro::Task<T> task, TaskOutcome<T> *out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}
} // namespace detail

template<class T> TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    TaskOutcome<T> out;
    auto runner = detail::captureTask(std::move(task), &out);
    (void)QTest::qWaitFor([&out] { return out.finished; }, timeoutMs);
    return out;
}

// A task reduced to "it finished" (0) or its exception, so runTask can run tasks without a
// value, and tests that only care about the outcome can drop a value.
inline QCoro::Task<int> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return 0;
}
template<class T> QCoro::Task<int> done(QCoro::Task<T> task)
{
    co_await std::move(task);
    co_return 0;
}
