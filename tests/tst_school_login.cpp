// The learner's side of the school edition before the first screen: where the school's server
// is (--school, MAVOEXAM_SCHOOL, the user's and the computer's school.conf), the login window
// and what it makes of the server's answers, the login's own data folder, the keyring where
// none runs, and the quiet notice on the screens while the server cannot be reached.

#include "app/SchoolConfig.h"
#include "app/SchoolKeyring.h"
#include "school/Libpq.h"
#include "school/SchoolSync.h"
#include "screens/SchoolLogin.h"
#include "screens/SelectMode.h"
#include "screens/Start.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly{QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner};
constexpr int kProcessMs = 30000; // a generous bound for a sanitizer build on a busy machine
// The bits that Qt reports for the user running the test, which mirror the owner's here.
const QFileDevice::Permissions UserBits{QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser};
const QString kAbsent = QStringLiteral("(absent)");

using TVerdict = TSchoolLoginDialog::TVerdict;

// The controls of the login window that the tests work.
struct TLoginWindow {
    explicit TLoginWindow(TSchoolLoginDialog &dialog)
        : Login(Find<QLineEdit>(dialog, QStringLiteral("Логин"))), Password(Find<QLineEdit>(dialog, QStringLiteral("Пароль"))),
          Enter(TestUtil::Child<QPushButton>(&dialog, "loginBtn")),
          Without(TestUtil::Child<QPushButton>(&dialog, "withoutLoginBtn")),
          Remember(TestUtil::Child<QCheckBox>(&dialog, "rememberPassword")),
          Message(TestUtil::Child<QLabel>(&dialog, "loginMessage"))
    {
    }
    // A control by its accessible name, as a screen reader finds it.
    template <typename T>
    static T *Find(const QWidget &window, const QString &accessible)
    {
        for (T *child : window.findChildren<T *>())
            if (child->accessibleName() == accessible)
                return child;
        return nullptr;
    }
    QLineEdit *Login, *Password;
    QPushButton *Enter, *Without;
    QCheckBox *Remember;
    QLabel *Message;
};

// The visible controls of a screen that a widget's rectangle overlaps (the background aside).
QStringList Covered(const QWidget *screen, const QWidget *widget)
{
    QStringList covered;
    for (const QWidget *other : screen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != widget && other->isVisible() && other->objectName() != QLatin1String("bgImage") &&
            other->geometry().intersects(widget->geometry()))
            covered << other->objectName();
    return covered;
}

} // namespace

class TestSchoolLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void findsTheSchool_data();
    void findsTheSchool();
    void commandLine_data();
    void commandLine();
    void place_data();
    void place();
    void verdicts_data();
    void verdicts();
    void windowControls();
    void windowAnswers_data();
    void windowAnswers();
    void withoutLogin();
    void loginFolders();
    void invalidLoginNeverAPath_data();
    void invalidLoginNeverAPath();
    void lastLogin();
    void noKeyring();
    void noticeOnTheScreens();
    void nothingWithoutSchool();

private:
    QString Write(const QString &name, const QByteArray &text);
    QTemporaryDir m_tmp;
};

void TestSchoolLogin::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // The code under test is given its folders and files (the fixture's data folder, the
    // settings file, the school.conf files); anything else that a library would keep in the
    // user's folders goes to Qt's own folders for tests, on every system. And there is no keyring.
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY"); // no session bus started for the X display either
    qunsetenv(SchoolConfig::Variable);
    const QString run = m_tmp.filePath(QStringLiteral("run")); // Qt's runtime folder: 0700
    QVERIFY(QDir().mkpath(run));
    QVERIFY(QFile::setPermissions(run, kOwnerOnly));
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
}

QString TestSchoolLogin::Write(const QString &name, const QByteArray &text)
{
    const QString path = m_tmp.filePath(name);
    return TestUtil::WriteFile(path, text) ? path : QString();
}

