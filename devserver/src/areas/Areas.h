/*
 * Gathers the functions that register the backend's routes, and calls them all on one Router
 * through addAllRoutes.
 */
#pragma once

// A declaration is enough, as the router is merely passed on by reference.
class Router;

// One file per area of the backend; each adds its routes here.
void addAccountRoutes(Router &router);
void addServerInfoRoutes(Router &router);
void addSlimeRoutes(Router &router);
void addDevRoutes(Router &router);
void addOAuthRoutes(Router &router);
void addSiteRoutes(Router &router);
void addHeadRoutes(Router &router);
void addPointRoutes(Router &router);
void addPlayerRoutes(Router &router);
void addStoreRoutes(Router &router);
void addGuildRoutes(Router &router);
void addProfileCardRoutes(Router &router);
void addGiftCodeRoutes(Router &router);
void addRankingRoutes(Router &router);
void addTitleRoutes(Router &router);
void addChatRoutes(Router &router);
void addPostRoutes(Router &router);
void addTradeRoutes(Router &router);

// A new area needs both a declaration above and a call here; without the call its routes are not
// registered. Being inline, the definition can sit in a header that several sources include.
inline void addAllRoutes(Router &router)
{
    addAccountRoutes(router);
    addServerInfoRoutes(router);
    addSlimeRoutes(router);
    addDevRoutes(router);
    addOAuthRoutes(router);
    addSiteRoutes(router);
    addHeadRoutes(router);
    addPointRoutes(router);
    addPlayerRoutes(router);
    addStoreRoutes(router);
    addGuildRoutes(router);
    addProfileCardRoutes(router);
    addGiftCodeRoutes(router);
    addRankingRoutes(router);
    addTitleRoutes(router);
    addChatRoutes(router);
    addPostRoutes(router);
    addTradeRoutes(router);
}
