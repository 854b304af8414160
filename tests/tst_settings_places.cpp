// Where the school's settings are read from: this system's two folders (the user's and the
// computer's), and the order in which the school's question bank is chosen from --bank,
// MAVOEXAM_DATA and the two bank.conf files, with the folders given as values, as the launcher
// on Linux and the program itself on Windows choose it. And the school.conf files taken from
// the same folders.

#include "app/BankConfig.h"
#include "app/SchoolConfig.h"
#include "app/SettingsFolders.h"
#include "support/TestPlatform.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks the folders that Settings::Folders reports against paths built from the platform itself,
// then runs tables of file contents through the code that chooses the bank and the school's
// connection. Each slot ending in _data fills a table, and Qt Test calls the slot of the same name
// once per row, which reads its columns with QFETCH. The table tests write their files into a
// fresh temporary folder, so rows see neither the real settings nor each other's files. In both
// tables a null byte array means that no file is written, which differs from an empty file.
const QString kAbsent = QStringLiteral("(absent)");

} // namespace

class TestSettingsPlaces : public QObject {
    Q_OBJECT
private slots:
    void thisSystemsFolders();
    void bankOrder_data();
    void bankOrder();
    void schoolFilesInTheFolders_data();
    void schoolFilesInTheFolders();
};

void TestSettingsPlaces::thisSystemsFolders()
{
    const Settings::TFolders folders = Settings::Folders();
    // Outside a template the branch not taken is still compiled, so both branches must build on
    // every platform.
    if constexpr (TestPlatform::Windows) {
        // The roaming AppData (not the local one, where Qt's own configuration goes) and
        // ProgramData, as the system names them.
        const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        const QString programData = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData"));
        // An unset variable reads as empty and would reduce the expected path to "/Mavoexam", so
        // the test stops here first.
        QVERIFY(!appData.isEmpty() && !programData.isEmpty());
        // Windows paths ignore case, so both sides are lowered before they are compared.
        QCOMPARE(folders.User.toLower(), (appData + QStringLiteral("/Mavoexam")).toLower());
        QCOMPARE(folders.Computer.toLower(), (programData + QStringLiteral("/Mavoexam")).toLower());
        // The lowered comparison would accept "/mavoexam" too; this one holds the capital M.
        QVERIFY(folders.User.endsWith(QStringLiteral("/Mavoexam")));
        QVERIFY(Settings::ProgramFindsBank());
    } else {
        QCOMPARE(folders.User, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/mavoexam"));
        QCOMPARE(folders.Computer, QStringLiteral("/etc/mavoexam"));
        // The launcher reads /etc/mavoexam/bank.conf; the Linux --help stays as its manual page has it.
        QVERIFY(!Settings::ProgramFindsBank());
        QCOMPARE(Settings::HelpNote(), QString());
    }
    // These hold on both systems: the file names are the same and only the folders differ. The
    // program's own settings file goes in the user's folder, not the computer's.
    QCOMPARE(SchoolConfig::UserFile(folders), folders.User + QStringLiteral("/school.conf"));
    QCOMPARE(SchoolConfig::SystemFile(folders), folders.Computer + QStringLiteral("/school.conf"));
    QCOMPARE(SchoolConfig::SettingsFile(folders), folders.User + QStringLiteral("/mavoexam.conf"));
}

void TestSettingsPlaces::bankOrder_data()
{
    QTest::addColumn<QString>("option");       // --bank; kAbsent: not given
    QTest::addColumn<QString>("variable");     // MAVOEXAM_DATA
    QTest::addColumn<QByteArray>("user");      // the user's bank.conf; null: none
    QTest::addColumn<QByteArray>("computer");  // the computer's; null: none
    QTest::addColumn<QString>("chosen");       // empty: the working directory

    // Default-constructed, hence null. A row that gave "" instead would be empty but not null, and
    // bankOrder would write an empty file for it.
    const QByteArray none;
    const QByteArray user = "folder = /home/anna/bank\n";
    const QByteArray computer = "folder = /srv/school/bank\n";
    const QString fromUser = QStringLiteral("/home/anna/bank");
    const QString fromComputer = QStringLiteral("/srv/school/bank");

    QTest::newRow("nothing: the working directory") << kAbsent << QString() << none << none << QString();
    // All four sources are filled with different folders, so the result shows which one won.
    QTest::newRow("--bank over all") << QStringLiteral("D:/bank") << QStringLiteral("/env/bank") << user << computer
                                     << QStringLiteral("D:/bank");
    QTest::newRow("MAVOEXAM_DATA over the files") << kAbsent << QStringLiteral("/env/bank") << user << computer
                                                  << QStringLiteral("/env/bank");
    QTest::newRow("the user's file over the computer's") << kAbsent << QString() << user << computer << fromUser;
    QTest::newRow("the computer's alone") << kAbsent << QString() << none << computer << fromComputer;
    // A file that exists but names no folder does not end the search.
    QTest::newRow("a user's file that names none: the computer's")
        << kAbsent << QString() << QByteArray("# the school's bank, later\n\n") << computer << fromComputer;
    // Traced: the first line is a comment, /first gives way to a later folder line, "bank" is
    // another key, and the last line loses its outer spaces and CR but keeps the space inside
    // "банк ПДД".
    QTest::newRow("the last folder line; comments, other lines, spaces, CRLF")
        << kAbsent << QString()
        << QByteArray("# folder = /commented\r\nfolder=/first\r\nbank = /other\r\n  folder   =   C:\\Школа\\банк ПДД  \r\n")
        << computer << QStringLiteral("C:\\Школа\\банк ПДД");
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "f" of "folder" is one.
    QTest::newRow("Notepad's byte-order mark") << kAbsent << QString() << QByteArray("\xEF\xBB\xBF" "folder = D:/bank\r\n")
                                               << computer << QStringLiteral("D:/bank");
    QTest::newRow("an empty folder line is passed over") << kAbsent << QString() << QByteArray("folder =   \n") << computer
                                                         << fromComputer;
    // The key must match whole and in case: "Folder" and "folders" both count as other keys.
    QTest::newRow("neither file names one") << kAbsent << QString() << QByteArray("Folder = /x\nfolders = /y\n")
                                            << QByteArray("#folder = /z\n") << QString();
}

void TestSettingsPlaces::bankOrder()
{
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, computer);
    QFETCH(QString, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only paths are formed here. Where a column is null nothing is written, so that folder does
    // not exist either.
    const Settings::TFolders folders{dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("computer"))};
    if (!user.isNull())
        QVERIFY(TestUtil::WriteFile(folders.User + QStringLiteral("/bank.conf"), user));
    if (!computer.isNull())
        QVERIFY(TestUtil::WriteFile(folders.Computer + QStringLiteral("/bank.conf"), computer));
    // An option not given reaches Choose as an empty string.
    QCOMPARE(BankConfig::Choose(option == kAbsent ? QString() : option, variable, folders), chosen);
}

