#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The host registers its platform plug-ins here, by name and in a fixed order; the
// application looks them up by name. Header-only: the host never links the application.
class PlatformRegistry
{
public:
    // Every plug-in the host knows, in the order it registers them.
    static QStringList order()
    {
        return {QStringLiteral("file_selector"), QStringLiteral("secure_store"),
                QStringLiteral("firebase_auth"), QStringLiteral("firebase_core"),
                QStringLiteral("webview"),       QStringLiteral("device_info"),
                QStringLiteral("url_launcher")};
    }

    // Returns false (and registers nothing) for an unknown name, a name registered twice, or a
    // name that would break the fixed order.
    bool add(const QString &name, QObject *plugin)
    {
        const int rank = order().indexOf(name);
        if (rank < 0 || plugin == nullptr
            || (!_entries.isEmpty() && order().indexOf(_entries.last().name) >= rank))
            return false;
        _entries.append({name, plugin});
        return true;
    }

    QObject *find(const QString &name) const
    {
        for (const auto &e : _entries)
            if (e.name == name)
                return e.plugin;
        return nullptr;
    }

    template<class T> T *find(const QString &name) const { return qobject_cast<T *>(find(name)); }

    QStringList names() const
    {
        QStringList out;
        for (const auto &e : _entries)
            out << e.name;
        return out;
    }

private:
    struct Entry
    {
        QString name;
        QPointer<QObject> plugin;
    };
    QList<Entry> _entries;
};
