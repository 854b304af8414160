#include "support/Planting.h"

#include <QDir>
#include <QFileInfo>

namespace Planting {

QString Kind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isShortcut())
        return QStringLiteral("link");
    if (!info.exists())
        return QStringLiteral("none");
    return info.isDir() ? QStringLiteral("folder") : QStringLiteral("file");
}

bool Make(const QString &what, const QString &path, const QString &victim)
{
    Q_UNUSED(victim);
    // QFile::link would make a shortcut, which no file call follows; the rest has no name here.
    return what == QLatin1String("folder") && QDir().mkdir(path);
}

int Mode(const QString &path)
{
    Q_UNUSED(path);
    return -1; // an access list, not permission bits
}

bool WithFileSizeLimit(qint64 bytes, const std::function<void()> &work)
{
    Q_UNUSED(bytes);
    Q_UNUSED(work);
    return false;
}

} // namespace Planting
