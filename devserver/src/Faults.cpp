/*
 * Decides from a seeded random generator which requests are delayed, dropped, failed or given a
 * wrong difference, with settings and generator guarded by one mutex.
 */
#include "Faults.h"

void FaultInjector::set(const Settings &settings)
{
    std::lock_guard lock(_mutex);
    _settings = settings;
    _random.seed(settings.seed);
}

void FaultInjector::clear()
{
    std::lock_guard lock(_mutex);
    _settings.reset();
}

std::optional<FaultInjector::Settings> FaultInjector::settings() const
{
    std::lock_guard lock(_mutex);
    return _settings;
}

FaultInjector::Decision FaultInjector::roll()
{
    std::lock_guard lock(_mutex);
    Decision decision;
    // Without settings nothing is drawn, and the default decision leaves the request alone.
    if (!_settings)
        return decision;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const double drop = chance(_random);
    const double error = chance(_random);
    const double wrongDelta = chance(_random);
    decision.delayMs = _settings->delayMs;
    decision.drop = drop < _settings->dropRate;
    // A drop wins over an error, so both are never set together.
    decision.error = !decision.drop && error < _settings->errorRate;
    decision.wrongDelta = wrongDelta < _settings->wrongDeltaRate;
    return decision;
}
