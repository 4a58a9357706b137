// Build tool: scales an equirectangular world map to the size the globe samples and writes it
// as the JPEG that core embeds among its resources.
//
// Usage: kelvane_make_earth_texture SOURCE OUTPUT WIDTH HEIGHT

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>

namespace {

constexpr int kJpegQuality = 90;
constexpr int kMaxSide = 8192;

int fail(const QString &message)
{
    std::fprintf(stderr, "kelvane_make_earth_texture: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return fail("usage: kelvane_make_earth_texture SOURCE OUTPUT WIDTH HEIGHT");

    bool widthOk = false, heightOk = false;
    const int width = args[3].toInt(&widthOk);
    const int height = args[4].toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return fail(QStringLiteral("invalid size %1x%2").arg(args[3], args[4]));

    QImageReader reader(args[1]);
    const QImage source = reader.read();
    if (source.isNull())
        return fail(QStringLiteral("cannot read %1: %2").arg(args[1], reader.errorString()));

    const QImage scaled =
        source.convertToFormat(QImage::Format_RGB32)
            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(args[2], "jpg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(scaled))
        return fail(QStringLiteral("cannot write %1: %2").arg(args[2], writer.errorString()));
    return 0;
}
