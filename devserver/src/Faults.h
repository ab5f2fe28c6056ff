#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>

// Trouble a group of routes can be told to make, so that a client's handling of a slow or
// flaky network, and of a difference that does not add up, can be tried against this server.
// Off until set; held in memory only.
class FaultInjector
{
public:
    struct Settings
    {
        std::int64_t delayMs = 0;
        double dropRate = 0;
        double errorRate = 0;
        double wrongDeltaRate = 0;
        std::uint64_t seed = 0;
    };

    // What happens to one request.
    struct Decision
    {
        std::int64_t delayMs = 0;
        bool drop = false;  // close the connection without an answer; the request is not carried out
        bool error = false; // answer 500 "internal"; the request is not carried out
        bool wrongDelta = false;
    };

    // Starts over with these settings; the same seed gives the same sequence of decisions.
    void set(const Settings &settings);
    void clear();
    std::optional<Settings> settings() const;
    // Draws the fate of the next request: three draws each time, whatever comes of them, so a
    // seed replays the same run.
    Decision roll();

private:
    mutable std::mutex _mutex;
    std::optional<Settings> _settings;
    std::mt19937_64 _random;
};