void TestSchoolLogin::findsTheSchool_data()
{
    QTest::addColumn<QString>("option");   // kAbsent: no --school
    QTest::addColumn<QString>("variable"); // MAVOEXAM_SCHOOL
    QTest::addColumn<QByteArray>("user");  // the user's school.conf; null: none
    QTest::addColumn<QByteArray>("system"); // the computer's; null: none
    QTest::addColumn<QString>("connInfo");
    QTest::addColumn<QString>("problem"); // a pattern; empty: none

    const QByteArray none;
    const QByteArray userConf = "connection = host=user.example dbname=school\n";
    const QByteArray systemConf = "connection = host=etc.example dbname=school\n";
    const QString fromUser = QStringLiteral("host=user.example dbname=school");
    const QString fromSystem = QStringLiteral("host=etc.example dbname=school");

    QTest::newRow("nothing set: no school") << kAbsent << QString() << none << none << QString() << QString();
    QTest::newRow("--school over all") << QStringLiteral(" host=opt.example ") << QStringLiteral("host=env.example")
                                       << userConf << systemConf << QStringLiteral("host=opt.example") << QString();
    QTest::newRow("--school empty") << QString() << QStringLiteral("host=env.example") << userConf << systemConf
                                    << QString() << QStringLiteral("после --school укажите строку подключения.*");
    QTest::newRow("variable over the files") << kAbsent << QStringLiteral("postgresql://env.example/school") << userConf
                                             << systemConf << QStringLiteral("postgresql://env.example/school") << QString();
    QTest::newRow("empty variable counts as unset") << kAbsent << QStringLiteral("  ") << userConf << systemConf
                                                    << fromUser << QString();
    QTest::newRow("user file over /etc") << kAbsent << QString() << userConf << systemConf << fromUser << QString();
    QTest::newRow("/etc alone") << kAbsent << QString() << none << systemConf << fromSystem << QString();
    QTest::newRow("comments, blank lines, CRLF, spaces")
        << kAbsent << QString() << QByteArray("# the school's server\r\n\r\n   connection=host=a.example port=5433  \r\n# end\n")
        << none << QStringLiteral("host=a.example port=5433") << QString();
    QTest::newRow("user file of comments only: /etc") << kAbsent << QString() << QByteArray("# nothing yet\n\n")
                                                      << systemConf << fromSystem << QString();
    QTest::newRow("broken user file refused, /etc not read")
        << kAbsent << QString() << QByteArray("# ok\nserver = x\n") << systemConf << QString()
        << QStringLiteral("в файле «.+[/\\\\]user\\.conf» непонятна строка 2: ожидается «connection = строка подключения»");
    QTest::newRow("broken /etc file refused") << kAbsent << QString() << none << QByteArray("connection host=x\n")
                                              << QString() << QStringLiteral("в файле «.+[/\\\\]system\\.conf» непонятна строка 1.*");
    QTest::newRow("two connections refused")
        << kAbsent << QString() << QByteArray("connection = a\nconnection = b\n") << none << QString()
        << QStringLiteral(".*строка подключения задана дважды \\(строки 1 и 2\\)");
    QTest::newRow("empty connection refused") << kAbsent << QString() << QByteArray("connection =   \n") << none
                                              << QString() << QStringLiteral(".*после «connection =» нет строки подключения");
}

void TestSchoolLogin::findsTheSchool()
{
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system);
    QFETCH(QString, connInfo);
    QFETCH(QString, problem);

    QTemporaryDir dir(m_tmp.filePath(QStringLiteral("conf-XXXXXX")));
    const QString userFile = dir.filePath(QStringLiteral("user.conf"));
    const QString systemFile = dir.filePath(QStringLiteral("system.conf"));
    if (!user.isNull())
        QVERIFY(TestUtil::WriteFile(userFile, user));
    if (!system.isNull())
        QVERIFY(TestUtil::WriteFile(systemFile, system));

    const SchoolConfig::TPlace place =
        SchoolConfig::Find(option != kAbsent, option == kAbsent ? QString() : option, variable, userFile, systemFile);
    QCOMPARE(place.ConnInfo, connInfo);
    if (problem.isEmpty())
        QCOMPARE(place.Problem, QString());
    else
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(problem)).match(place.Problem).hasMatch(),
                 qPrintable(place.Problem));
}

