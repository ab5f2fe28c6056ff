#pragma once

#include <QPointer>
#include <QQmlEngine>

// The shell creates each shared notifier once and hands that instance to QML as the type's
// singleton. A class adds QML_SINGLETON and derives from QmlSingleton<Itself>.
template<class T> class QmlSingleton
{
public:
    static T *create(QQmlEngine *, QJSEngine *)
    {
        Q_ASSERT_X(s_instance, "QmlSingleton", "the shell must set the instance before QML asks for it");
        QQmlEngine::setObjectOwnership(s_instance.data(), QQmlEngine::CppOwnership);
        return s_instance.data();
    }
    static void setInstance(T *instance) { s_instance = instance; }
    static T *instance() { return s_instance.data(); }

private:
    static inline QPointer<T> s_instance;
};
