/*
 * Turns the test history into display text in two stages: one adds up the tallies of each category
 * and card over every test and sorts the sums, the other lays them out as a grid with one row per
 * sum and one column per test. The second stage reads the totals as the first left them, so
 * BuildTotals has to run on the same history before FillTexts. FillTexts also replaces TestStatus,
 * which ColumnStatus reads afterwards. The remaining methods are static and depend on their
 * arguments alone, so a single cell's text or meaning can be had without building any totals.
 */
#include "records/HistoryTables.h"

#include "core/OleDate.h"

#include <QDate>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {
// The member pointer picks which list of each record is summed, so categories and cards share one
// routine. An id that occurs twice within one test has both tallies added here, while the grid
// cell of that test shows only the first.
void Collect(QVector<TResultTotal> &totals, const QVector<TResultRecord> &history,
             QVector<TResultItem> TResultRecord::*list)
{
    totals.clear();
    // Indexes rather than pointers, because append may move the elements of totals.
    QHash<qint32, qsizetype> position; // id -> index in totals
    for (const TResultRecord &record : history) {
        for (const TResultItem &item : record.*list) {
            auto at = position.constFind(item.Id);
            if (at == position.constEnd()) {
                at = position.insert(item.Id, totals.size());
                totals.append(TResultTotal{item.Id, 0, 0, 0});
            }
            // Taken after the append above, which could otherwise leave this reference dangling.
            TResultTotal &total = totals[*at];
            total.Answered += item.Answered;
            total.Correct += item.Correct;
        }
    }
    // Percentages come from the finished sums, not from averaging the tests: 1 of 1 and 1 of 3
    // make 2 of 4, which is 50%.
    for (TResultTotal &total : totals)
        total.Percent = THistoryTables::TotalPercent(total.Answered, total.Correct);
    // Sorting makes the indexes in position stale, so it must stay last. Ids are unique here, so
    // the tie-break fixes the order completely.
    std::sort(totals.begin(), totals.end(), [](const TResultTotal &a, const TResultTotal &b) {
        return a.Percent != b.Percent ? a.Percent > b.Percent : a.Id < b.Id;
    });
}

// Where each id's first tally of one test lies.
QHash<qint32, qsizetype> FirstTallies(const QVector<TResultItem> &items)
{
    QHash<qint32, qsizetype> first;
    first.reserve(items.size());
    // Keeps the lowest index when an id repeats; a plain insert would overwrite it with the last
    // one.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!first.contains(items[i].Id))
            first.insert(items[i].Id, i);
    }
    return first;
}
} // namespace

void THistoryTables::BuildTotals(const QVector<TResultRecord> &history)
{
    Collect(CategoryTotals, history, &TResultRecord::CategoryResults);
    Collect(CardTotals, history, &TResultRecord::CardResults);
}

QString THistoryTables::StatusSuffix(qint32 status, TFailRule failRule)
{
    // The rule takes precedence over this one status only; all other codes read the same whatever
    // failRule is.
    if (status == esThreeErrors && failRule != TFailRule::None)
        return QStringLiteral("(не сдан)");
    switch (status) {
    case esPassed: return QStringLiteral("(СДАН)");
    case esThreeErrors: return QStringLiteral("(3 ошибки!)");
    case esTimeOut: return QStringLiteral("(время!)");
    case esAborted: return QStringLiteral("(прерван)");
    case esContinuedAfterErrors:
    case esContinuedAfterTimeout: return QStringLiteral("(не сдан)");
    // The backslash keeps the two question marks from forming a trigraph with the closing bracket.
    default: return QStringLiteral("(?\?)");
    }
}

QString THistoryTables::HeaderText(const TResultRecord &record, const QLocale &locale, TFailRule failRule)
{
    return WhenText(record, locale) + QLatin1Char(' ') + StatusSuffix(record.Status, failRule);
}

