// mavoexam-school: the driving school's tool for its PostgreSQL server. The administrator makes
// the schema and the logins; an instructor reads the learners' progress.

#include "schooltool/Tool.h"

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
  deactivate ЛОГИН                       закрыть вход (все данные остаются)
  list                                   ученики и преподаватели

Подключение: --db СТРОКА — строка подключения libpq ("host=… dbname=…" или
postgresql://…); чего в ней нет, берётся из переменных PGHOST, PGPORT, PGDATABASE, PGUSER,
PGPASSWORD, PGSSLMODE, из файла служб (PGSERVICE, ~/.pg_service.conf) и ~/.pgpass.
Пароль в командной строке не указывайте: его видят другие пользователи компьютера.

Код выхода: 0 — сделано, 1 — сервер отказал (причина напечатана), 2 — ошибка в командной
строке или нет связи с сервером.
  -h, --help      показать эту справку
  -v, --version   показать версию
)";

struct TCommandEntry {
    const char *Name;
    Tool::TCommand Run;
    bool Window; // needs a display
};

const TCommandEntry kCommands[] = {
    {"init", Tool::Init, false},
    {"add-learner", Tool::AddLearner, false},
    {"add-instructor", Tool::AddInstructor, false},
    {"set-password", Tool::SetPassword, false},
    {"deactivate", Tool::Deactivate, false},
    {"list", Tool::List, false},
};

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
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
        Tool::Print(stdout, QString::fromUtf8(kHelp));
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
        if (entry.Window)
            app = std::make_unique<QGuiApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        return entry.Run(rest, login);
    }
    return Tool::UsageError(QStringLiteral("неизвестная команда «%1»").arg(command));
}
