// The record's memory of each question (Fsrs): a row per question in the table memory, advanced
// by each new answer in the answer's transaction (Insert), and made from the question's answers
// in the order they were given whenever the number of its answers differs from the one the row
// was made from (answers moved to it from the key of its texts, a record of a version that kept
// no memory or an older one).

#include "records/AnswerRecord.h"
#include "records/AnswerRecordSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace RecallCells {
namespace {
constexpr double LowestLogit = -3.5;
constexpr double Width = 0.25;
} // namespace

int Cell(const TRecallCheck &check)
{
    const double p = std::clamp(check.Recall, 1e-9, 1.0 - 1e-9);
    const double logit = std::log(p / (1.0 - p));
    const int bin = std::clamp(int(std::floor((logit - LowestLogit) / Width)), 0, Bins - 1);
    return bin * 8 + (check.FirstWrong ? 4 : 0) + (check.SameDay ? 2 : 0) + (check.LastWrong ? 1 : 0);
}

TRecallCheck Of(int cell)
{
    TRecallCheck check;
    const int bin = std::clamp(cell / 8, 0, Bins - 1);
    check.Recall = 1.0 / (1.0 + std::exp(-(LowestLogit + (bin + 0.5) * Width)));
    check.SameDay = (cell & 2) != 0;
    check.LastWrong = (cell & 1) != 0;
    check.FirstWrong = (cell & 4) != 0;
    return check;
}
} // namespace RecallCells

double RecallToday(const TQuestionMemory &memory, qint64 nowMs)
{
    const qint64 days = std::max<qint64>(0, nowMs - memory.LastReviewMs) / TAnswerRecord::MsPerDay;
    return Fsrs::Retrievability(double(std::max<qint64>(1, days)), memory.Memory.Stability);
}

namespace {
double ElapsedDays(qint64 fromMs, qint64 nowMs)
{
    return std::max(1.0, double(std::max<qint64>(0, nowMs - fromMs)) / double(TAnswerRecord::MsPerDay));
}
} // namespace

double CeilingRecall(const TQuestionMemory &memory, qint64 nowMs)
{
    if (memory.CeilingStability < 0)
        return -1;
    return Fsrs::Retrievability(ElapsedDays(memory.CeilingFromMs, nowMs), memory.CeilingStability);
}

std::optional<TRecallCheck> Advance(TQuestionMemory &memory, bool right, qint64 atMs)
{
    const Fsrs::TRating rating = right ? Fsrs::TRating::Good : Fsrs::TRating::Again;
    std::optional<TRecallCheck> check;
    if (memory.Answers <= 0) {
        memory = TQuestionMemory{};
        memory.Memory = Fsrs::Review(std::nullopt, rating, 0);
        memory.FirstRight = right;
    } else {
        // Whole days since the last answer, as the model counts them.
        const int days = int(std::min<qint64>(std::max<qint64>(0, atMs - memory.LastReviewMs) / TAnswerRecord::MsPerDay,
                                              Fsrs::MaxIntervalDays * 10LL));
        const double recall = RecallToday(memory, atMs);
        check = TRecallCheck{recall, days < 1, !memory.LastRight, !memory.FirstRight, 1, right ? 1 : 0};
        if (right) {
            if (!memory.LastRight) {
                memory.FloorStability = memory.Memory.Stability;
                memory.FloorFromMs = memory.LastReviewMs;
                memory.FloorCeilingStability = memory.CeilingStability;
                memory.FloorCeilingFromMs = memory.CeilingFromMs;
            }
            memory.CeilingStability = -1;
            memory.CeilingFromMs = 0;
        } else {
            memory.FloorStability = -1;
            memory.FloorFromMs = 0;
            memory.FloorCeilingStability = -1;
            memory.FloorCeilingFromMs = 0;
            // The memory before this answer, or, after wrong answers before it, one below both
            // it and the ceiling from now on: the power curves (1 + f t / S)^-d are ordered by
            // t / S, so the least stability, started where it meets the lower of the two now,
            // stays under both later.
            const double stability = std::max(memory.Memory.Stability, Fsrs::MinStability);
            double least = stability;
            double most = ElapsedDays(memory.LastReviewMs, atMs) / stability;
            if (!memory.LastRight && memory.CeilingStability > 0) {
                least = std::min(least, memory.CeilingStability);
                most = std::max(most, ElapsedDays(memory.CeilingFromMs, atMs) / memory.CeilingStability);
            }
            const double elapsed = most * least; // days, at least 1 as ElapsedDays counts
            memory.CeilingStability = least;
            memory.CeilingFromMs = atMs - qint64(std::ceil(std::min(elapsed, 1e6) * double(TAnswerRecord::MsPerDay)));
        }
        memory.Memory = Fsrs::Review(memory.Memory, rating, days);
    }
    memory.LastReviewMs = atMs;
    memory.LastRight = right;
    ++memory.Answers;
    return check;
}