QString THistoryTables::WhenText(const TResultRecord &record, const QLocale &locale)
{
    // StartedAt counts days since 1899-12-30; the fraction is the time of day. A value read
    // from a damaged file may be anything: such a date is shown as question marks.
    const double value = record.StartedAt;
    QString when;
    // The bound also keeps the cast to qint64 below defined; NaN and infinities take the other
    // branch.
    if (std::isfinite(value) && std::fabs(value) < 3.0e6) {
        const double whole = std::trunc(value);
        // The time runs forward even before the epoch: -1.25 gives day -1, 1899-12-29, and
        // fraction 0.25, 06:00.
        const double fraction = std::fabs(value - whole);
        const QDate date = OleDateEpoch().addDays(static_cast<qint64>(whole));
        // The small addition stops a time stored a hair under a full minute from showing the
        // minute before. It can also lift the last instant of a day to 1440, which the clamp turns
        // back into 23:59 instead of 24:00.
        int minutes = static_cast<int>(std::floor(fraction * 1440.0 + 1e-6));
        minutes = std::clamp(minutes, 0, 1439);
        when = locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + TwoDigits(minutes / 60)
            + QLatin1Char(':') + TwoDigits(minutes % 60);
    } else {
        when = QStringLiteral("?\?.?\?.?\?\?\? ?\?:?\?");
    }
    return when;
}

qint32 THistoryTables::TotalPercent(qint64 answered, qint64 correct)
{
    // Sums that fit 32 bits go through SuccessPercent, so a row's label and its cells round alike.
    constexpr qint64 Low = std::numeric_limits<qint32>::min();
    constexpr qint64 High = std::numeric_limits<qint32>::max();
    if (answered >= Low && answered <= High && correct >= Low && correct <= High)
        return SuccessPercent(static_cast<qint32>(answered), static_cast<qint32>(correct));
    if (answered <= 0)
        return 0;
    // Sums this large come only from damaged files. The quotient is exact enough in long
    // double for the rounding to the even neighbour to be that of SuccessPercent.
    const long double percent = std::nearbyint(static_cast<long double>(correct) * 100 / answered);
    // Limits are applied before the cast, since converting an out-of-range floating value to an
    // integer is undefined. With 1 answered and 3000000000 correct the quotient is 300000000000,
    // returned as 2147483647.
    if (percent >= static_cast<long double>(High))
        return static_cast<qint32>(High);
    if (percent <= static_cast<long double>(Low))
        return static_cast<qint32>(Low);
    return static_cast<qint32>(percent);
}

QString THistoryTables::ResultText(qint32 answered, qint32 correct)
{
    return QString::number(SuccessPercent(answered, correct)) + QStringLiteral("% (") + QString::number(correct)
        + QStringLiteral(" из ") + QString::number(answered) + QLatin1Char(')');
}