void TestSchoolLogin::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("userConf"); // null: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err"); // a pattern for the whole of stderr

    const QString usage = QStringLiteral("\\.\nСправка: mavoexam --help\n");
    QTest::newRow("--school without a value") << QStringList{QStringLiteral("--school")} << QByteArray() << 2
                                              << QStringLiteral("mavoexam: после --school укажите строку подключения к серверу автошколы") + usage;
    QTest::newRow("--school empty") << QStringList{QStringLiteral("--school"), QString()} << QByteArray() << 2
                                    << QStringLiteral("mavoexam: после --school укажите строку подключения к серверу автошколы") + usage;
    QTest::newRow("a broken school.conf") << QStringList() << QByteArray("conection = host=x\n") << 2
                                          << QStringLiteral("mavoexam: в файле «.+/mavoexam/school\\.conf» непонятна строка 1: .+") + usage;
    QTest::newRow("--help with a broken school.conf") << QStringList{QStringLiteral("--help")}
                                                      << QByteArray("conection = host=x\n") << 0 << QString();
}

// The real program, without a display (it would die creating a window): what ends it at once.
void TestSchoolLogin::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, userConf);
    QFETCH(int, status);
    QFETCH(QString, err);
    if (!TestPlatform::MovableUserConf && !userConf.isNull())
        QSKIP("the user's school.conf is in AppData on Windows, which no variable moves for a test");

    QTemporaryDir config(m_tmp.filePath(QStringLiteral("xdg-XXXXXX")));
    if (!userConf.isNull())
        QVERIFY(TestUtil::WriteFile(config.filePath(QStringLiteral("mavoexam/school.conf")), userConf));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(config.path());
    process.start(QStringLiteral(MAVO_BINARY), args);
    QVERIFY(process.waitForFinished(kProcessMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString stderrText = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), status);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(stderrText).hasMatch(), qPrintable(stderrText));
    if (args.contains(QStringLiteral("--help")))
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("--school СТРОКА")));
}

void TestSchoolLogin::place_data()
{
    QTest::addColumn<QString>("connInfo");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key"); // for the login "anna"

    QTest::newRow("key words") << QStringLiteral("host=school.example dbname=mavo user=x password=secret")
                               << QStringLiteral("school.example") << QStringLiteral("anna@school.example/mavo");
    QTest::newRow("quoted values") << QStringLiteral("dbname = 'our school' host='db.example' password='a b\\' c'")
                                   << QStringLiteral("db.example") << QStringLiteral("anna@db.example/our school");
    QTest::newRow("hostaddr alone") << QStringLiteral("hostaddr=10.0.0.5 dbname=s") << QStringLiteral("10.0.0.5")
                                    << QStringLiteral("anna@10.0.0.5/s");
    QTest::newRow("Unix sockets") << QStringLiteral("host=/nonexistent dbname=x") << QStringLiteral("этот компьютер")
                                  << QStringLiteral("anna@localhost/x");
    QTest::newRow("nothing said") << QString() << QStringLiteral("этот компьютер") << QStringLiteral("anna@localhost/");
    QTest::newRow("address") << QStringLiteral("postgresql://teacher:secret@srv.example:5433/school?sslmode=verify-full")
                             << QStringLiteral("srv.example") << QStringLiteral("anna@srv.example/school");
    QTest::newRow("address, IPv6") << QStringLiteral("postgres://[::1]:5432/s") << QStringLiteral("::1")
                                   << QStringLiteral("anna@::1/s");
    QTest::newRow("address, host in the query") << QStringLiteral("postgresql:///my%20db?host=/run/postgresql")
                                                << QStringLiteral("этот компьютер") << QStringLiteral("anna@localhost/my db");
}

