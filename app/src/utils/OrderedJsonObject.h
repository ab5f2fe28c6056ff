#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// A JSON object that is written with its members in the order they were given. QJsonObject
// sorts its keys, and the backend's request bodies have a stated key order.
class OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members);

    // Adds a member at the end, or gives an existing key its new value where it stands. An
    // undefined value removes the key, as in QJsonObject. An object inside a QJsonValue is
    // written by Qt, sorted; pass an OrderedJsonObject to keep its order.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);
    OrderedJsonObject &insert(const QString &key, const QList<OrderedJsonObject> &values);

    bool isEmpty() const { return _members.isEmpty(); }
    QStringList keys() const;
    // Compact UTF-8 JSON text: byte for byte what QJsonDocument's compact form writes, apart
    // from the order of the keys.
    QByteArray toJson() const;

private:
    OrderedJsonObject &insertWritten(const QString &key, QByteArray written);

    QList<std::pair<QString, QByteArray>> _members; // key, value as JSON text
};