QVector<TRecallCheck> RecallChecksOf(const QHash<QByteArray, QVector<TAnswerRecord::TAnswerAt>> &answers, qint64 beforeDay)
{
    QHash<int, std::pair<qint64, qint64>> cells;
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        QVector<TAnswerRecord::TAnswerAt> ordered = it.value();
        std::sort(ordered.begin(), ordered.end(),
                  [](const TAnswerRecord::TAnswerAt &a, const TAnswerRecord::TAnswerAt &b) { return a.Id < b.Id; });
        TQuestionMemory memory;
        for (const TAnswerRecord::TAnswerAt &answer : std::as_const(ordered)) {
            const std::optional<TRecallCheck> check = Advance(memory, answer.Right, answer.AtMs);
            if (check && answer.AtMs / TAnswerRecord::MsPerDay < beforeDay) {
                auto &cell = cells[RecallCells::Cell(*check)];
                ++cell.first;
                cell.second += answer.Right ? 1 : 0;
            }
        }
    }
    QVector<TRecallCheck> checks;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        TRecallCheck check = RecallCells::Of(it.key());
        check.Answers = it.value().first;
        check.Right = it.value().second;
        checks.append(check);
    }
    return checks;
}

TQuestionMemory TAnswerRecord::Replay(QVector<TAnswerAt> answers)
{
    std::sort(answers.begin(), answers.end(), [](const TAnswerAt &a, const TAnswerAt &b) { return a.Id < b.Id; });
    TQuestionMemory memory;
    for (const TAnswerAt &answer : answers)
        Advance(memory, answer.Right, answer.AtMs);
    return memory;
}

void TAnswerRecord::ForgetMemories()
{
    m_memories.clear();
    m_unanswered.clear();
    m_dataVersion = -1;
    m_perDayKept = false;
    m_perDay.clear();
    m_checksKept = false;
    m_checks.clear();
}

bool TAnswerRecord::StillCurrent()
{
    QSqlQuery version(QSqlDatabase::database(m_connection, false));
    if (!version.exec(QStringLiteral("PRAGMA data_version")) || !version.next())
        return FailWith(version.lastError());
    const qint64 now = version.value(0).toLongLong();
    version.finish();
    if (now != m_dataVersion) {
        ForgetMemories();
        m_dataVersion = now;
    }
    return true;
}

QHash<QByteArray, TQuestionMemory> TAnswerRecord::Memories(const QVector<QByteArray> &keys)
{
    if (!Open())
        return {};
    // What this connection read or wrote holds until another one writes the file.
    if (!StillCurrent())
        return {};
    QVector<QByteArray> missing;
    for (const QByteArray &key : keys) {
        if (!m_memories.contains(key) && !m_unanswered.contains(key))
            missing.append(key);
    }
    if (!missing.isEmpty()) {
        QHash<QByteArray, TQuestionMemory> made;
        if (!MakeMemories(missing, made))
            return {};
        for (const QByteArray &key : std::as_const(missing)) {
            if (const auto it = made.constFind(key); it != made.cend())
                m_memories.insert(key, *it);
            else
                m_unanswered.insert(key);
        }
    }
    QHash<QByteArray, TQuestionMemory> found;
    found.reserve(keys.size());
    for (const QByteArray &key : keys) {
        if (const auto it = m_memories.constFind(key); it != m_memories.cend())
            found.insert(key, *it);
    }
    return found;
}

