// Автошкола Маво: Экзамен ПДД. Starts the trainer on the bank folder given with --bank, which
// holds examdata.xml, pictures/ and images/, or else on the working directory (on Windows, where
// no launcher passes the school's bank as --bank, the program first looks for it itself:
// BankConfig.h). The folder is taken here once, as a TBankFolder; nothing else looks at the
// working directory.
//
// Where a driving school is set (--school, MAVOEXAM_SCHOOL, school.conf) the learner logs in
// before the start screen; the answers then live in the login's own folder and are sent to the
// school's server. Without one, nothing of the school is seen.

#include "app/Application.h"
#include "app/BankConfig.h"
#include "app/Progress.h"
#include "app/SchoolConfig.h"
#include "app/SchoolKeyring.h"
#include "app/SettingsFolders.h"
#include "app/SingleInstance.h"
#include "app/Utf8Locale.h"
#include "bank/BankLoad.h"
#include "core/Console.h"
#include "records/ScaleSetting.h"
#include "records/StudyRecord.h"
#include "school/SchoolSync.h"
#include "screens/SchoolLogin.h"
#include "screens/Start.h"
#include "ui/QtBoxes.h"
#include "ui/FirstPaint.h"
#include "ui/Skin.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSet>

#include <cstdio>
#include <optional>

namespace {

constexpr int kGoOn = -1;
constexpr int kUsageError = 2;

const char kHelp[] = R"(Использование: mavoexam [--bank ПАПКА]
Тренажёр теоретического экзамена ПДД «Автошкола Маво».

  --bank ПАПКА   взять банк вопросов из папки ПАПКА
                 (examdata.xml, pictures/, images/)
  --school СТРОКА
                 заниматься в автошколе: войти на её сервер по строке
                 подключения PostgreSQL («host=… dbname=…» или адрес
                 postgresql://…); без этого параметра строка берётся
                 из MAVOEXAM_SCHOOL или из файла school.conf
  --progress     напечатать готовность к экзамену по записи ответов
                 (вероятность сдать сегодня, вопросы к повторению,
                 открытые ошибки, слабые темы) и выйти без окна
  --json         вместе с --progress: то же в формате JSON
  -h, --help     показать эту справку
  -v, --version  показать версию программы
)";

struct TCommandLine {
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")}, QString()};
    QCommandLineOption Version{{QStringLiteral("v"), QStringLiteral("version")}, QString()};
    QCommandLineOption Bank{QStringLiteral("bank"), QString(), QStringLiteral("ПАПКА")};
    QCommandLineOption Progress{QStringLiteral("progress"), QString()};
    QCommandLineOption Json{QStringLiteral("json"), QString()};
    QCommandLineOption School{QStringLiteral("school"), QString(), QStringLiteral("СТРОКА")};
    QCommandLineParser Parser;
    SchoolConfig::TPlace Place; // the school's server, when one is set
    QString SchoolBank;         // without --bank: the school's bank the program chose, if any

    // Words with one dash are whole names, so that Qt's own -platform or -reverse never reads
    // as a row of one-letter options.
    TCommandLine()
    {
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.addOptions({Help, Version, Bank, Progress, Json, School});
    }
};

void Print(FILE *stream, const QString &text)
{
    Console::Print(stream, text);
}

int Refuse(const QString &problem)
{
    Print(stderr, QStringLiteral("mavoexam: %1.\nСправка: mavoexam --help\n").arg(problem));
    return kUsageError;
}

// What keeps a folder from serving as the bank folder, or an empty string.
QString FolderProblem(const QString &dir)
{
    const QFileInfo info(dir);
    if (dir.isEmpty())
        return QStringLiteral("после --bank укажите папку с банком вопросов");
    if (!info.exists())
        return QStringLiteral("папка «%1» не найдена").arg(dir);
    if (!info.isDir())
        return QStringLiteral("«%1» — не папка").arg(dir);
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("нет доступа к папке «%1»").arg(dir);
    return {};
}

// The bank folder: --bank's folder (or the school's, chosen as a launcher would pass it), by
// the path the system resolves it to, or the working directory.
TBankFolder BankFolder(const TCommandLine &cl)
{
    if (cl.Parser.isSet(cl.Bank))
        return TBankFolder(QFileInfo(cl.Parser.value(cl.Bank)).canonicalFilePath());
    if (!cl.SchoolBank.isEmpty())
        return TBankFolder(QFileInfo(cl.SchoolBank).canonicalFilePath());
    return TBankFolder::WorkingDirectory();
}

int RefuseUnknown(const QString &name)
{
    return Refuse(QStringLiteral("неизвестный параметр «%1%2»")
                      .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
}

// After Qt has taken its own options out of the arguments: anything else left is a mistake.
int LeftOver(TCommandLine &cl, const QStringList &args)
{
    if (!cl.Parser.parse(args) && !cl.Parser.unknownOptionNames().isEmpty())
        return RefuseUnknown(cl.Parser.unknownOptionNames().constFirst());
    if (!cl.Parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("лишний аргумент «%1» (папку с банком вопросов задаёт --bank)")
                          .arg(cl.Parser.positionalArguments().constFirst()));
    return kGoOn;
}

// The options that the application object takes out of the arguments itself (Qt's own, for
// any platform). Only these wait for it; anything else is refused before a display is needed.
bool IsQtOption(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),     QStringLiteral("qmljsdebugger"),      QStringLiteral("qwindowgeometry"),
        QStringLiteral("geometry"),   QStringLiteral("qwindowtitle"),       QStringLiteral("title"),
        QStringLiteral("qwindowicon"), QStringLiteral("icon"),              QStringLiteral("reverse"),
        QStringLiteral("session"),    QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("nograb"),     QStringLiteral("dograb"),             QStringLiteral("sync"),
        QStringLiteral("testability"), QStringLiteral("style"),             QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"), QStringLiteral("fontengine"),        QStringLiteral("dialogs"),
        QStringLiteral("darkmode"),   QStringLiteral("qdevicepixelratio"),
    };
    return names.contains(name.section(QLatin1Char('='), 0, 0));
}

