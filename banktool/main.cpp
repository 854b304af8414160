// mavoexam-bank: the bank tools for a driving school. "check" tells what the trainer would
// refuse or leave out of a bank folder; "import-json" makes a bank folder of the openly
// published exam set.

#include "banktool/BankCheck.h"
#include "banktool/BankUpdate.h"
#include "banktool/JsonImport.h"
#include "core/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>

#include <cstdio>

namespace {

constexpr int kUsageError = 2;
constexpr int kNotWritten = 2; // import-json wrote no bank (or took back what it began)

const char kHelpRu[] = R"(Использование:
  mavoexam-bank check [ПАПКА]              проверить банк вопросов (по умолчанию текущую папку)
  mavoexam-bank import-json ИСТОЧНИК ПАПКА  сделать банк из опубликованных билетов в JSON
  mavoexam-bank import-json ИСТОЧНИК ПАПКА --update
                                           обновить банк в ПАПКЕ из нового выпуска билетов
Параметры:
  --images ПАПКА  (import-json) откуда взять images/; по умолчанию из демо-банка тренажёра
  --no-pictures   (import-json) не переносить рисунки
  --english       сообщения по-английски
  -h, --help      показать эту справку
  -v, --version   показать версию
Код выхода check: 0 — тренажёр загрузит банк целиком, 1 — он что-то отбросит или не загрузит
банк, 2 — папку не прочитать. import-json: 0 — банк записан целиком, со всеми рисунками из
данных, и проверка чистая; 1 — записан, но без части рисунков или проверка нашла ошибки
(последняя строка говорит, что не так); 2 — банк не записан (начатое удалено). С --update
новый банк пишется рядом и встаёт на место старого, только если проверен чисто: 0 — обновлён
(напечатано, что изменилось), 1 — не обновлён (проверка не чистая), 2 — не записан. Если
ПАПКА — ссылка, обновляется папка, на которую она указывает, а ссылка остаётся. Новый банк
встаёт на место старого одним шагом: под именем банка всегда целый банк, старый или новый.
)";

const char kHelpEn[] = R"(Usage:
  mavoexam-bank check [DIR]          check a question bank (by default the current folder)
  mavoexam-bank import-json SRC OUT  make a bank of the published tickets in JSON
  mavoexam-bank import-json SRC OUT --update
                                     update the bank in OUT from a new release of the tickets
Options:
  --images DIR    (import-json) where images/ comes from; by default the trainer's demo bank
  --no-pictures   (import-json) leave the pictures out
  --english       messages in English
  -h, --help      print this help
  -v, --version   print the version
Exit status of check: 0 the trainer loads the whole bank, 1 it would leave out something or
refuse the bank, 2 the folder cannot be read. import-json: 0 the bank is written whole, with
every picture the data names, and checks clean; 1 written, but without some pictures or with
errors its check found (the last line says which); 2 not written (what was begun is removed).
With --update the new bank is written beside the old one and put in its place only when it
checks clean: 0 updated (what changed is printed), 1 not updated (the check was not clean), 2
not written. When OUT is a link, the folder it names is updated and the link stays. The new
bank takes the old one's place in one step: the bank's name always holds a whole bank, the old
or the new.
)";

void Print(FILE *stream, const QString &text)
{
    Console::Print(stream, text);
}

void PrintLines(const QStringList &lines)
{
    for (const QString &line : lines)
        Print(stdout, line + QLatin1Char('\n'));
}

int Refuse(TLanguage language, const QString &problem)
{
    Print(stderr, Tr(language, QStringLiteral("mavoexam-bank: %1.\nСправка: mavoexam-bank --help\n"),
                     QStringLiteral("mavoexam-bank: %1.\nHelp: mavoexam-bank --help --english\n"))
                      .arg(problem));
    return kUsageError;
}

int Check(const QString &dir, TLanguage language)
{
    const TCheckResult result = CheckBank(dir, language);
    if (!result.FolderReadable)
        return Refuse(language, result.FolderProblem);
    PrintLines(CheckReportLines(result, language));
    return result.ExitStatus();
}

