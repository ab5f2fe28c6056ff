#pragma once

// A few lines of test harness for the cross-built checks: no test framework builds for
// mingw-w64 from Debian's packages, and Wine runs plain console programs best.

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace check {

struct Counts
{
    int passed = 0;
    int failed = 0;
};

inline Counts &counts()
{
    static Counts c;
    return c;
}

inline void record(bool ok, const char *file, int line, const std::string &what)
{
    if (ok) {
        ++counts().passed;
        return;
    }
    ++counts().failed;
    std::printf("FAIL %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

// Printable forms for failure messages; bytes outside ASCII are shown as \xNN.
inline std::string text(const std::string &value)
{
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + "\"";
}
inline std::string text(const char *value)
{
    return text(std::string(value));
}
inline std::string text(bool value)
{
    return value ? "true" : "false";
}
template<typename T>
std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, std::string> text(T value)
{
    return std::to_string(value);
}
inline std::string text(const std::vector<std::string> &values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + text(values[i]);
    return out + "]";
}

template<typename A, typename B>
void recordEqual(const A &actual, const B &expected, const char *file, int line, const std::string &what)
{
    const bool ok = actual == expected;
    record(ok, file, line, ok ? what : what + ": got " + text(actual) + ", want " + text(expected));
}

// Ends the program's output with the line the test runner looks for.
inline int summary()
{
    std::printf("%d passed, %d failed\n", counts().passed, counts().failed);
    std::fflush(stdout);
    return counts().failed == 0 && counts().passed > 0 ? 0 : 1;
}

} // namespace check

#define CHECK(cond, what) ::check::record(static_cast<bool>(cond), __FILE__, __LINE__, (what))
#define CHECK_EQ(actual, expected, what)                                                                     \
    ::check::recordEqual((actual), (expected), __FILE__, __LINE__, (what))
