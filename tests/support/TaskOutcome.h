#pragma once

// Following a task the test does not await: `capture` runs it and records its value and that
// it has finished, so the test can wait for `finished` with QTRY_VERIFY.

#include <QCoroTask>
#include <optional>

template<class T> struct Outcome
{
    std::optional<T> value;
    bool finished = false;
};

template<class T> QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> *out)
{
    out->value = co_await std::move(task);
    out->finished = true;
}
