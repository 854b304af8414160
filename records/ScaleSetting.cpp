/*
 * Keeps the window scale as a text setting in the study file and converts between per cent and the
 * factor in Qt's scale variable. Read and Write each make a study record for that one call; the
 * other functions only calculate.
 */
#include "records/ScaleSetting.h"

#include "records/StudyRecord.h"

namespace ScaleSetting {
namespace {
const QString kName = QStringLiteral("scale_percent");
} // namespace

int Read(const QString &dataDir)
{
    TStudyRecord record(dataDir);
    bool ok = false;
    const int percent = record.Setting(kName).toInt(&ok);
    // A setting never kept arrives as an empty string, for which toInt fails, so it gives Default,
    // as does a number outside Choices such as 130.
    return ok && Choices.contains(percent) ? percent : Default;
}

bool Write(const QString &dataDir, int percent)
{
    if (!Choices.contains(percent))
        return false;
    TStudyRecord record(dataDir);
    return record.SetSetting(kName, QString::number(percent));
}

QString Text(int percent)
{
    return QString::number(percent) + QStringLiteral("\u00A0%");
}

QByteArray FactorFor(int percent, const QByteArray &environment)
{
    if (!environment.isEmpty() || percent == Default || !Choices.contains(percent))
        return QByteArray();
    return QByteArray::number(percent / 100.0, 'g', 4);
}

int InEffect(const QByteArray &environment)
{
    bool ok = false;
    const double factor = environment.toDouble(&ok);
    return ok && factor > 0 ? qRound(factor * 100) : Default;
}

// With percent 150 and percentNow 125, a length of 1001 needs (1001 * 150 + 124) / 125 = 1202
// pixels.
bool Fits(int percent, int percentNow, const QSize &window, const QSize &room)
{
    if (percent == Default)
        return true;
    if (percentNow <= 0)
        return false;
    // In whole pixels of this start, as the window would have them, rounded up.
    const auto at = [&](int length) { return (qint64(length) * percent + percentNow - 1) / percentNow; };
    return at(window.width()) <= room.width() && at(window.height()) <= room.height();
}

} // namespace ScaleSetting
