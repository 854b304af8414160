// mavoexam-school: the driving school's tool for its PostgreSQL server. The administrator makes
// the schema and the logins; an instructor reads the learners' progress.

#include "schooltool/System.h"
#include "schooltool/Tool.h"

#include "core/Console.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

const char kHelp[] = R"(Использование: mavoexam-school [--db СТРОКА] КОМАНДА [ПАРАМЕТРЫ]
Инструмент автошколы для её сервера PostgreSQL.

Команды администратора:
  init                                   создать схему автошколы в базе (повторный запуск
                                         ничего не меняет, старую версию схемы обновляет)
  add-learner ЛОГИН --name "ФИО" [--group ГРУППА]
                                         добавить ученика и напечатать его пароль (один раз)
  add-instructor ЛОГИН --name "ФИО"      добавить преподавателя и напечатать его пароль
  set-password ЛОГИН                     выдать новый пароль и напечатать его
  deactivate ЛОГИН                       закрыть вход и завершить открытые сеансы
                                         (все данные остаются)
  activate ЛОГИН                         снова открыть вход
  list                                   ученики и преподаватели

Команды преподавателя (и администратора):
  report [--group ГРУППА] [--bank ПАПКА] [--csv ФАЙЛ | --html ФАЙЛ]
                                         успеваемость: строка на ученика — ответов, доля
                                         верных, видено вопросов, открытых ошибок, экзамены
                                         и проверки знаний (сдано / не сдано), последняя
                                         активность, шанс сдать экзамен сегодня; таблицей на
                                         экран, в CSV (UTF-8, с заголовком) или страницей HTML
                                         («-» вместо файла — на экран)
  portfolio ЛОГИН --pdf ФАЙЛ [--bank ПАПКА]
                                         портфолио ученика в PDF: сведения, итоги, занятия по
                                         дням, все тесты, успехи по темам банка
  gui [--group ГРУППА] [--bank ПАПКА]    та же успеваемость в окне, с графиком ответов
                                         выбранного ученика по дням

Банк вопросов: --bank ПАПКА — папка банка (examdata.xml и pictures/), как у тренажёра;
без него — папка из переменной MAVOEXAM_DATA, если она задана. С банком «видено» и
«ошибки» считаются среди его вопросов, а шанс сдать — как в тренажёре (mavoexam --progress);
без банка «видено» — все вопросы, на которые отвечал ученик, шанс сдать и темы не выводятся.

Подключение: --db СТРОКА — строка подключения libpq ("host=… dbname=…" или
postgresql://…); чего в ней нет, берётся из переменных PGHOST, PGPORT, PGDATABASE, PGUSER,
PGPASSWORD, PGSSLMODE, из файла служб (PGSERVICE, ~/.pg_service.conf) и ~/.pgpass.
Пароль в командной строке не указывайте: его видят другие пользователи компьютера.

Отчёт и портфолио записываются целиком или не записываются вовсе; файл не пишется через
символическую ссылку и не заменяет устройство, канал или сокет.

Код выхода: 0 — сделано, 1 — сервер отказал или файл не записан (причина напечатана),
2 — ошибка в командной строке или нет связи с сервером.
  -h, --help      показать эту справку
  -v, --version   показать версию
)";

struct TCommandEntry {
    const char *Name;
    Tool::TCommand Run;
    // What the command needs of Qt: nothing graphical, a window on the screen (QApplication), or
    // drawing alone (a PDF: QGuiApplication), which needs no screen: it draws on the offscreen
    // platform unless told otherwise, so that it runs from cron or over ssh (System.h).
    enum TNeeds { Console, Screen, Drawing } Needs;
};

const TCommandEntry kCommands[] = {
    {"init", Tool::Init, TCommandEntry::Console},
    {"add-learner", Tool::AddLearner, TCommandEntry::Console},
    {"add-instructor", Tool::AddInstructor, TCommandEntry::Console},
    {"set-password", Tool::SetPassword, TCommandEntry::Console},
    {"deactivate", Tool::Deactivate, TCommandEntry::Console},
    {"activate", Tool::Activate, TCommandEntry::Console},
    {"list", Tool::List, TCommandEntry::Console},
    {"report", Tool::Report, TCommandEntry::Console},
    {"portfolio", Tool::Portfolio, TCommandEntry::Drawing},
    {"gui", Tool::Gui, TCommandEntry::Screen},
};

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = Console::Arguments(argc, argv).mid(1);
    // --db is the tool's, wherever it stands; the rest is the command's.
    TSchoolLogin login;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--db")) {
            if (i + 1 >= args.size())
                return Tool::UsageError(QStringLiteral("после --db укажите строку подключения"));
            login.ConnInfo = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--db="))) {
            login.ConnInfo = arg.mid(5);
        } else {
            rest << arg;
        }
    }
    if (rest.isEmpty())
        return Tool::UsageError(QStringLiteral("укажите команду"));
    const QString command = rest.takeFirst();
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        Tool::Print(stdout, QString::fromUtf8(kHelp) + ToolSystem::HelpNote() + Console::OutputNote());
        return Tool::Done;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        Tool::Print(stdout, QStringLiteral("mavoexam-school %1\n").arg(QStringLiteral(MAVO_VERSION)));
        return Tool::Done;
    }
    for (const TCommandEntry &entry : kCommands) {
        if (command != QLatin1String(entry.Name))
            continue;
        std::unique_ptr<QCoreApplication> app;
        if (entry.Needs == TCommandEntry::Drawing)
            ToolSystem::PrepareDrawing();
        if (entry.Needs == TCommandEntry::Screen)
            app = std::make_unique<QApplication>(argc, argv);
        else if (entry.Needs == TCommandEntry::Drawing)
            app = std::make_unique<QGuiApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        return entry.Run(rest, login);
    }
    return Tool::UsageError(QStringLiteral("неизвестная команда «%1»").arg(command));
}
