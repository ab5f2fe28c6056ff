/*
 * Reads the system clock in whole epoch seconds, shifts it by the stored offset, and converts
 * between epoch seconds and UTC text. toIso and fromIso share one fixed 20-character form.
 * fromClientTime accepts a looser form, checks each field itself and brings the result back to
 * UTC.
 */
#include "Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::int64_t Clock::realNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t Clock::now() const
{
    // The offset is atomic, so it can be changed while another thread reads the time.
    return realNow() + _offset.load();
}

std::string Clock::toIso(std::int64_t epochSeconds)
{
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    // gmtime_r fills the caller's tm rather than a shared one, and gives UTC, which the literal Z
    // in the format promises.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::optional<std::int64_t> Clock::fromIso(const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    if (text.size() != 20
        || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7
        || z != 'Z')
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm takes the fields as UTC; mktime would apply the machine's time zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

std::optional<std::int64_t> Clock::fromClientTime(const std::string &text)
{
    // Stricter than sscanf, which would let blanks and signs through.
    const auto digits = [&](size_t at, size_t count) -> std::optional<int> {
        if (at + count > text.size())
            return std::nullopt;
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto at = [&](size_t i, char c) { return i < text.size() && text[i] == c; };
    if (text.size() > 40 || !at(4, '-') || !at(7, '-') || !(at(10, 'T') || at(10, 't')) || !at(13, ':')
        || !at(16, ':'))
        return std::nullopt;
    const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
               s = digits(17, 2);
    // Checked here because timegm would carry an out-of-range field over, turning 30 February into
    // 1 or 2 March, instead of failing.
    if (!y || !mo || !d || !h || !mi || !s || *y < 1970 || *mo < 1 || *mo > 12 || *d < 1 || *h > 23
        || *mi > 59 || *s > 59)
        return std::nullopt;
    // February has 29 here; the leap test then refuses 29 February in 2100 but accepts it in 2000.
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    if (*d > monthDays[*mo - 1] || (*mo == 2 && *d == 29 && !leap))
        return std::nullopt;
    size_t i = 19;
    // Fraction digits are skipped, not rounded: 12:00:00.9 counts as 12:00:00.
    if (at(i, '.')) {
        ++i;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == start)
            return std::nullopt;
    }
    std::int64_t offset = 0;
    if ((at(i, 'Z') || at(i, 'z')) && i + 1 == text.size()) {
        offset = 0;
    } else if ((at(i, '+') || at(i, '-')) && i + 6 == text.size() && at(i + 3, ':')) {
        const auto oh = digits(i + 1, 2), om = digits(i + 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59)
            return std::nullopt;
        offset = (*oh * 3600 + *om * 60) * (text[i] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = *y - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *d;
    tm.tm_hour = *h;
    tm.tm_min = *mi;
    tm.tm_sec = *s;
    // Local time minus its offset is UTC: 1970-01-01T09:00:00+09:00 gives 32400 - 32400 = 0.
    return static_cast<std::int64_t>(timegm(&tm)) - offset;
}
