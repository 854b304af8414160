#include "app/BankConfig.h"

#include "core/FileRead.h"

#include <QRegularExpression>
#include <QStringList>

namespace BankConfig {

namespace {

constexpr qint64 MaxFileBytes = 64 * 1024; // a bank.conf is a line or two

} // namespace

QString ReadConf(const QString &path)
{
    if (path.isEmpty())
        return {};
    const TFileRead read = ReadRegularFile(path, MaxFileBytes);
    if (read.Status != TReadStatus::Ok)
        return {};
    QString text = QString::fromUtf8(read.Bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The launcher's sed: ^[[:space:]]*folder[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*$
    static const QRegularExpression setting(QStringLiteral("^\\s*folder\\s*=\\s*(.*\\S)\\s*$"));
    QString folder;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = setting.match(line);
        if (m.hasMatch())
            folder = m.captured(1);
    }
    return folder;
}

QString Choose(const QString &option, const QString &environment, const Settings::TFolders &folders)
{
    if (!option.isNull())
        return option;
    if (!environment.isEmpty())
        return environment;
    for (const QString &folder : {folders.User, folders.Computer}) {
        const QString named = folder.isEmpty() ? QString() : ReadConf(folder + QLatin1Char('/') + QLatin1String(FileName));
        if (!named.isEmpty())
            return named;
    }
    return {};
}

} // namespace BankConfig
