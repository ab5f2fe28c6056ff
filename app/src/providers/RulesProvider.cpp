/*
 * Holds two flags about the user's first steps in memory, fills them from the cache store and
 * writes each one back when its step is done.
 */
#include "providers/RulesProvider.h"

#include "services/CacheService.h"
#include "utils/Notify.h"

void RulesProvider::load()
{
    _rulesAgreed = CacheService::getBool(QLatin1String(CacheKeys::rulesAgreed));
    _onboardingDone = CacheService::getBool(QLatin1String(CacheKeys::onboardingDone));
    // Set after both reads; if one throws, loaded stays as it was.
    _loaded = true;
    emit changed();
}

void RulesProvider::completeOnboarding()
{
    _onboardingDone = true;
    notifyAfter(this, &RulesProvider::changed,
                [] { CacheService::setBool(QLatin1String(CacheKeys::onboardingDone), true); });
}

void RulesProvider::agreeRules()
{
    _rulesAgreed = true;
    notifyAfter(this, &RulesProvider::changed,
                [] { CacheService::setBool(QLatin1String(CacheKeys::rulesAgreed), true); });
}
