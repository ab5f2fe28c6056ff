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
        // The peak memory at this moment, as vellix reports it.
        long peakKiB = -1;
        if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmHWM: %ld", &peakKiB) == 1)
                    break;
            std::fclose(status);
        }
        std::fprintf(stderr, "[baseline] first frame: %lld ms, peak %ld KiB\n",
                     static_cast<long long>(sinceStart.elapsed()), peakKiB);
        std::fflush(stderr);
    });
    view.show();
    return QGuiApplication::exec();
}
