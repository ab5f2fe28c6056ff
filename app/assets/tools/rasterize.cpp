// Build-time helper: renders one SVG into a PNG or JPEG of the given pixel size.
//   rasterize input.svg output.{png,jpg} width height
// Any problem (unreadable or invalid SVG, unsupported content, bad size, failed write)
// ends with a message on stderr and a nonzero exit, so the build stops instead of
// shipping a blank or half-drawn picture.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Sizes beyond this are a typo, not a picture.
constexpr int kMaxSide = 8192;

QStringList g_svgWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QSvgRenderer reports unsupported or broken content only as log warnings; keep them
    // so a picture that would render differently from its source fails the build.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        const QString category = context.category ? QString::fromUtf8(context.category) : QString();
        g_svgWarnings.append(category.isEmpty() || category == QLatin1String("default")
                                 ? message
                                 : category + QLatin1String(": ") + message);
    }
}

int fail(const QString &message)
{
    std::fprintf(stderr, "rasterize: %s\n", qPrintable(message));
    return 1;
}

bool parseSide(const QString &text, int &side)
{
    bool ok = false;
    side = text.toInt(&ok);
    return ok && side > 0 && side <= kMaxSide;
}

// Content that Qt 6.4 skips without a word, while newer Qt versions draw it: a picture
// using it would look different per platform. Text would be drawn with whatever fonts
// the build machine has, so pictures carry their lettering as paths instead.
QString findUnsupported(const QByteArray &svg)
{
    static const QStringList textElements = {
        QStringLiteral("text"),
        QStringLiteral("tspan"),
        QStringLiteral("textArea"),
    };
    static const QStringList elements = {
        QStringLiteral("clipPath"), QStringLiteral("mask"),          QStringLiteral("filter"),
        QStringLiteral("pattern"),  QStringLiteral("foreignObject"),
    };
    static const QStringList attributes = {
        QStringLiteral("clip-path"),
        QStringLiteral("mask"),
        QStringLiteral("filter"),
    };
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString name = xml.name().toString();
        if (textElements.contains(name)) {
            return QStringLiteral("line %1: <%2> would depend on the fonts of the build machine; convert "
                                  "lettering to paths")
                .arg(xml.lineNumber())
                .arg(name);
        }
        if (elements.contains(name)) {
            return QStringLiteral("line %1: <%2> is not supported by every Qt version we build with")
                .arg(xml.lineNumber())
                .arg(name);
        }
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            const QString attributeName = attribute.name().toString();
            if (attributes.contains(attributeName)) {
                return QStringLiteral(
                           "line %1: the attribute %2 is not supported by every Qt version we build with")
                    .arg(xml.lineNumber())
                    .arg(attributeName);
            }
        }
    }
    if (xml.hasError()) {
        return QStringLiteral("is not well-formed XML (line %1: %2)")
            .arg(xml.lineNumber())
            .arg(xml.errorString());
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        return fail(QStringLiteral("usage: rasterize input.svg output.{png,jpg} width height"));
    }
    const QString input = args.at(1);
    const QString output = args.at(2);

    int width = 0;
    int height = 0;
    if (!parseSide(args.at(3), width) || !parseSide(args.at(4), height)) {
        return fail(QStringLiteral("width and height must be whole numbers from 1 to %1, got '%2' and '%3'")
                        .arg(kMaxSide)
                        .arg(args.at(3), args.at(4)));
    }

    const QString suffix = QFileInfo(output).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    if (!jpeg && suffix != QLatin1String("png")) {
        return fail(QStringLiteral("%1: output must end in .png, .jpg or .jpeg").arg(output));
    }

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("%1: cannot read: %2").arg(input, file.errorString()));
    }
    const QByteArray svg = file.readAll();
    file.close();
    if (svg.trimmed().isEmpty()) {
        return fail(QStringLiteral("%1: file is empty").arg(input));
    }
    if (const QString problem = findUnsupported(svg); !problem.isEmpty()) {
        return fail(QStringLiteral("%1: %2").arg(input, problem));
    }

    qInstallMessageHandler(collectWarnings);
    QSvgRenderer renderer;
    const bool loaded = renderer.load(svg);
    if (!loaded || !renderer.isValid()) {
        qInstallMessageHandler(nullptr);
        return fail(QStringLiteral("%1: not a valid SVG document%2")
                        .arg(input, g_svgWarnings.isEmpty()
                                        ? QString()
                                        : QLatin1String(": ") + g_svgWarnings.join(QLatin1String("; "))));
    }
    if (renderer.viewBoxF().isEmpty()) {
        qInstallMessageHandler(nullptr);
        return fail(QStringLiteral("%1: the document has no size (set width/height or viewBox)").arg(input));
    }

    // JPEG has no alpha channel: paint onto opaque white so transparent edges stay light.
    QImage image(width, height, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    qInstallMessageHandler(nullptr);
    if (!g_svgWarnings.isEmpty()) {
        return fail(QStringLiteral("%1: the renderer reported problems: %2")
                        .arg(input, g_svgWarnings.join(QLatin1String("; "))));
    }

    if (!QDir().mkpath(QFileInfo(output).absolutePath())) {
        return fail(QStringLiteral("%1: cannot create the output folder").arg(output));
    }
    // Write next to the target and rename, so an interrupted build never leaves a
    // truncated picture that looks up to date.
    const QString partial = output + QLatin1String(".part");
    QImageWriter writer(partial, jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
    // For PNG the quality is the inverse of the zlib effort: 0 gives the smallest file.
    writer.setQuality(jpeg ? 92 : 0);
    if (!writer.write(image)) {
        QFile::remove(partial);
        return fail(QStringLiteral("%1: cannot write: %2").arg(output, writer.errorString()));
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        QFile::remove(partial);
        return fail(QStringLiteral("%1: cannot replace the previous file").arg(output));
    }
    return 0;
}
