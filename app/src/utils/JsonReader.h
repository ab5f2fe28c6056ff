#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A record could not be read from the backend's answer: a key held another JSON type than the
// record allows. Deliberately not an AppException, so reporting shows the generic message.
class JsonParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Strict reading of one JSON object: a missing or null key gives the default (or nothing);
// a key present with another type throws JsonParseError naming the record and the key.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, const char *record)
        : _object(object)
        , _record(record)
    {}

    QString string(const char *key, const QString &fallback = {}) const;
    std::optional<QString> optString(const char *key) const;
    bool boolean(const char *key, bool fallback = false) const;
    std::optional<bool> optBoolean(const char *key) const;
    // A JSON number without a fraction part, within the range a double holds exactly.
    qint64 integer(const char *key, qint64 fallback = 0) const;
    std::optional<qint64> optInteger(const char *key) const;
    double number(const char *key, double fallback = 0) const;
    QJsonArray array(const char *key) const;
    QJsonObject object(const char *key) const;
    std::optional<QJsonObject> optObject(const char *key) const;

    // Every element of the named array in its text form: texts as they are, anything else as
    // it prints (3, true, null, compact JSON).
    QStringList texts(const char *key) const;
    static QString textForm(const QJsonValue &value);

    // Every element of the named array must be an object.
    QList<QJsonObject> objects(const char *key) const;

    [[noreturn]] void fail(const char *key, const char *expected) const;

    static bool isInteger(const QJsonValue &value);

private:
    // The value, or nothing when it is missing or null.
    std::optional<QJsonValue> present(const char *key) const;

    QJsonObject _object;
    const char *_record;
};