// A mistake on the command line that is plain before the application object exists: an option
// neither ours nor Qt's, or a stray argument where no Qt option could have taken it as its value.
int EarlyMistake(TCommandLine &cl, const QStringList &args)
{
    const QStringList unknown = cl.Parser.unknownOptionNames();
    for (const QString &name : unknown)
        if (!IsQtOption(name))
            return RefuseUnknown(name);
    if (unknown.isEmpty() && !cl.Parser.positionalArguments().isEmpty())
        return LeftOver(cl, args);
    return kGoOn;
}

// Before the application object exists, so without a display: --help, --version and --bank, and
// mistakes that need no display to be told. Qt's own options (-platform, -style…) are unknown
// here and are checked by LeftOver once the application object has taken them.
int TakeOptions(TCommandLine &cl, const QStringList &args)
{
    cl.Parser.parse(args);
    if (cl.Parser.isSet(cl.Help)) {
        Print(stdout, QString::fromUtf8(kHelp) + Settings::HelpNote() + Console::OutputNote());
        return 0;
    }
    if (cl.Parser.isSet(cl.Version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                     QCoreApplication::applicationVersion()));
        return 0;
    }
    if (cl.Parser.isSet(cl.Bank)) {
        const QString problem = FolderProblem(cl.Parser.value(cl.Bank));
        if (!problem.isEmpty())
            return Refuse(problem);
    }
    if (cl.Parser.isSet(cl.Json) && !cl.Parser.isSet(cl.Progress))
        return Refuse(QStringLiteral("--json задаётся только вместе с --progress"));
    if (const int status = EarlyMistake(cl, args); status != kGoOn)
        return status;
    // Without --bank, where no launcher chose the school's bank, the program chooses it.
    if (!cl.Parser.isSet(cl.Bank) && Settings::ProgramFindsBank()) {
        cl.SchoolBank = BankConfig::Choose(QString(), qEnvironmentVariable(BankConfig::Variable), Settings::Folders());
        if (!cl.SchoolBank.isEmpty()) {
            if (const QString problem = FolderProblem(cl.SchoolBank); !problem.isEmpty())
                return Refuse(problem);
        }
    }
    const Settings::TFolders folders = Settings::Folders();
    cl.Place = SchoolConfig::Find(cl.Parser.isSet(cl.School), cl.Parser.value(cl.School),
                                  qEnvironmentVariable(SchoolConfig::Variable), SchoolConfig::UserFile(folders),
                                  SchoolConfig::SystemFile(folders));
    return cl.Place.Problem.isEmpty() ? kGoOn : Refuse(cl.Place.Problem);
}

// The data folder that --progress reads: for a school, that of the last login on this computer
// account (the default one when no one has logged in yet).
QString ProgressDataDirectory(const TCommandLine &cl)
{
    const QString dir = THistoryStore::DefaultDataDirectory();
    if (cl.Place.ConnInfo.isEmpty())
        return dir;
    const QString own = SchoolConfig::LoginDirectory(dir, SchoolConfig::LastLogin());
    return own.isEmpty() ? dir : own;
}

