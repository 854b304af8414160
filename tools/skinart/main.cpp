// skinart: draws every picture of the program's golden skin and writes them into the
// source tree, together with the resource list that builds them into the program.
//
//   skinart [ROOT]     ROOT defaults to the source directory this tool was built from.
//
// Outputs: resources/pictures/*.png (with @2x variants) and *.jpg, resources/resources.qrc,
// and the run-time state pictures under demo/images/.
#include "skinart.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

bool writeImage(const QImage &img, const QString &path, const char *format, int quality)
{
    QImageWriter writer(path, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (qstrcmp(format, "jpeg") == 0)
        writer.setOptimizedWrite(true);
    if (!writer.write(img)) {
        std::fprintf(stderr, "skinart: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

bool makeDir(const QString &path)
{
    if (QDir().mkpath(path))
        return true;
    std::fprintf(stderr, "skinart: cannot create %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    const QString root = args.size() > 1 ? args.at(1) : QStringLiteral(MAVO_SOURCE_DIR);
    const QString pictures = root + QStringLiteral("/resources/pictures");
    if (!makeDir(pictures))
        return EXIT_FAILURE;

    QStringList listed;
    int written = 0;
    bool ok = true;

    auto pictureList = skinart::pictograms();
    for (auto &pic : skinart::statePictures())
        pictureList.push_back(pic);

    for (const skinart::Picture &pic : pictureList) {
        for (int scale : {1, 2}) {
            const QImage img = skinart::render(pic, scale).convertToFormat(QImage::Format_ARGB32);
            const QString file = pic.name + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            ok = writeImage(img, pictures + QLatin1Char('/') + file, "png", -1) && ok;
            listed << QStringLiteral("pictures/") + file;
            ++written;
            if (pic.demoToo) {
                const QString dir = root + QStringLiteral("/demo/") + pic.demoDir;
                ok = makeDir(dir) && writeImage(img, dir + QLatin1Char('/') + file, "png", -1) && ok;
                ++written;
            }
        }
    }

    for (const skinart::Backdrop &b : skinart::backdrops()) {
        QImage img(b.size, QImage::Format_RGB32);
        b.draw(img);
        const QString file = b.name + QStringLiteral(".jpg");
        ok = writeImage(img, pictures + QLatin1Char('/') + file, "jpeg", 92) && ok;
        listed << QStringLiteral("pictures/") + file;
        ++written;
    }

    listed.sort();
    QSaveFile qrc(root + QStringLiteral("/resources/resources.qrc"));
    if (qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&qrc);
        out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
        for (const QString &f : listed)
            out << "    <file>" << f << "</file>\n";
        out << "</qresource>\n</RCC>\n";
        out.flush();
        if (!qrc.commit()) {
            std::fprintf(stderr, "skinart: cannot write resources.qrc: %s\n", qPrintable(qrc.errorString()));
            ok = false;
        }
    } else {
        std::fprintf(stderr, "skinart: cannot write resources.qrc: %s\n", qPrintable(qrc.errorString()));
        ok = false;
    }

    std::printf("skinart: %d files written under %s\n", written, qPrintable(root));
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
