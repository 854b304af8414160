// Figures for `mavoexam-bank import-json` on hostile sets, against the same command on the
// published set (../shared/data/open-json: 40 tickets, 800 questions, the pictures of two
// tickets), each run as a whole process of the built tool: the files read, the set mapped, the
// bank written and checked, the process started and ended. The figures are the wall time from
// starting the process to its end and its peak resident memory (ru_maxrss from wait4).
//
// Each set is generated into a temporary folder under /tmp (16 MB of ticket files or just
// under the importer's caps) and removed after its runs. A process of this program generates
// it (bench_import make INDEX DIR), so that the measuring process stays small: Linux carries
// the high-water mark of the process that starts a program into the program's ru_maxrss. For each set the published set and
// the hostile one take turns, `runs` times (5 by default: bench_import [RUNS]), so that the
// machine's load falls on both alike; each line gives the median, minimum and maximum of both
// and the ratio of the medians from those same runs. Without the published set the hostile
// sets are measured alone, and the line says so.
//
// The sets:
//  - past the caps, refused before any work: one ticket of 5.5 million answers; 250,000
//    topics in one ticket; 1,700 ticket files;
//  - at the caps, imported: 10,000 questions of 1,000 topics in 500 tickets with long texts
//    and a sixth answer each; texts as long as the screen shows, in ASCII (the most
//    characters a byte, and so the most text for the check to lay out); one text of 16 MB of
//    20,000 characters that Windows-1251 lacks; nearly a million JSON elements; 1,000 ticket
//    files naming 10,000 pictures that are not there.

#include "banktool/TicketMapping.h"
#include "BenchUtil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace {

// Just under the ticket files' cap, so that only the caps on what they hold can refuse a set.
constexpr qint64 kSetBytes = ImportCaps::TicketBytes - 64 * 1024;

bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray Ticket(int n)
{
    return "Билет " + QByteArray::number(n) + ".json";
}

// A question of the published layout; the texts hold no quote or backslash.
QByteArray Question(const QByteArray &text, int answers, const QByteArray &topic, const QByteArray &image = "./images/no_image.jpg",
                    const QByteArray &answer = "Ответ")
{
    QByteArray q = "{\"question\":\"" + text + "\",\"answers\":[";
    for (int a = 0; a < answers; ++a) {
        if (a > 0)
            q += ',';
        q += "{\"answer_text\":\"" + answer + ' ' + QByteArray::number(a + 1) + "\",\"is_correct\":" + (a == 0 ? "true" : "false") + '}';
    }
    q += "],\"topic\":[\"" + topic + "\"],\"image\":\"" + image + "\",\"answer_tip\":\"Пояснение\"}";
    return q;
}

// Tickets of `perTicket` questions made by `question(i)` until the set would pass `bytes` or
// `count` questions are made; the number of questions.
int Tickets(const QString &dir, int perTicket, int count, qint64 bytes, const std::function<QByteArray(int)> &question)
{
    qint64 written = 0;
    int i = 0;
    for (int t = 1; i < count; ++t) {
        QByteArray json = "[";
        for (int k = 0; k < perTicket && i < count; ++k, ++i) {
            const QByteArray q = question(i);
            if (written + json.size() + q.size() + 2 > bytes) {
                count = i;
                break;
            }
            if (k > 0)
                json += ',';
            json += q;
        }
        json += ']';
        if (json.size() > 2 && !Write(dir + QLatin1Char('/') + QString::fromUtf8(Ticket(t)), json))
            return -1;
        written += json.size();
    }
    return i;
}

struct TSet {
    const char *Name;
    std::function<bool(const QString &dir)> Make;
};

