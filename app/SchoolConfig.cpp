#include "app/SchoolConfig.h"
#include "app/OwnFolder.h"

#include "core/FileRead.h"
#include "school/SchoolConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QUrl>


namespace SchoolConfig {

namespace {

constexpr qint64 MaxFileBytes = 64 * 1024; // a school.conf is one line
const QString LastLoginKey = QStringLiteral("school/lastLogin");

// A school.conf: its connection string, none when the file is missing or holds none, or why it
// cannot be used.
TPlace ReadConf(const QString &path)
{
    const TFileRead read = ReadRegularFile(path, MaxFileBytes);
    if (read.Status == TReadStatus::Missing)
        return {};
    if (read.Status != TReadStatus::Ok)
        return {{}, QStringLiteral("файл «%1» не прочитан: %2").arg(QDir::toNativeSeparators(path), read.Reason)};
    static const QRegularExpression setting(QStringLiteral("^connection\\s*=(.*)$"));
    const QStringList lines = QString::fromUtf8(read.Bytes).split(QLatin1Char('\n'));
    TPlace place;
    int found = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = setting.match(line);
        if (!m.hasMatch())
            return {{}, QStringLiteral("в файле «%1» непонятна строка %2: ожидается «connection = строка подключения»")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(i + 1)};
        if (found)
            return {{}, QStringLiteral("в файле «%1» строка подключения задана дважды (строки %2 и %3)")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(found)
                            .arg(i + 1)};
        place.ConnInfo = m.captured(1).trimmed();
        if (place.ConnInfo.isEmpty())
            return {{}, QStringLiteral("в файле «%1» в строке %2 после «connection =» нет строки подключения")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(i + 1)};
        found = i + 1;
    }
    return place;
}

// The words of a connection string as libpq reads them; none when it cannot be read.
QHash<QString, QString> Words(const QString &connInfo)
{
    QHash<QString, QString> words;
    QString problem;
    if (!School::ConnInfoWords(connInfo.trimmed(), words, problem))
        words.clear();
    return words;
}

} // namespace

TPlace Find(bool optionSet, const QString &option, const QString &environment, const QString &userFile,
            const QString &systemFile)
{
    if (optionSet) {
        if (option.trimmed().isEmpty())
            return {{}, QStringLiteral("после --school укажите строку подключения к серверу автошколы")};
        return {option.trimmed(), {}};
    }
    if (!environment.trimmed().isEmpty())
        return {environment.trimmed(), {}};
    for (const QString &file : {userFile, systemFile}) {
        if (file.isEmpty())
            continue;
        TPlace place = ReadConf(file);
        if (!place.ConnInfo.isEmpty() || !place.Problem.isEmpty())
            return place;
    }
    return {};
}

QString UserFile(const Settings::TFolders &folders)
{
    return folders.User.isEmpty() ? QString() : folders.User + QStringLiteral("/school.conf");
}

QString SystemFile(const Settings::TFolders &folders)
{
    return folders.Computer.isEmpty() ? QString() : folders.Computer + QStringLiteral("/school.conf");
}

QString Host(const QString &connInfo)
{
    QHash<QString, QString> words = Words(connInfo);
    // A string that names no host leaves it to its service or to PGHOST, as libpq reads them.
    if (words.value(QStringLiteral("host")).isEmpty() && words.value(QStringLiteral("hostaddr")).isEmpty()) {
        QString problem;
        words.clear();
        if (!School::EffectiveWords(connInfo.trimmed(), words, problem))
            words.clear();
    }
    QString host = words.value(QStringLiteral("host"));
    if (host.isEmpty())
        host = words.value(QStringLiteral("hostaddr"));
    // A folder of Unix sockets ("/run/postgresql") or an abstract socket ("@name") is this computer.
    if (host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return {};
    return host;
}

QString Database(const QString &connInfo)
{
    return Words(connInfo).value(QStringLiteral("dbname"));
}

QString ShownPlace(const QString &connInfo)
{
    const QString host = Host(connInfo);
    return host.isEmpty() ? QStringLiteral("этот компьютер") : host;
}

QString KeyringKey(const QString &login, const QString &connInfo)
{
    const QString host = Host(connInfo);
    return QStringLiteral("%1@%2/%3").arg(login, host.isEmpty() ? QStringLiteral("localhost") : host, Database(connInfo));
}

TSchoolLoginDialog::TChecker Checker(const QString &connInfo,
                                     std::function<TSchoolError(const TSchoolLogin &)> check)
{
    using TCheck = TSchoolLoginDialog::TCheck;
    using TVerdict = TSchoolLoginDialog::TVerdict;
    return [connInfo, check = std::move(check)](const QString &login, const QString &password) -> TCheck {
        if (!School::ValidLogin(login))
            return {TVerdict::Refused, QStringLiteral("Такого логина в автошколе быть не может: логин состоит из "
                                                      "латинских букв, цифр и знаков «_», «.», «-» и начинается с буквы.")};
        const TSchoolError error = check(TSchoolLogin{connInfo, login, password});
        switch (error.Failure) {
        case TSchoolFailure::None: return {TVerdict::Accepted, {}};
        case TSchoolFailure::BadLogin:
        case TSchoolFailure::Certificate: return {TVerdict::Refused, error.Words};
        default: return {TVerdict::Unreachable, error.Words};
        }
    };
}

QString LoginDirectory(const QString &dataDir, const QString &login)
{
    if (!School::ValidLogin(login))
        return {};
    return QDir::cleanPath(dataDir + QStringLiteral("/school/") + login);
}

QString MakeLoginDirectory(const QString &dataDir, const QString &login)
{
    const QString dir = LoginDirectory(dataDir, login);
    if (dir.isEmpty() || !QDir().mkpath(dataDir))
        return {};
    if (!LoginsFolder(QDir(dataDir).filePath(QStringLiteral("school"))) || !OwnFolder(dir))
        return {};
    return dir;
}

QString SettingsFile(const Settings::TFolders &folders)
{
    return folders.User.isEmpty() ? QString() : folders.User + QStringLiteral("/mavoexam.conf");
}

QString LastLogin(const QString &settingsFile)
{
    if (!QFileInfo::exists(settingsFile))
        return {};
    const QString login = QSettings(settingsFile, QSettings::IniFormat).value(LastLoginKey).toString();
    return School::ValidLogin(login) ? login : QString();
}

void SetLastLogin(const QString &login, const QString &settingsFile)
{
    if (!School::ValidLogin(login) || settingsFile.isEmpty())
        return;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(LastLoginKey, login);
}

} // namespace SchoolConfig
