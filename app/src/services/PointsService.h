#pragma once

#include <QCoroTask>
#include <QString>

#include "models/PointTransaction.h"

class ApiService;

// Point balances of the user's game accounts ("main" or "sub").
class PointsService
{
public:
    static PointsService &instance();
    explicit PointsService(ApiService *api = nullptr);

    QCoro::Task<qint64> getBalance(QString accountType);
    QCoro::Task<PointTransactionPage> getTransactions(QString accountType, int page);

private:
    ApiService *_api;
};
