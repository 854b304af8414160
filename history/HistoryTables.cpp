#include "history/HistoryTables.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
qint32 Saturate(qint64 v)
{
    return static_cast<qint32>(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max()));
}

void Collect(QVector<TResultTotal> &totals, const QVector<TResultRecord> &history,
             QVector<TResultItem> TResultRecord::*list)
{
    totals.clear();
    QVector<qint64> answered;
    QVector<qint64> correct;
    for (const TResultRecord &record : history) {
        for (const TResultItem &item : record.*list) {
            int at = -1;
            for (int i = 0; i < totals.size(); ++i) {
                if (totals[i].Id == item.Id) {
                    at = i;
                    break;
                }
            }
            if (at < 0) {
                totals.append(TResultTotal{item.Id, 0, 0, 0});
                answered.append(0);
                correct.append(0);
                at = static_cast<int>(totals.size()) - 1;
            }
            answered[at] += item.Answered;
            correct[at] += item.Correct;
        }
    }
    for (int i = 0; i < totals.size(); ++i) {
        totals[i].Answered = Saturate(answered[i]);
        totals[i].Correct = Saturate(correct[i]);
        totals[i].Percent = SuccessPercent(totals[i].Answered, totals[i].Correct);
    }
    std::sort(totals.begin(), totals.end(), [](const TResultTotal &a, const TResultTotal &b) {
        return a.Percent != b.Percent ? a.Percent > b.Percent : a.Id < b.Id;
    });
}

QString TwoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

void THistoryTables::BuildTotals(const QVector<TResultRecord> &history)
{
    Collect(CategoryTotals, history, &TResultRecord::CategoryResults);
    Collect(CardTotals, history, &TResultRecord::CardResults);
}

QString THistoryTables::StatusSuffix(qint32 status)
{
    switch (status) {
    case 1: return QStringLiteral("(СДАН)");
    case 2: return QStringLiteral("(3 ошибки!)");
    case 3: return QStringLiteral("(время!)");
    case 4: return QStringLiteral("(прерван)");
    case 5:
    case 6: return QStringLiteral("(не сдан)");
    default: return QStringLiteral("(?\?)");
    }
}

QString THistoryTables::HeaderText(const TResultRecord &record, const QLocale &locale)
{
    // StartedAt counts days since 1899-12-30; the fraction is the time of day. A value read
    // from a damaged file may be anything: such a date is shown as question marks.
    const double value = record.StartedAt;
    QString when;
    if (std::isfinite(value) && std::fabs(value) < 3.0e6) {
        const double whole = std::trunc(value);
        const double fraction = std::fabs(value - whole);
        const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
        int minutes = static_cast<int>(std::floor(fraction * 1440.0 + 1e-6));
        minutes = std::clamp(minutes, 0, 1439);
        when = locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + TwoDigits(minutes / 60)
            + QLatin1Char(':') + TwoDigits(minutes % 60);
    } else {
        when = QStringLiteral("?\?.?\?.?\?\?\? ?\?:?\?");
    }
    return when + QLatin1Char(' ') + StatusSuffix(record.Status);
}

QString THistoryTables::ResultText(qint32 answered, qint32 correct)
{
    return QString::number(SuccessPercent(answered, correct)) + QStringLiteral("% (") + QString::number(correct)
        + QStringLiteral(" из ") + QString::number(answered) + QLatin1Char(')');
}

TGridTexts THistoryTables::FillTexts(const QVector<TResultRecord> &history, bool cards, const QLocale &locale)
{
    const QVector<TResultTotal> &totals = cards ? CardTotals : CategoryTotals;
    const int n = static_cast<int>(history.size());
    TGridTexts grid;
    ColumnStatus = QVector<qint32>(n + 1, 0);
    QStringList header;
    header << QStringLiteral("Предмет оценки");
    for (int k = 1; k <= n; ++k) {
        const TResultRecord &test = history[n - k];
        header << HeaderText(test, locale);
        ColumnStatus[k] = test.Status;
    }
    grid.Cells.append(header);
    const QString prefix = cards ? QStringLiteral("Билет №") : QStringLiteral("Категория №");
    for (const TResultTotal &total : totals) {
        QStringList row;
        row << prefix + QString::number(total.Id) + QStringLiteral(": ") + QString::number(total.Percent)
                + QStringLiteral("% (") + QString::number(total.Correct) + QStringLiteral(" из ")
                + QString::number(total.Answered) + QLatin1Char(')');
        for (int k = 1; k <= n; ++k) {
            const QVector<TResultItem> &items = cards ? history[n - k].CardResults : history[n - k].CategoryResults;
            auto it = std::find_if(items.begin(), items.end(), [&](const TResultItem &i) { return i.Id == total.Id; });
            row << (it == items.end() ? QStringLiteral("---") : ResultText(it->Answered, it->Correct));
        }
        grid.Cells.append(row);
    }
    return grid;
}

quint32 THistoryTables::HeaderColor(qint32 status)
{
    return status == 1 ? Green : Red;
}

quint32 THistoryTables::RowColor(qint32 percent)
{
    if (percent >= 95)
        return Green;
    if (percent >= 80)
        return Yellow;
    return Red;
}
