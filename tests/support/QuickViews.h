#pragma once

#include <QByteArray>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariantMap>
#include <memory>

// Windows showing the application's QML module, which is imported from the resources.
namespace QuickViews {

// Loads `source` into `view` with the root item sized to the view, and shows the window.
// Whether it loaded is view.status(); the window may not be exposed yet. Import paths in
// `moreImports` come after the resources and so are searched before them.
inline void open(QQuickView &view, const QUrl &source, QSize size, const QVariantMap &properties = {},
                 const QStringList &moreImports = {})
{
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    for (const QString &path : moreImports)
        view.engine()->addImportPath(path);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    view.setInitialProperties(properties);
    view.setSource(source);
    if (view.status() != QQuickView::Ready)
        qWarning() << view.errors();
    view.show();
}

// A window showing the QML document `qml`, `size` large and exposed; null when the document
// does not load or the window never shows.
inline std::unique_ptr<QQuickView> showDocument(const QByteArray &qml, QSize size,
                                                QQuickView::ResizeMode resizeMode)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(resizeMode);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Window.qml")));
    if (component.isError()) {
        qWarning() << component.errorString();
        return nullptr;
    }
    view->setContent(QUrl(), &component, component.create());
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

} // namespace QuickViews