void TestSchoolLogin::place()
{
    QFETCH(QString, connInfo);
    QFETCH(QString, shown);
    QFETCH(QString, key);
    if (!Libpq::Available() && !connInfo.isEmpty())
        QSKIP("no libpq here to read a connection string (the Windows programs do not carry it yet)");
    QCOMPARE(SchoolConfig::ShownPlace(connInfo), shown);
    QCOMPARE(SchoolConfig::KeyringKey(QStringLiteral("anna"), connInfo), key);
}

void TestSchoolLogin::verdicts_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("failure"); // TSchoolFailure
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("asked"); // the server was asked

    QTest::newRow("right") << QStringLiteral("anna") << int(TSchoolFailure::None) << int(TVerdict::Accepted) << true;
    QTest::newRow("wrong password") << QStringLiteral("anna") << int(TSchoolFailure::BadLogin) << int(TVerdict::Refused) << true;
    QTest::newRow("another server's certificate") << QStringLiteral("anna") << int(TSchoolFailure::Certificate)
                                                  << int(TVerdict::Refused) << true;
    QTest::newRow("no connection") << QStringLiteral("anna") << int(TSchoolFailure::NoConnection)
                                   << int(TVerdict::Unreachable) << true;
    QTest::newRow("no driver") << QStringLiteral("anna") << int(TSchoolFailure::NoDriver) << int(TVerdict::Unreachable) << true;
    QTest::newRow("not a login") << QStringLiteral("../anna") << int(TSchoolFailure::None) << int(TVerdict::Refused) << false;
    QTest::newRow("a server role") << QStringLiteral("postgres") << int(TSchoolFailure::None) << int(TVerdict::Refused) << false;
}

void TestSchoolLogin::verdicts()
{
    QFETCH(QString, login);
    QFETCH(int, failure);
    QFETCH(int, verdict);
    QFETCH(bool, asked);

    TSchoolLogin seen;
    bool wasAsked = false;
    const auto checker = SchoolConfig::Checker(QStringLiteral("host=s.example"), [&](const TSchoolLogin &l) {
        wasAsked = true;
        seen = l;
        return TSchoolError{TSchoolFailure(failure), QStringLiteral("Слова сервера."), QString()};
    });
    const TSchoolLoginDialog::TCheck check = checker(login, QStringLiteral("pw"));
    QCOMPARE(int(check.Verdict), verdict);
    QCOMPARE(wasAsked, asked);
    if (asked) {
        QCOMPARE(seen.ConnInfo, QStringLiteral("host=s.example"));
        QCOMPARE(seen.User, login);
        QCOMPARE(seen.Password, QStringLiteral("pw"));
    }
    if (TVerdict(verdict) == TVerdict::Refused)
        QVERIFY(!check.Words.isEmpty());
}

