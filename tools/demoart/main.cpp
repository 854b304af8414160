// demoart: draws the pictures of the demo question bank and writes them as
// demo/pictures/<Id>.jpg. Each picture is tied to its question by the question's id and
// by a piece of its text, which is checked against demo/examdata.xml before anything is
// written, so that a reordered bank cannot silently get the wrong pictures.
//
//   demoart [output folder]     (default: demo/pictures of the source tree)

#include "demoart.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QStringDecoder>
#include <QTextStream>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

namespace {

struct Picture {
    int id;
    QString textPart;   // a piece of the question's text the picture belongs to
    QString shows;      // what the picture shows, for the listing
    std::function<void(QPainter &)> draw;
};

using namespace demoart;

std::vector<Picture> pictures()
{
    const auto sign = [](void (*face)(QPainter &, QPointF, qreal), qreal size) {
        return [face, size](QPainter &p) { signPicture(p, face, size); };
    };
    return {
        {2, QStringLiteral("этот знак, установленный перед перекрёстком"),
         QStringLiteral("знак 2.4 «Уступите дорогу»"), sign(signGiveWay, 150)},
        {5, QStringLiteral("перекрёсток равнозначных дорог"),
         QStringLiteral("перекрёсток равнозначных дорог: красный прямо, синий справа, зелёный слева"),
         sceneEqualCrossroads},
        {8, QStringLiteral("в зоне действия этого знака"),
         QStringLiteral("знак 3.20 «Обгон запрещён»"), sign(signNoOvertaking, 152)},
        {12, QStringLiteral("перед которым установлен этот знак"),
         QStringLiteral("знак 2.5 «Движение без остановки запрещено»"), sign(signStop, 148)},
        {14, QStringLiteral("поворачиваете налево по зелёному сигналу"),
         QStringLiteral("поворот налево на зелёный, синий встречный едет прямо"), sceneLeftTurnOnGreen},
        {16, QStringLiteral("в зоне действия этого знака, чтобы высадить"),
         QStringLiteral("знак 3.27 «Остановка запрещена»"), sign(signNoStopping, 152)},
        {22, QStringLiteral("Что означает этот знак"),
         QStringLiteral("знак 2.1 «Главная дорога»"), sign(signMainRoad, 156)},
        {24, QStringLiteral("выезжаете со второстепенной дороги и поворачиваете направо"),
         QStringLiteral("поворот направо со второстепенной дороги (знак 2.4), синий слева по главной"),
         sceneSecondaryRoadRight},
        {29, QStringLiteral("после этого знака"),
         QStringLiteral("знак 3.24 «Ограничение максимальной скорости» 40"),
         sign([](QPainter &p, QPointF c, qreal s) { signSpeedLimit(p, c, s, 40); }, 152)},
        {33, QStringLiteral("Что запрещает этот знак"),
         QStringLiteral("знак 3.1 «Въезд запрещён»"), sign(signNoEntry, 152)},
        {36, QStringLiteral("обогнать грузовой автомобиль"),
         QStringLiteral("грузовик впереди, сплошная линия 1.1 посередине"), sceneSolidLineTruck},
        {42, QStringLiteral("Что обозначает этот знак"),
         QStringLiteral("знак 5.19.1 «Пешеходный переход»"), sign(signCrossing, 148)},
        {45, QStringLiteral("по зелёной стрелке в дополнительной секции"),
         QStringLiteral("поворот направо по стрелке при красном сигнале, синий слева едет прямо"),
         sceneRightArrow},
        {47, QStringLiteral("подал сигнал поворота налево"),
         QStringLiteral("синий автомобиль впереди с включённым левым указателем поворота"),
         sceneLeftSignalAhead},
        {56, QStringLiteral("нерегулируемому пешеходному переходу, на проезжую часть"),
         QStringLiteral("пешеход вступил на нерегулируемый переход перед красным автомобилем"),
         scenePedestrianCrossing},
    };
}

// Question texts by id, read from the bank file (Windows-1251).
QHash<int, QString> questionTexts(const QString &path, QString *error)
{
    QHash<int, QString> texts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return texts;
    }
    QStringDecoder decode("windows-1251");
    const QString xml = decode(f.readAll());
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("QUESTION")) {
            const int id = r.attributes().value(QLatin1String("id")).toInt();
            QString text;
            while (r.readNext() == QXmlStreamReader::Characters)
                text += r.text();
            texts.insert(id, text.trimmed());
        }
    }
    if (r.hasError())
        *error = r.errorString();
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);

    const QString root = QStringLiteral(MAVO_SOURCE_DIR);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : root + QStringLiteral("/demo/pictures");
    QString error;
    const QHash<int, QString> texts = questionTexts(root + QStringLiteral("/demo/examdata.xml"), &error);
    if (!error.isEmpty()) {
        err << "demoart: cannot read the demo bank: " << error << '\n';
        return 1;
    }

    const std::vector<Picture> list = pictures();
    bool ok = true;
    for (const Picture &pic : list) {
        if (!texts.value(pic.id).contains(pic.textPart)) {
            err << "demoart: question " << pic.id << " does not read \"" << pic.textPart << "\"\n";
            ok = false;
        }
    }
    if (!ok)
        return 1;

    if (!QDir().mkpath(outDir)) {
        err << "demoart: cannot create " << outDir << '\n';
        return 1;
    }
    for (const Picture &pic : list) {
        QImage img(kWidth, kHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            pic.draw(p);
        }
        const QString file = QDir(outDir).filePath(QString::number(pic.id) + QStringLiteral(".jpg"));
        if (!img.save(file, "JPG", 90)) {
            err << "demoart: cannot write " << file << '\n';
            return 1;
        }
        out << file << ": " << pic.shows << '\n';
    }
    return 0;
}