TGridTexts THistoryTables::FillTexts(const QVector<TResultRecord> &history, bool cards, const QLocale &locale,
                                     const QStringList &categoryNames, const QHash<quint64, TFailRule> &failRules)
{
    const QVector<TResultTotal> &totals = cards ? CardTotals : CategoryTotals;
    const int n = static_cast<int>(history.size());
    TGridTexts grid;
    // Refilled from scratch on each call, so no status of a longer, earlier history remains.
    TestStatus = QVector<qint32>(n, 0);
    const auto spoken = [](const QString &text, TResultMeaning meaning) {
        return text + QStringLiteral(", ") + MeaningText(meaning);
    };
    QStringList header;
    QStringList headerSpoken;
    QStringList when;
    header << QStringLiteral("Предмет оценки");
    headerSpoken << header.first();
    // An empty entry for the label column, so that when[k] belongs to grid column k.
    when << QString();
    for (int k = 1; k <= n; ++k) {
        // History is oldest first and the grid newest first: with three tests, column 1 shows
        // history[2] and column 3 shows history[0].
        const TResultRecord &test = history[n - k];
        // The lookup compares the exact bits of StartedAt, so a key must come from the identical
        // double, not from a recomputed or rounded one.
        header << HeaderText(test, locale, failRules.value(std::bit_cast<quint64>(test.StartedAt), TFailRule::None));
        headerSpoken << spoken(header.last(), HeaderMeaning(test.Status));
        when << WhenText(test, locale);
        TestStatus[k - 1] = test.Status;
    }
    grid.Cells.append(header);
    grid.Spoken.append(headerSpoken);
    grid.RowToolTips.append(QString());
    const QString prefix = cards ? QStringLiteral("Билет №") : QStringLiteral("Категория №");
    // The explicit return type matters: without it the lambda would return a copy of the list for
    // every cell.
    const auto tallies = [&](int k) -> const QVector<TResultItem> & {
        return cards ? history[n - k].CardResults : history[n - k].CategoryResults;
    };
    // Indexed once per test, so that filling a cell takes a hash lookup instead of a scan of the
    // test's tallies.
    QVector<QHash<qint32, qsizetype>> first(n); // of the test in column k at k - 1
    for (int k = 1; k <= n; ++k)
        first[k - 1] = FirstTallies(tallies(k));
    grid.Cells.reserve(totals.size() + 1);
    grid.Spoken.reserve(totals.size() + 1);
    for (const TResultTotal &total : totals) {
        // One meaning serves the whole row. A test with 1 of 1 in a row totalling 70% is therefore
        // spoken as failed, matching the row's fill.
        const TResultMeaning meaning = RowMeaning(total.Percent);
        QStringList row;
        QStringList rowSpoken;
        row.reserve(n + 1);
        rowSpoken.reserve(n + 1);
        row << prefix + QString::number(total.Id) + QStringLiteral(": ") + QString::number(total.Percent)
                + QStringLiteral("% (") + QString::number(total.Correct) + QStringLiteral(" из ")
                + QString::number(total.Answered) + QLatin1Char(')');
        rowSpoken << spoken(row.first(), meaning);
        for (int k = 1; k <= n; ++k) {
            const auto at = first[k - 1].constFind(total.Id);
            // The id occurs in some test but not in this one. The placeholder keeps later cells in
            // their columns, and the spoken text carries no meaning because there is no result to
            // judge.
            if (at == first[k - 1].constEnd()) {
                row << QStringLiteral("---");
                rowSpoken << when[k] + QStringLiteral(": не было вопросов");
            } else {
                const TResultItem &item = tallies(k)[*at];
                row << ResultText(item.Answered, item.Correct);
                rowSpoken << spoken(when[k] + QStringLiteral(": ") + row.last(), meaning);
            }
        }
        // Cells, Spoken and RowToolTips each grow by one entry per total, so a row number fits all
        // three.
        grid.Cells.append(row);
        grid.Spoken.append(rowSpoken);
        // Ids come from the files: any number, the lowest included.
        grid.RowToolTips.append(cards || total.Id < 1 ? QString() : categoryNames.value(total.Id - 1));
    }
    return grid;
}

QString THistoryTables::MeaningText(TResultMeaning meaning)
{
    switch (meaning) {
    case TResultMeaning::Passed: return QStringLiteral("сдано");
    case TResultMeaning::Warning: return QStringLiteral("почти сдано");
    case TResultMeaning::Current: return QStringLiteral("текущая ячейка");
    // Leaves the switch for the final return, so a value outside the enumeration also reads as
    // failed.
    case TResultMeaning::Failed: break;
    }
    return QStringLiteral("не сдано");
}

TResultMeaning THistoryTables::HeaderMeaning(qint32 status)
{
    // Unknown codes count as failed too, not just the known unsuccessful endings.
    return status == esPassed ? TResultMeaning::Passed : TResultMeaning::Failed;
}

TResultMeaning THistoryTables::RowMeaning(qint32 percent)
{
    // The higher bound has to be tested first. 19 of 20 is 95 and passes, 17 of 20 is 85 and
    // warns, 15 of 20 is 75 and fails.
    if (percent >= 95)
        return TResultMeaning::Passed;
    if (percent >= 80)
        return TResultMeaning::Warning;
    return TResultMeaning::Failed;
}
