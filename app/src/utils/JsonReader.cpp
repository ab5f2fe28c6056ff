/*
 * Reads typed members out of one JSON object. The getters all reach the value through present(),
 * directly or by way of another getter, so missing and null are treated alike; a value of another
 * type ends in fail(), which throws. The getters with a fallback put it in place of an absent
 * value, and the list getters build on array().
 */
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <cmath>

namespace {
// Above this, neighbouring doubles lie at least 2 apart, so a whole number may already be a
// rounded one.
constexpr double maxExactInteger = 9007199254740992.0; // 2^53
}

std::optional<QJsonValue> JsonReader::present(const char *key) const
{
    const QJsonValue v = _object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

void JsonReader::fail(const char *key, const char *expected) const
{
    // For a record "User" and a key "id" the message reads "User.id: expected integer".
    throw JsonParseError(std::string(_record) + "." + key + ": expected " + expected);
}

bool JsonReader::isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // 3.0 passes as an integer and 3.5 fails at trunc(); the bound itself is still accepted.
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= maxExactInteger;
}

QString JsonReader::string(const char *key, const QString &fallback) const
{
    return optString(key).value_or(fallback);
}

std::optional<QString> JsonReader::optString(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, "string");
    return v->toString();
}

bool JsonReader::boolean(const char *key, bool fallback) const
{
    return optBoolean(key).value_or(fallback);
}

std::optional<bool> JsonReader::optBoolean(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(key, "boolean");
    return v->toBool();
}

qint64 JsonReader::integer(const char *key, qint64 fallback) const
{
    return optInteger(key).value_or(fallback);
}

std::optional<qint64> JsonReader::optInteger(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!isInteger(*v))
        fail(key, "integer");
    // isInteger() has bounded the value, so the cast is exact and cannot overflow.
    return static_cast<qint64>(v->toDouble());
}

double JsonReader::number(const char *key, double fallback) const
{
    const auto v = present(key);
    if (!v)
        return fallback;
    // Whole numbers pass here too, since JSON has a single number type.
    if (!v->isDouble())
        fail(key, "number");
    return v->toDouble();
}

QJsonArray JsonReader::array(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return {};
    if (!v->isArray())
        fail(key, "array");
    return v->toArray();
}

QJsonObject JsonReader::object(const char *key) const
{
    return optObject(key).value_or(QJsonObject());
}

std::optional<QJsonObject> JsonReader::optObject(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(key, "object");
    return v->toObject();
}

QList<QJsonObject> JsonReader::objects(const char *key) const
{
    QList<QJsonObject> out;
    for (const QJsonValue &e : array(key)) {
        // One wrong element, null included, fails the whole list, although a null under the key
        // itself gives an empty list.
        if (!e.isObject())
            fail(key, "array of objects");
        out << e.toObject();
    }
    return out;
}

QString JsonReader::textForm(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Whole numbers go through qint64 because QString::number() on a double keeps six
        // significant digits: 1234567 would print as 1.23457e+06. Fractions do take that path, so
        // 3.14159265 becomes 3.14159.
        return isInteger(v) ? QString::number(static_cast<qint64>(v.toDouble()))
                            : QString::number(v.toDouble());
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Both fall out of the switch to the text "null", so texts() keeps one entry for each element.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QStringList JsonReader::texts(const char *key) const
{
    QStringList out;
    for (const QJsonValue &e : array(key))
        out << textForm(e);
    return out;
}