bool TAnswerRecord::MakeMemories(const QVector<QByteArray> &keys, QHash<QByteArray, TQuestionMemory> &found)
{
    QHash<QByteArray, qint32> counts;
    if (!EachRow(QStringLiteral("SELECT question, answers FROM questions WHERE question"), keys,
                 [&counts](const QSqlQuery &row) { counts.insert(row.value(0).toByteArray(), row.value(1).toInt()); }))
        return false;
    if (!EachRow(QStringLiteral("SELECT question, %1 FROM memory WHERE question").arg(AnswerRecordSchema::MemoryColumns),
                 keys, [&counts, &found](const QSqlQuery &row) {
                     const QByteArray key = row.value(0).toByteArray();
                     const TQuestionMemory memory = AnswerRecordSchema::ReadMemory(row, 1);
                     if (counts.value(key, -1) == memory.Answers)
                         found.insert(key, memory);
                 }))
        return false;
    QVector<QByteArray> stale;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (!found.contains(it.key()))
            stale.append(it.key());
    }
    if (stale.isEmpty())
        return true;
    QHash<QByteArray, QVector<TAnswerAt>> answers;
    if (!EachRow(QStringLiteral("SELECT question, id, right, answered_at FROM answers WHERE question"), stale,
                 [&answers](const QSqlQuery &row) {
                     answers[row.value(0).toByteArray()].append(
                         TAnswerAt{row.value(1).toLongLong(), row.value(2).toInt() != 0, row.value(3).toLongLong()});
                 }))
        return false;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    // Kept in one transaction; a record that cannot be written (another copy writing, a full
    // disk) still gives what its answers make, and makes the rows again next time.
    bool write = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const bool begun = write;
    write = write && query.prepare(AnswerRecordSchema::WriteMemory);
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        const TQuestionMemory memory = Replay(it.value());
        found.insert(it.key(), memory);
        if (!write)
            continue;
        AnswerRecordSchema::BindMemory(query, it.key(), memory);
        write = query.exec();
    }
    query.finish();
    if (begun && !(write && QSqlQuery(database).exec(QStringLiteral("COMMIT"))))
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    return true;
}

QVector<TDayAnswers> TAnswerRecord::AnswersPerDay(qint64 utcOffsetMs)
{
    QVector<TDayAnswers> days;
    if (!Open() || !StillCurrent())
        return days;
    if (m_perDayKept && m_perDayOffsetMs == utcOffsetMs)
        return m_perDay;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // From the counts per quarter of an hour kept as the answers arrive: a few rows a day
    // whatever the number of answers.
    if (!query.prepare(QStringLiteral("SELECT (quarter * 900000 + ?) / 86400000 AS day, sum(answers), sum(right)"
                                      " FROM answer_quarters GROUP BY day ORDER BY day"))) {
        FailWith(query.lastError());
        return days;
    }
    query.addBindValue(utcOffsetMs);
    if (!query.exec()) {
        FailWith(query.lastError());
        return days;
    }
    // Day 0 is 1970-01-01, Julian day 2440588.
    while (query.next())
        days.append(TDayAnswers{query.value(0).toLongLong() + 2440588, query.value(1).toInt(), query.value(2).toInt()});
    if (!query.lastError().isValid()) {
        m_perDayKept = true;
        m_perDayOffsetMs = utcOffsetMs;
        m_perDay = days;
    }
    return days;
}