const std::vector<TSet> &Sets()
{
    static const std::vector<TSet> sets = {
        {"past the caps: one ticket of 5.5 million answers, 16 MB",
         [](const QString &dir) {
             QByteArray json = "[{\"question\":\"q\",\"answers\":[{\"answer_text\":\"a\",\"is_correct\":true}";
             json.reserve(kSetBytes);
             while (json.size() + 3 + 32 < kSetBytes)
                 json += ",{}";
             json += "],\"topic\":[\"t\"],\"image\":\"\"}]";
             return Write(dir + QStringLiteral("/Билет 1.json"), json);
         }},
        {"past the caps: 250,000 topics in one ticket, 16 MB",
         [](const QString &dir) {
             return Tickets(dir, 1 << 30, 1 << 30, kSetBytes, [](int i) {
                        return "{\"question\":\"q\",\"answers\":[{\"is_correct\":true}],\"topic\":[\"" + QByteArray::number(i) + "\"]}";
                    }) > 0;
         }},
        {"past the caps: 1,700 ticket files, 16 MB",
         [](const QString &dir) {
             return Tickets(dir, 20, 1 << 30, kSetBytes, [](int i) {
                        return Question("Вопрос " + QByteArray::number(i) + ' ' + QByteArray("о правилах ").repeated(18), 2, "Общие положения");
                    }) > 0;
         }},
        {"at the caps: 10,000 questions, 1,000 topics, 500 tickets, 16 MB",
         [](const QString &dir) {
             return Tickets(dir, 20, ImportCaps::Questions, ImportCaps::TicketBytes, [](int i) {
                        return Question("Вопрос " + QByteArray::number(i) + ": " + QByteArray("длинный текст вопроса о правилах ").repeated(10), 6,
                                        "Тема " + QByteArray::number(i % ImportCaps::Topics));
                    }) == ImportCaps::Questions;
         }},
        {"at the caps: texts as long as the screen shows, in ASCII, 16 MB",
         [](const QString &dir) {
             const QByteArray words = "abcdefg hijk lmnop qrs tuvw xyz ";
             const QByteArray text = words.repeated(100).left(2000), answer = words.repeated(20).left(490);
             return Tickets(dir, 20, ImportCaps::Questions, kSetBytes, [&](int) { return Question(text, 5, "T", "", answer); }) > 0;
         }},
        {"at the caps: a 16 MB text of 20,000 characters Windows-1251 lacks",
         [](const QString &dir) {
             QString text;
             text.reserve(kSetBytes / 3);
             for (int i = 0; text.size() < (kSetBytes - 65536) / 3; ++i)
                 text += QChar(char16_t(0x4E00 + i % 20000));
             return Tickets(dir, 20, 20, ImportCaps::TicketBytes, [&](int i) {
                        return Question(i == 0 ? text.toUtf8() : "Вопрос " + QByteArray::number(i), 2, "Общие положения");
                    }) == 20;
         }},
        {"at the caps: 980,000 JSON elements, 16 MB",
         [](const QString &dir) {
             QByteArray json = "[{\"extra\":[[0]";
             json.reserve(kSetBytes);
             for (int i = 1; i < 490000; ++i)
                 json += ",[0]";
             json += "],\"pad\":\"" + QByteArray(kSetBytes - json.size() - 4096, 'x') + "\",";
             json += Question("Вопрос", 2, "Общие положения").mid(1);
             for (int i = 1; i < 20; ++i)
                 json += ',' + Question("Вопрос " + QByteArray::number(i), 2, "Общие положения");
             json += ']';
             return Write(dir + QStringLiteral("/Билет 1.json"), json);
         }},
        {"at the caps: 1,000 ticket files naming 10,000 missing pictures, 16 MB",
         [](const QString &dir) {
             return Tickets(dir, 10, ImportCaps::Questions, ImportCaps::TicketBytes, [](int i) {
                        return Question("Вопрос " + QByteArray::number(i) + ' ' + QByteArray("текст ").repeated(130), 2,
                                        "Тема " + QByteArray::number(i / 10), "./tmp/images/A_B/" + QByteArray::number(i) + ".jpg");
                    }) == ImportCaps::Questions;
         }},
    };
    return sets;
}

