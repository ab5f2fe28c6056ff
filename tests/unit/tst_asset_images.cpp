// Pictures of the assets directory for QML (AssetImages, AppPaths.picture): the requested
// size as an upper bound, nothing outside the directory, and no image plug-in loaded for a
// PNG, which is what keeps them out of start-up.

#include "TestSupport.h"
#include "utils/AppPaths.h"
#include "utils/AssetImages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// VELLIX_OUTPUT_DIR has to expand to a string literal, as it is joined to the path at compile
// time. The two tests that read from here rely on icon.png being 192 by 192.
const QString productAssets = QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets");

// The file names of Qt's image plug-ins mapped into this process.
QStringList mappedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList names;
    // The placeholder entry makes the list non-empty, so the callers' isEmpty() checks fail
    // instead of passing when nothing could be inspected.
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("(maps unreadable)")};
    // Everything is read at once because files under /proc report a size of 0, which makes a loop
    // on atEnd() stop too early.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("/imageformats/"))
            continue;
        // A line ending in "/imageformats/libqjpeg.so" gives "libqjpeg.so". A library is usually
        // mapped in several segments, one line each, hence the check for repeats.
        const QString file = QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
        if (!names.contains(file))
            names.append(file);
    }
    return names;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, so that order is part of the
// test. The assets directory is set by a static call and outlives a test, which is why each test
// sets its own before asking for a picture.
class TestAssetImages : public QObject
{
    Q_OBJECT

private slots:
    // First: plug-ins stay loaded once anything loads them.
    void aPngLoadsNoImagePlugin()
    {
        AppPaths::setAssetsDir(productAssets);
        AssetImages images;
        QSize size;
        const QImage icon = images.requestImage(QStringLiteral("icon.png"), &size, QSize(192, 192));
        QCOMPARE(icon.size(), QSize(192, 192));
        QCOMPARE(size, QSize(192, 192));
        QVERIFY2(mappedImagePlugins().isEmpty(), qPrintable(mappedImagePlugins().join(' ')));
    }

    void qmlImageShowsAnAssetPicture()
    {
        AppPaths::setAssetsDir(productAssets);
        TestSupport::LogCapture log;
        QQmlEngine engine; // no provider added here: the AppPaths singleton brings it
        QQmlComponent component(&engine);
        // With asynchronous set to false the picture is loaded inside create(), so its status can
        // be read at once, without running an event loop.
        component.setData("import QtQuick\nimport Zelora\n"
                          "Image { source: AppPaths.picture(\"icon.png\"); asynchronous: false }",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QCOMPARE(image->property("source").toUrl(), QUrl(QStringLiteral("image://asset/icon.png")));
        QCOMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(image->property("sourceSize").toSize(), QSize(192, 192));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
        QVERIFY2(mappedImagePlugins().isEmpty(), qPrintable(mappedImagePlugins().join(' ')));
    }

    void requestedSizeIsAnUpperBound_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        // A default QSize is -1 by -1, which is invalid and so sets no bound.
        QTest::newRow("none") << QSize() << QSize(100, 50);
        QTest::newRow("larger: never up") << QSize(400, 400) << QSize(100, 50);
        QTest::newRow("square bound") << QSize(50, 50) << QSize(50, 25);
        // A side of 0 is unbounded: 40 of 100 is a factor of 0.4, so the height becomes 50 * 0.4 =
        // 20.
        QTest::newRow("width only") << QSize(40, 0) << QSize(40, 20);
        QTest::newRow("height only") << QSize(0, 10) << QSize(20, 10);
        // The exact height is 33 / 100 * 50 = 16.5, which has to come out as 17 and not 16.
        QTest::newRow("rounded like Qt") << QSize(33, 33) << QSize(33, 17);
    }
    void requestedSizeIsAnUpperBound()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
        QImage wide(100, 50, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(dir.filePath(QStringLiteral("images/wide.png")), "png"));
        AppPaths::setAssetsDir(dir.path());
        AssetImages images;
        QSize size;
        const QImage read = images.requestImage(QStringLiteral("images/wide.png"), &size, requested);
        QCOMPARE(read.size(), expected);
        QCOMPARE(size, QSize(100, 50)); // the original size, as Qt asks of a provider
    }

    void nothingOutsideTheDirectoryNorMissing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << QStringLiteral("../outside.png");
        QTest::newRow("parent inside the path") << QStringLiteral("images/../../outside.png");
        QTest::newRow("absolute") << QStringLiteral("/outside.png"); // made absolute below
        QTest::newRow("missing") << QStringLiteral("images/missing.png");
        QTest::newRow("empty") << QString();
    }
    void nothingOutsideTheDirectoryNorMissing()
    {
        QFETCH(QString, id);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("assets/images")));
        // The picture really exists one level above the assets directory, where both "parent" rows
        // lead. A null result there therefore comes from a refusal and not from a file that isn't
        // there.
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(root.filePath(QStringLiteral("outside.png")), "png"));
        // The rows are built before this temporary directory exists, so the absolute path can only
        // be completed here.
        if (id.startsWith(QLatin1Char('/')))
            id = root.path() + id; // a picture that is there, outside the directory
        AppPaths::setAssetsDir(root.filePath(QStringLiteral("assets")));
        TestSupport::LogCapture log;
        AssetImages images;
        QSize size(-1, -1);
        QVERIFY(images.requestImage(id, &size, QSize()).isNull());
        // A null image alone is not enough: each row, the empty id included, must also leave a
        // line in the log.
        QVERIFY(log.contains(QStringLiteral("[AssetImages] ")));
    }
};

// The GUI variant of the main function is needed because these tests create a Qt Quick item.
QTEST_MAIN(TestAssetImages)
#include "tst_asset_images.moc"