// The learner's login to the school, asked before the start screen, with the last login and
// its kept password filled in; none when the learner chose to go on without it.
std::optional<TSchoolLogin> LogIn(const QString &connInfo)
{
    TSchoolKeyring keyring(connInfo);
    const QString last = SchoolConfig::LastLogin();
    const QString kept = last.isEmpty() ? QString() : keyring.Read(last);
    TSchoolLoginDialog dialog(SchoolConfig::ShownPlace(connInfo), SchoolConfig::Checker(connInfo, &TSchoolSync::CheckLogin));
    dialog.SetKeyring(keyring.Available());
    dialog.Prefill(last, kept);
    QApplication::setWindowIcon(Controls::ResourceIcon(QStringLiteral(":/pictures/app_icon.png")));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const TSchoolLogin login{connInfo, dialog.Login(), dialog.Password()};
    SchoolConfig::SetLastLogin(login.User);
    // Only a password the server has taken is kept; unticking the box forgets it.
    if (dialog.Checked() && keyring.Available()) {
        if (dialog.Remember())
            keyring.Write(login.User, login.Password);
        else
            keyring.Remove(login.User);
    }
    return login;
}

// «Крупнее»: the size of every window kept in the study file, given to Qt before the application
// object is made, which reads it once. Read through an application object of its own (the SQL
// driver is a plugin), and only when the file is there: a first start makes nothing here.
void ApplyScaleSetting(char *program)
{
    const QString dir = THistoryStore::DefaultDataDirectory();
    if (!QFileInfo::exists(QDir(dir).filePath(TStudyRecord::FileName())))
        return;
    int argc = 1;
    char *argv[] = {program, nullptr};
    QCoreApplication reader(argc, argv);
    const QByteArray factor = ScaleSetting::FactorFor(ScaleSetting::Read(dir), qgetenv(ScaleSetting::Variable));
    if (!factor.isEmpty())
        qputenv(ScaleSetting::Variable, factor);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral(MAVO_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(MAVO_VERSION));
    const QStringList args = Console::Arguments(argc, argv);
    TCommandLine cl;
    if (const int status = TakeOptions(cl, args); status != kGoOn)
        return status;
    if (cl.Parser.isSet(cl.Progress)) {
        // No window: the record and the bank are read, the summary printed.
        QCoreApplication app(argc, argv);
        return PrintProgress(BankFolder(cl), ProgressDataDirectory(cl), cl.Parser.isSet(cl.Json),
                             QDateTime::currentMSecsSinceEpoch());
    }

    ApplyScaleSetting(argv[0]);

    // While the connection to the display is made: the fonts' configuration is read, and the
    // question bank on a thread of its own.
    Skin::BeginFonts();
    TBankFolder folder = BankFolder(cl);
    TBankLoad bank(folder.BankFile());

    QApplication app(argc, argv);
    // After the application object, which takes the environment's locale as it starts.
    Utf8Locale::Use();
    if (const int status = LeftOver(cl, QApplication::arguments()); status != kGoOn)
        return status;
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Skin::RegisterPictures();
    Controls::PreloadResource(TStartForm::BackgroundPicture);
    Skin::Apply(app);

    TQtBoxes boxes;
    QString dataDir = THistoryStore::DefaultDataDirectory();
    std::optional<TSchoolLogin> school;
    if (!cl.Place.ConnInfo.isEmpty())
        school = LogIn(cl.Place.ConnInfo);
    if (school) {
        dataDir = SchoolConfig::MakeLoginDirectory(dataDir, school->User);
        if (dataDir.isEmpty()) {
            boxes.ShowError(QStringLiteral("Не удалось создать папку для ответов логина «%1» в «%2»")
                                .arg(school->User, THistoryStore::DefaultDataDirectory()));
            return 1;
        }
    }
    // One copy per data folder: a copy already running on it is brought forward instead.
    TSingleInstance single(TSingleInstance::KeyFor(dataDir));
    if (!single.Claim()) {
        // The start screen's picture, being read on a thread, is let finish before the end.
        Controls::TakeResourceImage(TStartForm::BackgroundPicture).wait();
        return 0;
    }
    TMavoApp mavo(boxes, std::move(folder), dataDir);
    mavo.Study.SetSettingsDir(THistoryStore::DefaultDataDirectory());
    QObject::connect(&single, &TSingleInstance::raiseRequested, &single, [&mavo] { mavo.RaiseShown(); });
    if (school)
        mavo.SetSchool(*school);
    mavo.Start(&bank);
    // The icon's pictures are decoded whole: not before the start screen is on view.
    FirstPaint::After(mavo.StartForm, [] { QApplication::setWindowIcon(Controls::ResourceIcon(QStringLiteral(":/pictures/app_icon.png"))); });
    FirstPaint::ReportOnFirstPaint(mavo.StartForm);
    return QApplication::exec();
}