void TestSchoolLogin::windowControls()
{
    TSchoolLoginDialog dialog(QStringLiteral("school.example"), {});
    dialog.show();
    const TLoginWindow w(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Вход в автошколу"));
    QVERIFY(w.Login && w.Password);
    QCOMPARE(w.Password->echoMode(), QLineEdit::Password);
    QCOMPARE(w.Enter->text(), QStringLiteral("Войти"));
    QVERIFY(w.Enter->isDefault());
    QCOMPARE(w.Without->text(), QStringLiteral("Без входа"));
    QVERIFY(TestUtil::Child<QLabel>(&dialog, "schoolPlace")->text().contains(QStringLiteral("school.example")));
    QVERIFY(!w.Remember->isVisible()); // no keyring: nothing to keep a password in
    dialog.Prefill(QStringLiteral("anna"), QStringLiteral("kept"));
    QVERIFY(!dialog.Remember());
    dialog.SetKeyring(true);
    QVERIFY(w.Remember->isVisible());
    // The last login and its kept password come back ticked; the login is taken as the school
    // writes it.
    dialog.Prefill(QStringLiteral("anna"), QStringLiteral("kept"));
    QVERIFY(w.Remember->isChecked());
    QCOMPARE(w.Password->text(), QStringLiteral("kept"));
    w.Login->setText(QStringLiteral("  Anna "));
    QCOMPARE(dialog.Login(), QStringLiteral("anna"));
}

void TestSchoolLogin::windowAnswers_data()
{
    QTest::addColumn<int>("failure"); // what the server says, TSchoolFailure
    QTest::addColumn<bool>("open");   // the window stays open
    QTest::addColumn<bool>("checked");

    QTest::newRow("right password") << int(TSchoolFailure::None) << false << true;
    QTest::newRow("wrong password") << int(TSchoolFailure::BadLogin) << true << false;
    QTest::newRow("certificate") << int(TSchoolFailure::Certificate) << true << false;
    QTest::newRow("no connection: in all the same") << int(TSchoolFailure::NoConnection) << false << false;
}

// «Войти»: the check runs on a thread of its own while the window waits, and the window does
// what the server's answer calls for.
void TestSchoolLogin::windowAnswers()
{
    QFETCH(int, failure);
    QFETCH(bool, open);
    QFETCH(bool, checked);

    const QString words = QStringLiteral("Неверный логин или пароль, или вход для этого логина закрыт.");
    QSemaphore go;
    std::atomic<int> asked{0};
    TSchoolLoginDialog dialog(QStringLiteral("school.example"),
                              SchoolConfig::Checker(QStringLiteral("host=school.example"), [&](const TSchoolLogin &) {
                                  ++asked;
                                  // The server answers when the test lets it, or, should the
                                  // test never get there, after a while: never a thread that
                                  // waits without end.
                                  if (!go.tryAcquire(1, kProcessMs))
                                      return TSchoolError{TSchoolFailure::NoConnection, QStringLiteral("the test never let the server answer"), QString()};
                                  return TSchoolError{TSchoolFailure(failure), words, QString()};
                              }));
    // The window waits for its check when it goes: a check left waiting by a failed step is let
    // answer first (this goes before the window).
    const auto letGo = qScopeGuard([&go] { go.release(); });
    QSignalSpy ended(&dialog, &TSchoolLoginDialog::checkEnded);
    dialog.SetKeyring(true);
    dialog.show();
    const TLoginWindow w(dialog);
    w.Login->setText(QStringLiteral("anna"));
    w.Password->setText(QStringLiteral("secret"));
    w.Remember->setChecked(true);
    QTest::keyClick(w.Password, Qt::Key_Return); // Enter presses «Войти»

    QTRY_COMPARE(asked.load(), 1);
    QVERIFY(dialog.Busy());
    QCOMPARE(w.Message->text(), QStringLiteral("Проверяю…"));
    QVERIFY(!w.Enter->isEnabled() && !w.Without->isEnabled() && !w.Login->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape); // nothing leaves the window while it asks
    QVERIFY(dialog.isVisible());
    go.release();
    QVERIFY(ended.wait());

    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(dialog.result(), open ? int(QDialog::Rejected) : int(QDialog::Accepted));
    if (open) {
        QCOMPARE(w.Message->text(), words);
        QVERIFY(w.Enter->isEnabled());
    } else {
        QCOMPARE(dialog.Checked(), checked);
        QVERIFY(dialog.Remember());
        QCOMPARE(dialog.Login(), QStringLiteral("anna"));
        QCOMPARE(dialog.Password(), QStringLiteral("secret"));
    }
}

void TestSchoolLogin::withoutLogin()
{
    int asked = 0;
    const auto checker = [&](const QString &, const QString &) {
        ++asked;
        return TSchoolLoginDialog::TCheck{TVerdict::Accepted, {}};
    };
    {
        TSchoolLoginDialog dialog(QStringLiteral("s"), checker);
        dialog.show();
        TLoginWindow(dialog).Without->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
    {
        TSchoolLoginDialog dialog(QStringLiteral("s"), checker);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
    {
        // Nothing typed: said, and the server not asked.
        TSchoolLoginDialog dialog(QStringLiteral("s"), checker);
        dialog.show();
        const TLoginWindow w(dialog);
        w.Enter->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(w.Message->text().contains(QStringLiteral("логин")));
        w.Login->setText(QStringLiteral("anna"));
        w.Enter->click();
        QCOMPARE(w.Message->text(), QStringLiteral("Введите пароль."));
    }
    QCOMPARE(asked, 0);
}

void TestSchoolLogin::loginFolders()
{
    if (!TestPlatform::LoginFoldersClosed)
        QSKIP("a login's folder is closed to others on Windows by its access list, which tst_login_folder_acl reads, not by the permission bits read here");
    const QString data = m_tmp.filePath(QStringLiteral("folders/MavoData"));
    const QString anna = SchoolConfig::MakeLoginDirectory(data, QStringLiteral("anna"));
    const QString boris = SchoolConfig::MakeLoginDirectory(data, QStringLiteral("boris.k"));
    QCOMPARE(anna, data + QStringLiteral("/school/anna"));
    QCOMPARE(boris, data + QStringLiteral("/school/boris.k"));
    for (const QString &dir : {data + QStringLiteral("/school"), anna, boris}) {
        QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
        QCOMPARE(QFile::permissions(dir) & ~UserBits, kOwnerOnly);
    }
    // A folder left open to others is closed again.
    QVERIFY(QFile::setPermissions(anna, kOwnerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("anna")), anna);
    QCOMPARE(QFile::permissions(anna) & ~UserBits, kOwnerOnly);
    // --progress finds the same folder without making one.
    QCOMPARE(SchoolConfig::LoginDirectory(data, QStringLiteral("vera")), data + QStringLiteral("/school/vera"));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/school/vera")));
    // A login's folder that is a link to another's is refused: that login's answers would be
    // sent under this one's name. So is a "school" folder that is a link.
    QVERIFY(QFile::link(anna, data + QStringLiteral("/school/gleb")));
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("gleb")), QString());
    const QString other = m_tmp.filePath(QStringLiteral("folders/Other"));
    QVERIFY(QDir().mkpath(other + QStringLiteral("/school")));
    QVERIFY(QDir().mkpath(other + QStringLiteral("/Linked")));
    QVERIFY(QFile::link(other + QStringLiteral("/school"), other + QStringLiteral("/Linked/school")));
    QCOMPARE(SchoolConfig::MakeLoginDirectory(other + QStringLiteral("/Linked"), QStringLiteral("anna")), QString());
}

void TestSchoolLogin::invalidLoginNeverAPath_data()
{
    QTest::addColumn<QString>("login");
    QTest::newRow("empty") << QString();
    for (const char *login : {"..", "../anna", "anna/../../x", "/etc", "Anna", "anna bell", "1anna", "postgres",
                              "pg_read", "mavo_learner", "ann\na", "анна"})
        QTest::newRow(login) << QString::fromUtf8(login);
}

void TestSchoolLogin::invalidLoginNeverAPath()
{
    QFETCH(QString, login);
    const QString data = m_tmp.filePath(QStringLiteral("invalid/MavoData"));
    QCOMPARE(SchoolConfig::LoginDirectory(data, login), QString());
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, login), QString());
    QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("invalid"))));
}