void TestSettingsPlaces::schoolFilesInTheFolders_data()
{
    QTest::addColumn<QByteArray>("user");     // the user's school.conf; null: none
    QTest::addColumn<QByteArray>("computer"); // the computer's; null: none
    QTest::addColumn<QString>("connInfo");

    // The value starts after the first "=" and keeps later ones: this line gives
    // "host=user.example".
    const QByteArray user = "connection = host=user.example\n";
    const QByteArray computer = "connection = host=school.example\n";
    QTest::newRow("none") << QByteArray() << QByteArray() << QString();
    QTest::newRow("the user's over the computer's") << user << computer << QStringLiteral("host=user.example");
    QTest::newRow("the computer's alone") << QByteArray() << computer << QStringLiteral("host=school.example");
}

void TestSettingsPlaces::schoolFilesInTheFolders()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, computer);
    QFETCH(QString, connInfo);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Settings::TFolders folders{dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("computer"))};
    if (!user.isNull())
        QVERIFY(TestUtil::WriteFile(folders.User + QStringLiteral("/school.conf"), user));
    if (!computer.isNull())
        QVERIFY(TestUtil::WriteFile(folders.Computer + QStringLiteral("/school.conf"), computer));
    // The first three arguments are the same in every row, so the outcome depends on the two files
    // alone. Their paths come from UserFile and SystemFile, which must agree with the names
    // written above.
    const SchoolConfig::TPlace place = SchoolConfig::Find(false, QString(), QString(), SchoolConfig::UserFile(folders),
                                                          SchoolConfig::SystemFile(folders));
    // In the row "none" this also shows that two missing files are no problem, just an empty
    // connection.
    QCOMPARE(place.Problem, QString());
    QCOMPARE(place.ConnInfo, connInfo);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsPlaces)
#include "tst_settings_places.moc"
