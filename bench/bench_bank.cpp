// Figures for the question bank reader, against pugixml doing the same work: each side reads
// the same file with the same file reader (ReadRegularFile) and then our side loads it into a
// TExamBank, pugixml parses it with pugi::xml_document::load_buffer and its default flags.
// Nothing is tuned for the figures (no allocator settings the program does not make itself);
// the two sides take turns, so that the machine's load falls on both alike.
//
//   bench_bank                 the timings: the real bank (../shared/data/real-bank) and
//                              synthetic banks of 25,000 to 150,000 questions written to
//                              temporary files; median, minimum and maximum of each side and
//                              the ratio of the medians, from the same run
//   bench_bank memory [N]      the peak resident memory of loading a synthetic bank of N
//                              questions (100,000 by default) from its file, against the
//                              file's size: the bank is written to a temporary file and loaded
//                              by a fresh process of this program, whose peak (VmHWM) is the
//                              figure, so that the generator's memory does not count; the same
//                              for pugixml, and for a process that loads nothing
//   bench_bank peak KIND FILE  that fresh process: KIND is mavo, pugixml or none

#include "bank/ExamBank.h"
#include "core/FileRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#ifdef MAVO_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

QByteArray Cp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// A bank shaped like the real one: 26 categories, a card per 20 questions, a question text,
// three answers and a comment of typical lengths, in Windows-1251.
QByteArray SyntheticBank(int questions)
{
    const QByteArray text = Cp1251(QStringLiteral(
        "В каком случае водитель совершит вынужденную остановку, если перед перекрёстком "
        "установлен знак «Движение без остановки запрещено» и светофор мигает жёлтым?"));
    const QByteArray answers[3] = {
        Cp1251(QStringLiteral("Только в случае, когда нет помехи для движения по главной дороге.")),
        Cp1251(QStringLiteral("Только если это требуется для обеспечения безопасности.")),
        Cp1251(QStringLiteral("В обоих перечисленных случаях.")),
    };
    const QByteArray comment = Cp1251(QStringLiteral(
        "Остановка, вызванная технической неисправностью транспортного средства или опасностью, "
        "создаваемой перевозимым грузом, состоянием водителя (пассажира) или появлением препятствия "
        "на дороге, считается вынужденной (п. 1.2 ПДД). Пункт 12.6 обязывает принять меры."));
    const QByteArray category = Cp1251(QStringLiteral("Проезд перекрёстков"));
    const QByteArray card = Cp1251(QStringLiteral("Билет"));
    const int categories = 26;
    const int cards = std::max(1, questions / 20);

    QByteArray out;
    out.reserve(qsizetype(questions) * 760 + 4096);
    out += "<?xml version=\"1.0\"?>\n<EXAMDATA>\n  <CATEGORIESLIST>\n";
    for (int c = 1; c <= categories; ++c)
        out += "    <CATEGORY id=\"" + QByteArray::number(c) + "\">" + category + ' ' + QByteArray::number(c) + "</CATEGORY>\n";
    out += "  </CATEGORIESLIST>\n  <CARDSLIST>\n";
    for (int c = 1; c <= cards; ++c)
        out += "    <CARD id=\"" + QByteArray::number(c) + "\">" + card + ' ' + QByteArray::number(c) + "</CARD>\n";
    out += "  </CARDSLIST>\n  <QUESTIONSLIST>\n";
    for (int q = 1; q <= questions; ++q) {
        out += "    <QUESTION id=\"" + QByteArray::number(q) + "\" cat=\"" + QByteArray::number(1 + q % categories)
            + "\" card=\"" + QByteArray::number(1 + (q - 1) / 20 % cards) + "\">" + text + "\n";
        for (int a = 0; a < 3; ++a)
            out += QByteArray(a == q % 3 ? "      <ANSWER correct=\"YES\">" : "      <ANSWER>") + answers[a] + "</ANSWER>\n";
        out += "      <COMMENT>" + comment + "</COMMENT>\n    </QUESTION>\n";
    }
    out += "  </QUESTIONSLIST>\n</EXAMDATA>\n";
    return out;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

struct TFigures {
    double median = 0, min = 0, max = 0;
};

TFigures Summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Our side: the whole load of the file into the bank, as the program starts. The bank is
// destroyed after the clock stops (the program keeps it).
double LoadMs(const QString &path, qint32 &questions)
{
    std::optional<TExamBank> bank;
    QElapsedTimer timer;
    timer.start();
    bank.emplace();
    bank->LoadExamData(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    questions = qint32(bank->Questions.size());
    return ms;
}

#ifdef MAVO_HAVE_PUGIXML
// pugixml's side: the same file reader, then the parse of the same bytes. The document is
// destroyed after the clock stops, like our bank.
double PugixmlMs(const QString &path)
{
    std::optional<pugi::xml_document> document;
    QElapsedTimer timer;
    timer.start();
    {
        const TFileRead file = ReadRegularFile(path, MaxBankFileBytes);
        document.emplace();
        if (file.Status != TReadStatus::Ok || !document->load_buffer(file.Bytes.constData(), size_t(file.Bytes.size())))
            std::abort();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}
#endif

void Measure(const char *name, const QString &path, int runs)
{
    const qint64 size = QFile(path).size();
    std::vector<double> ours, theirs;
    qint32 questions = 0;
    for (int i = 0; i < runs; ++i) {
#ifdef MAVO_HAVE_PUGIXML
        if (i % 2 == 1)
            theirs.push_back(PugixmlMs(path));
        ours.push_back(LoadMs(path, questions));
        if (i % 2 == 0)
            theirs.push_back(PugixmlMs(path));
#else
        ours.push_back(LoadMs(path, questions));
#endif
    }
    const TFigures load = Summary(ours);
    std::printf("%-16s %7.2f MB %6d questions, %d runs | load %8.3f ms (min %8.3f, max %8.3f; %4.2f ns/byte)", name,
                double(size) / 1e6, questions, runs, load.median, load.min, load.max, load.median * 1e6 / double(size));
#ifdef MAVO_HAVE_PUGIXML
    const TFigures pugi = Summary(theirs);
    std::printf(" | pugixml %8.3f ms (min %8.3f, max %8.3f) | ratio %4.2f\n", pugi.median, pugi.min, pugi.max,
                load.median / pugi.median);
#else
    std::printf("\n");
#endif
}

// This process's peak resident memory in kB (VmHWM: since this program image started).
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int Peak(const char *kind, const char *file)
{
    const QString path = QString::fromLocal8Bit(file);
    long count = 0;
    if (std::strcmp(kind, "mavo") == 0) {
        TExamBank bank;
        bank.LoadExamData(path);
        count = qint32(bank.Questions.size());
        std::printf("%ld %ld\n", PeakKb(), count);
        return 0;
    }
#ifdef MAVO_HAVE_PUGIXML
    if (std::strcmp(kind, "pugixml") == 0) {
        pugi::xml_document document;
        {
            const TFileRead read = ReadRegularFile(path, MaxBankFileBytes);
            if (read.Status != TReadStatus::Ok || !document.load_buffer(read.Bytes.constData(), size_t(read.Bytes.size())))
                return 1;
        }
        count = long(std::distance(document.first_child().child("QUESTIONSLIST").children().begin(),
                                   document.first_child().child("QUESTIONSLIST").children().end()));
        std::printf("%ld %ld\n", PeakKb(), count);
        return 0;
    }
#endif
    if (std::strcmp(kind, "none") == 0) {
        std::printf("%ld 0\n", PeakKb());
        return 0;
    }
    return 2;
}

// Runs `bench_bank peak kind file` `runs` times; the peaks in MB, or an empty list on failure.
std::vector<double> PeaksMb(const char *kind, const QString &file, int runs)
{
    std::vector<double> peaks;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("peak"), QLatin1String(kind), file});
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return {};
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        peaks.push_back(double(fields.value(0).toLong()) / 1024.0);
    }
    return peaks;
}