void TestSchoolLogin::lastLogin()
{
    const QString settings = m_tmp.filePath(QStringLiteral("settings/mavoexam.conf"));
    QCOMPARE(SchoolConfig::LastLogin(settings), QString());
    SchoolConfig::SetLastLogin(QStringLiteral("anna"), settings);
    QCOMPARE(SchoolConfig::LastLogin(settings), QStringLiteral("anna"));
    SchoolConfig::SetLastLogin(QStringLiteral("../boris"), settings);
    QCOMPARE(SchoolConfig::LastLogin(settings), QStringLiteral("anna"));
    // A value planted by hand is not taken for a login.
    QVERIFY(TestUtil::WriteFile(settings, "[school]\nlastLogin=../../etc\n"));
    QCOMPARE(SchoolConfig::LastLogin(settings), QString());
    QVERIFY(!TestUtil::ReadFile(settings).contains("secret"));
    // The program's own places: the user's folder of settings (tst_settings_places).
    const QString config = Settings::Folders().User;
    QCOMPARE(SchoolConfig::UserFile(), config + QStringLiteral("/school.conf"));
    QCOMPARE(SchoolConfig::SettingsFile(), config + QStringLiteral("/mavoexam.conf"));
}

// No keyring runs here: nothing is kept, and never in a file instead.
void TestSchoolLogin::noKeyring()
{
    TSchoolKeyring keyring(QStringLiteral("host=school.example dbname=s"), 1000);
    if constexpr (TestPlatform::KeyringAlways) {
        // Windows always has its keyring, the Credential Manager: the password is kept there,
        // read back and forgotten, and never lands in a file.
        QVERIFY(keyring.Available());
        QVERIFY(keyring.Write(QStringLiteral("anna"), QStringLiteral("pw-8c1f77")));
        QCOMPARE(keyring.Read(QStringLiteral("anna")), QStringLiteral("pw-8c1f77"));
        QVERIFY(keyring.Remove(QStringLiteral("anna")));
        QCOMPARE(keyring.Read(QStringLiteral("anna")), QString());
    } else {
        QVERIFY(!keyring.Available());
        QCOMPARE(keyring.Read(QStringLiteral("anna")), QString());
        QVERIFY(!keyring.Write(QStringLiteral("anna"), QStringLiteral("pw-8c1f77")));
    }
    // Nowhere a file could have taken it: the test's folder, the user's folders (Qt's for tests
    // here), the program's settings.
    QStringList places{m_tmp.path(), QFileInfo(SchoolConfig::SettingsFile()).absolutePath()};
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation})
        places << QStandardPaths::writableLocation(location);
    for (const QString &place : std::as_const(places)) {
        QDirIterator files(place, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!TestUtil::ReadFile(file).contains("pw-8c1f77"), qPrintable(file));
        }
    }
}