int Import(const TImportOptions &given, bool update, TLanguage language)
{
    TImportOptions options = given;
    if (options.ImagesDir.isEmpty())
        options.ImagesDir = DefaultImagesDir(QCoreApplication::applicationDirPath());
    else if (!QFileInfo(options.ImagesDir).isDir())
        return Refuse(language, Tr(language, QStringLiteral("папка «%1» не найдена"), QStringLiteral("no folder \"%1\""))
                                    .arg(QDir::toNativeSeparators(options.ImagesDir)));
    // An update writes the new bank beside the old one and swaps it in only when it checks clean.
    // A bank folder named by a link is updated where the link leads: the folder there is
    // swapped, and the link goes on naming it.
    const QString named = options.Output;
    QString target = options.Output;
    if (update) {
        target = QDir::cleanPath(QFileInfo(named).absoluteFilePath());
        // An update cut short between its two renames, of the folder or of the one a link names.
        const auto recover = [&](const QString &folder) {
            QString restored;
            if (RecoverSwap(folder, restored))
                Print(stdout, Tr(language, QStringLiteral("Прежнее обновление банка «%1» было прервано; банк возвращён на место из «%2».\n"),
                                 QStringLiteral("An earlier update of the bank \"%1\" was cut short; the bank is put back from \"%2\".\n"))
                                  .arg(QDir::toNativeSeparators(named), QDir::toNativeSeparators(restored)));
        };
        recover(target);
        const QFileInfo link(target);
        if (link.isSymLink()) {
            if (link.canonicalFilePath().isEmpty())
                recover(link.symLinkTarget());
            const QString real = QFileInfo(target).canonicalFilePath();
            if (real.isEmpty() || !QFileInfo(real).isDir())
                return Refuse(language, Tr(language, QStringLiteral("«%1» — ссылка, которая не ведёт ни в какую папку"),
                                           QStringLiteral("\"%1\" is a link that leads to no folder"))
                                            .arg(QDir::toNativeSeparators(named)));
            target = real;
            Print(stdout, Tr(language, QStringLiteral("«%1» — ссылка на «%2»: обновляется папка, на которую она указывает.\n"),
                             QStringLiteral("\"%1\" is a link to \"%2\": the folder it names is updated.\n"))
                              .arg(QDir::toNativeSeparators(named), QDir::toNativeSeparators(real)));
        }
        TBankDiff none;
        QString problem;
        if (!QFileInfo(target).isDir() || !CompareBanks(target, target, none, problem))
            return Refuse(language, Tr(language, QStringLiteral("с --update ПАПКА — это банк, который обновляется, а «%1» не читается как банк"),
                                       QStringLiteral("with --update OUT is the bank to update, and \"%1\" cannot be read as a bank"))
                                        .arg(QDir::toNativeSeparators(named)));
        options.Output = UpdateFolder(target);
    }
    TImportReport report;
    QString error;
    if (!ImportJson(options, language, report, error)) {
        Print(stderr, QStringLiteral("mavoexam-bank: %1.\n").arg(error));
        if (!report.Cleanup.isEmpty())
            Print(stderr, report.Cleanup + QLatin1Char('\n'));
        return kNotWritten;
    }
    Print(stdout, Tr(language, QStringLiteral("Банк записан в %1.\n"), QStringLiteral("The bank is written to %1.\n"))
                      .arg(QDir::toNativeSeparators(options.Output)));
    PrintLines(ImportReportLines(report, language));
    Print(stdout, Tr(language, QStringLiteral("Проверка записанного банка:\n"), QStringLiteral("Check of the written bank:\n")));
    const TCheckResult result = CheckBank(options.Output, language);
    PrintLines(ImportCheckLines(result, options.Output, language));
    const TImportVerdict verdict = ImportVerdict(report, result, options.Pictures, language);
    Print(stdout, verdict.Line + QLatin1Char('\n'));
    if (!update)
        return verdict.Status;
    TBankDiff diff;
    QString problem;
    if (verdict.Status != 0 || !CompareBanks(target, options.Output, diff, problem)) {
        QDir(options.Output).removeRecursively();
        Print(stdout, Tr(language, QStringLiteral("Банк в «%1» не обновлён: новый выпуск проверен не чисто; он удалён.\n"),
                         QStringLiteral("The bank in \"%1\" is not updated: the new release did not check clean; it is removed.\n"))
                          .arg(QDir::toNativeSeparators(named)));
        return 1;
    }
    PrintLines(DiffLines(diff, language));
    if (!SwapIn(options.Output, target, problem)) {
        QDir(options.Output).removeRecursively();
        Print(stderr, QStringLiteral("mavoexam-bank: %1.\n").arg(problem));
        return kNotWritten;
    }
    Print(stdout, Tr(language, QStringLiteral("Банк в «%1» обновлён.\n"), QStringLiteral("The bank in \"%1\" is updated.\n"))
                      .arg(QDir::toNativeSeparators(named)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The check measures the texts in the screens' fonts, which takes a Gui application; the
    // tool shows no window, so it runs on the offscreen platform and needs no display.
#ifndef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mavoexam-bank"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MAVO_VERSION));
    // A damaged picture is told once, in the check's own words, not also by the JPEG reader.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));

    // A small parser of its own: the commands take their words in a fixed order, and options
    // may stand anywhere.
    TLanguage language = TLanguage::Russian;
    TImportOptions import;
    QStringList words;
    bool help = false;
    bool version = false;
    bool update = false;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString &a : args)
        if (a == QLatin1String("--english"))
            language = TLanguage::English;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--english"))
            continue;
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            help = true;
        else if (a == QLatin1String("-v") || a == QLatin1String("--version"))
            version = true;
        else if (a == QLatin1String("--no-pictures"))
            import.Pictures = false;
        else if (a == QLatin1String("--update"))
            update = true;
        else if (a == QLatin1String("--images") || a.startsWith(QLatin1String("--images="))) {
            if (a.contains(u'='))
                import.ImagesDir = a.section(u'=', 1);
            else if (i + 1 < args.size())
                import.ImagesDir = args[++i];
            if (import.ImagesDir.isEmpty())
                return Refuse(language, Tr(language, QStringLiteral("после --images укажите папку"), QStringLiteral("--images needs a folder")));
        } else if (a.startsWith(u'-') && a.size() > 1)
            return Refuse(language, Tr(language, QStringLiteral("неизвестный параметр «%1»"), QStringLiteral("unknown option \"%1\"")).arg(a));
        else
            words << a;
    }
    if (help) {
        // The help follows the locale: Russian under a Russian one, English under any other
        // (the C locale of a bare server among them); --english asks for English anyway.
        const bool russian = language == TLanguage::Russian && QLocale::system().language() == QLocale::Russian;
        Print(stdout, QString::fromUtf8(russian ? kHelpRu : kHelpEn) + Console::OutputNote(!russian));
        return 0;
    }
    if (version) {
        Print(stdout, QStringLiteral("mavoexam-bank %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    const QString command = words.value(0);
    if (command == QLatin1String("check")) {
        if (words.size() > 2)
            return Refuse(language, Tr(language, QStringLiteral("лишний аргумент «%1»"), QStringLiteral("stray argument \"%1\"")).arg(words[2]));
        return Check(words.size() > 1 ? words[1] : QStringLiteral("."), language);
    }
    if (command == QLatin1String("import-json")) {
        if (words.size() != 3)
            return Refuse(language, words.size() < 3
                                        ? Tr(language, QStringLiteral("import-json ждёт ИСТОЧНИК и ПАПКУ"), QStringLiteral("import-json needs SRC and OUT"))
                                        : Tr(language, QStringLiteral("лишний аргумент «%1»"), QStringLiteral("stray argument \"%1\"")).arg(words[3]));
        import.Source = words[1];
        import.Output = words[2];
        return Import(import, update, language);
    }
    if (command.isEmpty())
        return Refuse(language, Tr(language, QStringLiteral("укажите команду: check или import-json"),
                                   QStringLiteral("name a command: check or import-json")));
    return Refuse(language, Tr(language, QStringLiteral("неизвестная команда «%1»"), QStringLiteral("unknown command \"%1\"")).arg(command));
}
