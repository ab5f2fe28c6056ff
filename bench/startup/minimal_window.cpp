// The baseline: the smallest Qt Quick window of the same size, one coloured rectangle and a
// text, reporting its first frame the way vellix does.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setTitle(QStringLiteral("baseline"));
    view.setGeometry(10, 10, 1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { color: '#fff8f5'; Text { anchors.centerIn: parent; "
                      "text: 'baseline'; font.pixelSize: 28 } }",
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (root == nullptr)
        return 1;
    view.setContent(QUrl(), &component, root);
    bool seen = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (seen)
            return;
        seen = true;
        std::fprintf(stderr, "[baseline] first frame: %lld ms\n",
                     static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stderr);
    });
    view.show();
    return QGuiApplication::exec();
}