void TAnswerRecord::Kept(bool right, qint64 atMs)
{
    if (m_perDayKept) {
        const qint64 quarter = atMs / 900000;
        const qint64 day = (quarter * 900000 + m_perDayOffsetMs) / MsPerDay + 2440588;
        auto it = std::lower_bound(m_perDay.begin(), m_perDay.end(), day,
                                   [](const TDayAnswers &d, qint64 value) { return d.Day < value; });
        if (it == m_perDay.end() || it->Day != day)
            it = m_perDay.insert(it, TDayAnswers{day, 0, 0});
        ++it->Answers;
        it->Right += right ? 1 : 0;
    }
    // An answer of a day before the one the predictions were read for (a clock set back).
    if (m_checksKept && atMs / MsPerDay < m_checksBeforeDay)
        m_checksKept = false;
}

QVector<TRecallCheck> TAnswerRecord::RecallChecks(qint64 beforeDay)
{
    QVector<TRecallCheck> checks;
    if (!Open() || !StillCurrent())
        return checks;
    if (m_checksKept && m_checksBeforeDay == beforeDay)
        return m_checks;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT 1 FROM recall_checks WHERE day = -1 AND cell = -1"))) {
        FailWith(query.lastError());
        return checks;
    }
    const bool counted = query.next();
    query.finish();
    if (!counted) {
        // A record of a version that kept no counts: every answer replayed once, question by
        // question in the order of the index, and counted with the mark that says so.
        QHash<QPair<qint64, int>, QPair<qint64, qint64>> cells;
        if (!query.exec(QStringLiteral("SELECT question, right, answered_at FROM answers ORDER BY question, id"))) {
            FailWith(query.lastError());
            return checks;
        }
        QByteArray current;
        TQuestionMemory memory;
        while (query.next()) {
            const QByteArray key = query.value(0).toByteArray();
            if (key != current) {
                current = key;
                memory = TQuestionMemory{};
            }
            const bool right = query.value(1).toInt() != 0;
            const qint64 at = query.value(2).toLongLong();
            if (const std::optional<TRecallCheck> check = Advance(memory, right, at)) {
                auto &cell = cells[{at / MsPerDay, RecallCells::Cell(*check)}];
                ++cell.first;
                cell.second += right ? 1 : 0;
            }
        }
        query.finish();
        bool write = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const bool begun = write;
        write = write
            && query.prepare(QStringLiteral("INSERT OR REPLACE INTO recall_checks(day, cell, answers, right) VALUES(?, ?, ?, ?)"));
        for (auto it = cells.cbegin(); write && it != cells.cend(); ++it) {
            query.addBindValue(it.key().first);
            query.addBindValue(it.key().second);
            query.addBindValue(it.value().first);
            query.addBindValue(it.value().second);
            write = query.exec();
        }
        write = write && query.exec(QStringLiteral("INSERT OR REPLACE INTO recall_checks(day, cell, answers, right) VALUES(-1, -1, 0, 0)"));
        query.finish();
        if (begun && !(write && QSqlQuery(database).exec(QStringLiteral("COMMIT"))))
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    }
    if (!query.prepare(QStringLiteral("SELECT cell, sum(answers), sum(right) FROM recall_checks"
                                      " WHERE day >= 0 AND day < ? AND cell >= 0 GROUP BY cell"))) {
        FailWith(query.lastError());
        return checks;
    }
    query.addBindValue(beforeDay);
    if (!query.exec()) {
        FailWith(query.lastError());
        return checks;
    }
    while (query.next()) {
        TRecallCheck check = RecallCells::Of(query.value(0).toInt());
        check.Answers = query.value(1).toLongLong();
        check.Right = query.value(2).toLongLong();
        checks.append(check);
    }
    if (!query.lastError().isValid()) {
        m_checksKept = true;
        m_checksBeforeDay = beforeDay;
        m_checks = checks;
    }
    return checks;
}
