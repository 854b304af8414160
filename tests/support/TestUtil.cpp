#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace TestUtil {

QByteArray Cp1251(const QString &text)
{
    QStringEncoder enc("windows-1251");
    QByteArray out = enc.encode(text);
    return out;
}

QString Fixture(const QString &relative)
{
    return QStringLiteral(MAVO_FIXTURES_DIR "/") + relative;
}

QString RealBankDir()
{
    const QString dir = QStringLiteral(MAVO_SHARED_DIR "/data/real-bank");
    return QFileInfo::exists(dir + QStringLiteral("/examdata.xml")) ? dir : QString();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace TestUtil