struct TRun {
    double Ms = 0;
    double PeakMb = 0;
    int Status = -1;
};

// One whole process of the program with those arguments, its output thrown away.
TRun Spawn(const QByteArrayList &args)
{
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TRun run;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            clock_gettime(CLOCK_MONOTONIC, &end);
            run.Ms = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
            run.PeakMb = double(usage.ru_maxrss) / 1024.0;
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// `mavoexam-bank import-json SRC OUT`; OUT is removed afterwards.
TRun Import(const QString &source, const QString &output)
{
    const TRun run = Spawn({MAVO_BANK_TOOL, "import-json", QFile::encodeName(source), QFile::encodeName(output)});
    QDir(output).removeRecursively();
    return run;
}

struct TSeries {
    std::vector<double> Ms, PeakMb;
    std::vector<int> Statuses;
    void Add(const TRun &r)
    {
        Ms.push_back(r.Ms);
        PeakMb.push_back(r.PeakMb);
        if (std::find(Statuses.begin(), Statuses.end(), r.Status) == Statuses.end())
            Statuses.push_back(r.Status);
    }
    QByteArray Exit() const
    {
        QByteArray s;
        for (int st : Statuses)
            s += (s.isEmpty() ? "" : "/") + QByteArray::number(st);
        return s;
    }
};

void PrintSeries(const char *what, const TSeries &s, int runs)
{
    const Bench::TStats t = Bench::Stats(s.Ms), m = Bench::Stats(s.PeakMb);
    std::printf("  %-34s time median %8.1f ms (min %8.1f, max %8.1f)   peak %6.1f MB (min %6.1f, max %6.1f)   exit %s   (%d runs)\n", what,
                t.median, t.min, t.max, m.median, m.min, m.max, s.Exit().constData(), runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "make") {
        const qsizetype index = QByteArray(argv[2]).toLongLong();
        return index >= 0 && index < qsizetype(Sets().size()) && Sets()[size_t(index)].Make(QFile::decodeName(argv[3])) ? 0 : 1;
    }
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const QString published = QStringLiteral(MAVO_SHARED_DATA "/open-json");
    const bool anchor = QFileInfo::exists(published + QStringLiteral("/questions/A_B/tickets/Билет 1.json"));
    std::printf("mavoexam-bank import-json as whole processes (%s), %d runs of each, taking turns\n", MAVO_BANK_TOOL, runs);
    if (!anchor)
        std::printf("the published set is not at %s: the sets are measured alone, without a ratio\n", qPrintable(published));

    for (size_t index = 0; index < Sets().size(); ++index) {
        const TSet &set = Sets()[index];
        QTemporaryDir dir(QStringLiteral("/tmp/mavo-bench-import-XXXXXX"));
        const QString src = dir.filePath(QStringLiteral("src")), out = dir.filePath(QStringLiteral("out"));
        if (!dir.isValid() || !QDir().mkpath(src)
            || Spawn({QFile::encodeName(QCoreApplication::applicationFilePath()), "make", QByteArray::number(qulonglong(index)), QFile::encodeName(src)})
                       .Status != 0) {
            std::printf("%s: cannot generate it under /tmp\n", set.Name);
            return 1;
        }
        TSeries hostile, base;
        for (int r = 0; r < runs; ++r) {
            if (anchor)
                base.Add(Import(published, out));
            hostile.Add(Import(src, out));
        }
        std::printf("%s\n", set.Name);
        PrintSeries("this set", hostile, runs);
        if (anchor) {
            PrintSeries("the published set", base, runs);
            std::printf("  ratio of the medians: time %.2f, peak memory %.2f\n", Bench::Stats(hostile.Ms).median / Bench::Stats(base.Ms).median,
                        Bench::Stats(hostile.PeakMb).median / Bench::Stats(base.PeakMb).median);
        }
        std::fflush(stdout);
    }
    return 0;
}
