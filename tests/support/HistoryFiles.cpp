#include "support/HistoryFiles.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QDirIterator>

#include <bit>

namespace HistoryFiles {

TResultRecord Test(int n, int categories)
{
    QVector<TResultItem> tallies;
    for (int c = 0; c < categories; ++c)
        tallies.append({c + 1, 20 / categories, (n + c) % (20 / categories + 1)});
    return TestUtil::Record(n % 7, 45000.25 + n, tallies, {{100 + n, 20, 20 - n % 5}});
}

// Little-endian field bytes, built independently of the store's own codec.
QByteArray Le32(qint32 value)
{
    const quint32 u = quint32(value);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((u >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray Le64(quint64 value)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray SummaryBytes(quint64 startedBits, qint32 answered, qint32 correct, qint32 status)
{
    return Le64(startedBits) + Le32(answered) + Le32(correct) + Le32(status) + Le32(0);
}

QByteArray TallyBytes(const QVector<TResultItem> &items)
{
    QByteArray bytes;
    for (const TResultItem &item : items)
        bytes += Le32(item.Id) + Le32(item.Answered) + Le32(item.Correct);
    return bytes;
}

quint64 Bits(double value) { return std::bit_cast<quint64>(value); }

QString Describe(const QVector<TResultItem> &items)
{
    QStringList parts;
    for (const TResultItem &item : items)
        parts << QStringLiteral("%1:%2/%3").arg(item.Id).arg(item.Correct).arg(item.Answered);
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// Every field, StartedAt as its bits, so that QCOMPARE shows where two histories differ.
QString Describe(const QVector<TResultRecord> &history)
{
    QStringList lines;
    for (const TResultRecord &r : history)
        lines << QStringLiteral("%1 %2/%3 s%4 ct%5 crd%6")
                     .arg(Bits(r.StartedAt), 16, 16, QLatin1Char('0'))
                     .arg(r.CorrectCount)
                     .arg(r.AnsweredCount)
                     .arg(r.Status)
                     .arg(Describe(r.CategoryResults), Describe(r.CardResults));
    return lines.join(QLatin1Char('\n'));
}

// The whole tree under dir: relative path -> bytes, "<dir>" for directories.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        tree[relative] = it.fileInfo().isDir() ? QByteArray("<dir>") : TestUtil::ReadFile(path);
    }
    return tree;
}

QStringList Entries(const QString &dir) { return Snapshot(dir).keys(); }

QStringList HistoryFileNames(int records)
{
    QStringList names{QStringLiteral("mavohist.mav")};
    for (int n = 0; n < records; ++n)
        names << QStringLiteral("ct%1.mav").arg(n) << QStringLiteral("crd%1.mav").arg(n);
    names.sort();
    return names;
}

} // namespace HistoryFiles
