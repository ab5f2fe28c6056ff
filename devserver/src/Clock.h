#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// Wall clock for stored data. Tests shift it through the control API to reach
// expiry rules (link cooldowns, code lifetimes) without waiting.
class Clock
{
public:
    std::int64_t now() const;
    std::string nowIso() const { return toIso(now()); }
    void setOffset(std::int64_t seconds) { _offset = seconds; }
    std::int64_t offset() const { return _offset; }

    // Real time, for token expiry: tokens come from the identity emulator's clock.
    static std::int64_t realNow();
    static std::string toIso(std::int64_t epochSeconds);
    static std::optional<std::int64_t> fromIso(const std::string &text);
    // A time a client sent: "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z" or "+09:00".
    static std::optional<std::int64_t> fromClientTime(const std::string &text);

private:
    std::atomic<std::int64_t> _offset{0};
};