int Memory(int questions)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/examdata.xml");
    qint64 size = 0;
    {
        const QByteArray bytes = SyntheticBank(questions);
        size = bytes.size();
        if (!dir.isValid() || !WriteFile(path, bytes)) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const double fileMb = double(size) / (1024.0 * 1024.0);
    const int runs = 3;
    std::printf("memory: %d questions, file %.1f MB (MB = 2^20 bytes), peak resident memory of a fresh process, %d runs:\n",
                questions, fileMb, runs);
    const auto show = [&](const char *label, const char *kind) {
        const std::vector<double> peaks = PeaksMb(kind, path, runs);
        if (peaks.empty()) {
            std::printf("  %-26s failed\n", label);
            return;
        }
        const TFigures peak = Summary(peaks);
        std::printf("  %-26s %7.1f MB (min %7.1f, max %7.1f) = %4.2f times the file\n", label, peak.median, peak.min,
                    peak.max, peak.median / fileMb);
    };
    show("our load (LoadExamData)", "mavo");
#ifdef MAVO_HAVE_PUGIXML
    show("pugixml (read and parse)", "pugixml");
#endif
    show("a process that loads none", "none");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "peak") == 0)
        return Peak(argv[2], argv[3]);

    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "memory") == 0)
        return Memory(argc >= 3 ? std::atoi(argv[2]) : 100000);

#ifndef MAVO_HAVE_PUGIXML
    std::printf("pugixml not found: only our reader is measured\n");
#endif
    const QString real = QStringLiteral(MAVO_SHARED_DATA "/real-bank/examdata.xml");
    if (QFile::exists(real))
        Measure("real bank", real, 101);
    else
        std::printf("real bank: %s not found\n", qPrintable(real));

    QTemporaryDir dir;
    for (int questions : {25000, 50000, 100000, 150000}) {
        const QString path = dir.path() + QStringLiteral("/synthetic-%1.xml").arg(questions);
        if (!dir.isValid() || !WriteFile(path, SyntheticBank(questions))) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
        char name[32];
        std::snprintf(name, sizeof name, "synthetic %d", questions);
        Measure(name, path, 7);
        QFile::remove(path);
    }
    return 0;
}
