/*
 * Keeps each key beside its value already written as JSON text, so toJson() only joins the pieces
 * in order. The insert() overloads turn their argument into text and pass it to insertWritten(),
 * which replaces or appends. A nested object is written at the moment it is inserted, so later
 * changes to it do not show up here.
 */
#include "utils/OrderedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One value as Qt writes it in compact form. Qt writes only objects and arrays as documents,
// so a lone value goes out as the only element of an array, without the brackets.
QByteArray written(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // The value 5 becomes [5], and dropping the first and last byte leaves 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

OrderedJsonObject::OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    for (const auto &[key, value] : members)
        insert(key, value);
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    // Returns before written(), so an undefined value never becomes text; removing an absent key
    // changes nothing.
    if (value.isUndefined()) {
        _members.removeIf([&key](const auto &member) { return member.first == key; });
        return *this;
    }
    return insertWritten(key, written(value));
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &value)
{
    return insertWritten(key, value.toJson());
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QList<OrderedJsonObject> &values)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        text += values.at(i).toJson();
    }
    text += ']';
    return insertWritten(key, std::move(text));
}

OrderedJsonObject &OrderedJsonObject::insertWritten(const QString &key, QByteArray text)
{
    for (auto &member : _members) {
        // The search keeps keys unique. Inserting a, b and then a again leaves the order a, b,
        // with the new value under a.
        if (member.first == key) {
            member.second = std::move(text);
            return *this;
        }
    }
    _members.append({key, std::move(text)});
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList out;
    for (const auto &member : _members)
        out << member.first;
    return out;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < _members.size(); ++i) {
        if (i > 0)
            out += ',';
        // The key goes through written() too, so quotes and escapes in it follow Qt's rules.
        out += written(QJsonValue(_members.at(i).first));
        out += ':';
        out += _members.at(i).second;
    }
    out += '}';
    return out;
}