// For a school, a server that cannot be reached is said on the start and selection screens, on
// free ground, and no longer once it answers.
void TestSchoolLogin::noticeOnTheScreens()
{
    TAppFixture f(TestUtil::BankXml(40, 4, 2));
    f.App->SetSchool(TSchoolLogin{QStringLiteral("host=/nonexistent dbname=x"), QStringLiteral("anna"), QStringLiteral("pw")});
    QVERIFY(f.App->Answers.Store().School());
    f.Start();
    TStartForm *start = f.App->StartForm;
    auto *login = TestUtil::Child<QLabel>(start, "schoolLogin");
    QCOMPARE(login->text(), QStringLiteral("Вход: anna"));
    // The worker has found no server.
    QTRY_VERIFY(start->findChild<QLabel *>(QStringLiteral("schoolNotice")));
    auto *notice = TestUtil::Child<QLabel>(start, "schoolNotice");
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Нет связи с автошколой — ответы сохранены и будут отправлены"));
    for (QLabel *line : {login, notice}) {
        QCOMPARE(Covered(start, line), QStringList());
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
    }

    TSelectModeForm *select = f.App->SelectModeScreen();
    auto *selectNotice = TestUtil::Child<QLabel>(select, "schoolNotice");
    f.App->Move(start, select);
    QVERIFY(selectNotice->isVisible());
    QCOMPARE(Covered(select, selectNotice), QStringList());
    QVERIFY(selectNotice->fontMetrics().horizontalAdvance(selectNotice->text()) <= selectNotice->width());

    emit f.App->School()->stateChanged(true, QString());
    QVERIFY(!selectNotice->isVisible());
    QVERIFY(notice->isHidden());
}

void TestSchoolLogin::nothingWithoutSchool()
{
    TAppFixture f(TestUtil::BankXml(40, 4, 2));
    f.Start();
    QVERIFY(!f.App->School());
    QVERIFY(!f.App->Answers.Store().School());
    QVERIFY(!f.App->StartForm->findChild<QLabel *>(QStringLiteral("schoolNotice")));
    QVERIFY(!f.App->StartForm->findChild<QLabel *>(QStringLiteral("schoolLogin")));
    QVERIFY(!f.App->SelectModeScreen()->findChild<QLabel *>(QStringLiteral("schoolNotice")));
}

QTEST_MAIN(TestSchoolLogin)
#include "tst_school_login.moc"
