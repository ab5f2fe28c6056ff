/*
 * Forwards balance and transaction requests to the ApiService given at construction, or to the
 * shared one when none was given; the choice is made at each call.
 */
#include "services/PointsService.h"

#include "services/ApiService.h"

PointsService &PointsService::instance()
{
    static PointsService service;
    return service;
}

PointsService::PointsService(ApiService *api)
    : _api(api)
{}

QCoro::Task<PointTransactionPage> PointsService::getTransactions(QString accountType, int page)
{
    ApiService &api = _api ? *_api : ApiService::instance();
    co_return co_await api.getPointsTransactions(accountType, page);
}

QCoro::Task<qint64> PointsService::getBalance(QString accountType)
{
    ApiService &api = _api ? *_api : ApiService::instance();
    co_return co_await api.getPointsBalance(accountType);
}
