#include "school/SchoolReport.h"

#include "bank/ExamBank.h"
#include "core/ExamStatus.h"
#include "core/TestMode.h"

#include <QSqlQuery>
#include <QtEndian>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace SchoolReport {

TReportBank::TReportBank(const TExamBank &bank, QVector<QByteArray> keys)
    : m_bank(bank), m_keys(std::move(keys)), m_model(bank)
{
    QStringList hex;
    for (const QByteArray &key : m_keys) {
        if (m_set.contains(key))
            continue;
        m_set.insert(key);
        m_distinct << key;
        hex << QString::fromLatin1(key.toHex());
    }
    m_keyArray = QLatin1Char('{') + hex.join(QLatin1Char(',')) + QLatin1Char('}');
}

namespace {

// A condition on a column holding a learner's login, with its values; empty for everyone.
struct TCondition {
    QString Sql;
    QVariantList Values;
};

TCondition Chosen(const TFilter &filter, const QString &column)
{
    TCondition condition;
    QStringList parts;
    if (filter.Login) {
        parts << column + QStringLiteral(" = ?");
        condition.Values << *filter.Login;
    }
    if (filter.Group) {
        parts << column + QStringLiteral(" IN (SELECT login FROM mavo.learners WHERE group_name = ?)");
        condition.Values << *filter.Group;
    }
    condition.Sql = parts.join(QStringLiteral(" AND "));
    return condition;
}

QString Where(const TCondition &condition)
{
    return condition.Sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.Sql;
}

// A read-only snapshot of the server's tables for every statement of a report, so that its
// figures agree. A failed statement ends it at once: the statements prepared in it can only be
// freed once it is over.
class TSnapshot {
public:
    explicit TSnapshot(QSqlDatabase &database) : m_database(database)
    {
        m_error = School::Exec(m_database, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        m_open = !m_error;
    }
    ~TSnapshot() { Close(); }
    TSnapshot(const TSnapshot &) = delete;
    TSnapshot &operator=(const TSnapshot &) = delete;
    TSchoolError &Error() { return m_error; }
    bool Failed(const QSqlError &error)
    {
        m_error = School::Classify(error);
        Close();
        return false;
    }
    TSchoolError End()
    {
        Close();
        return m_error;
    }

private:
    void Close()
    {
        if (m_open)
            School::Exec(m_database, m_error ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
        m_open = false;
    }
    QSqlDatabase &m_database;
    TSchoolError m_error;
    bool m_open = false;
};

bool Run(QSqlQuery &query, const QString &statement, const QVariantList &values, TSnapshot &snapshot)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return snapshot.Failed(query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return snapshot.Failed(query.lastError());
    return true;
}

QDateTime FromMs(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::utc());
}

// The milliseconds since 1970 of a timestamp column, as the trainer keeps its times.
QString Ms(const QString &column)
{
    return QStringLiteral("(extract(epoch FROM %1) * 1000)::bigint").arg(column);
}

// A big-endian number of the summary's records.
template <typename T> T BigEndian(const char *bytes)
{
    return qFromBigEndian<T>(bytes);
}

// The memories of the bank's questions of each learner the filter lets through that has any,
// handed to `learner` one learner at a time (and forgotten after): one row per learner from
// mavo.summary, its memories one after another in one bytea (SchoolSchema), which the server
// keeps as they arrive, so that a report of every learner neither gathers nor parses every
// memory.
using TLearnerMemories = std::function<void(const QString &login, const QHash<QByteArray, TQuestionMemory> &memories)>;
bool Memories(QSqlDatabase &database, const TFilter &filter, const TReportBank &bank, const TLearnerMemories &learner,
              TSnapshot &snapshot)
{
    const TCondition chosen = Chosen(filter, QStringLiteral("learner"));
    QSqlQuery query(database);
    const QString statement =
        QStringLiteral("SELECT learner, memories FROM mavo.summary%1 ORDER BY learner").arg(Where(chosen));
    if (!Run(query, statement, chosen.Values, snapshot))
        return false;
    constexpr qsizetype KeyBytes = 32, RecordBytes = KeyBytes + 8 + 8 + 4 + 1;
    while (query.next()) {
        const QByteArray records = query.value(1).toByteArray();
        const qsizetype n = records.size() / RecordBytes;
        QHash<QByteArray, TQuestionMemory> own;
        own.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const char *record = records.constData() + i * RecordBytes;
            const QByteArray key = QByteArray::fromRawData(record, KeyBytes);
            if (!bank.Has(key))
                continue;
            TQuestionMemory memory;
            const quint64 stability = BigEndian<quint64>(record + KeyBytes);
            std::memcpy(&memory.Memory.Stability, &stability, sizeof stability);
            memory.LastReviewMs = BigEndian<qint64>(record + KeyBytes + 8);
            memory.Answers = BigEndian<qint32>(record + KeyBytes + 16);
            const int bits = static_cast<unsigned char>(record[KeyBytes + 20]);
            memory.FirstRight = (bits & 1) != 0;
            memory.LastRight = (bits & 2) != 0;
            own.insert(QByteArray(record, KeyBytes), memory);
        }
        learner(query.value(0).toString(), own);
    }
    return true;
}

// memories: when not null, each learner's memories of the bank's questions are handed to it
// too (with a bank).
bool ReadLearners(QSqlDatabase &database, const TFilter &filter, const TReportBank *bank, qint64 nowMs,
                  QVector<TLearnerRow> &rows, TSnapshot &snapshot, const TLearnerMemories &memories = {})
{
    rows.clear();
    const TCondition progress = Chosen(filter, QStringLiteral("pr.learner"));
    const TCondition tests = Chosen(filter, QStringLiteral("learner"));
    const TCondition learners = Chosen(filter, QStringLiteral("l.login"));
    QVariantList values;
    QString statement;
    if (bank) {
        // Seen and open mistakes among the bank's questions; answers and right over all.
        statement = QStringLiteral(
            "WITH bank AS (SELECT DISTINCT decode(hex, 'hex') AS question FROM unnest(CAST(? AS text[])) AS hex),"
            " p AS (SELECT pr.learner, sum(pr.answers) AS answers, sum(pr.right_answers) AS right_answers,"
            " count(b.question) AS seen, count(b.question) FILTER (WHERE NOT pr.last_right) AS open,"
            " max(pr.last_at) AS last_at"
            " FROM mavo.progress pr LEFT JOIN bank b ON b.question = pr.question%1 GROUP BY pr.learner),");
        values << bank->KeyArray();
    } else {
        statement = QStringLiteral(
            "WITH p AS (SELECT pr.learner, sum(pr.answers) AS answers, sum(pr.right_answers) AS right_answers,"
            " count(*) AS seen, count(*) FILTER (WHERE NOT pr.last_right) AS open, max(pr.last_at) AS last_at"
            " FROM mavo.progress pr%1 GROUP BY pr.learner),");
    }
    statement = statement.arg(Where(progress));
    values << progress.Values;
    statement += QStringLiteral(
                     " t AS (SELECT learner,"
                     " count(*) FILTER (WHERE mode = %1 AND status = %3) AS exams_passed,"
                     " count(*) FILTER (WHERE mode = %1 AND status IN (%4)) AS exams_failed,"
                     " count(*) FILTER (WHERE mode = %2 AND status = %3) AS checks_passed,"
                     " count(*) FILTER (WHERE mode = %2 AND status IN (%4)) AS checks_failed,"
                     " max(finished_at) AS last_at FROM mavo.tests%5 GROUP BY learner)"
                     " SELECT l.login, l.full_name, l.group_name, l.active, %6,"
                     " coalesce(p.answers, 0), coalesce(p.right_answers, 0), coalesce(p.seen, 0), coalesce(p.open, 0),"
                     " coalesce(t.exams_passed, 0), coalesce(t.exams_failed, 0), coalesce(t.checks_passed, 0),"
                     " coalesce(t.checks_failed, 0), %7"
                     " FROM mavo.learners l LEFT JOIN p ON p.learner = l.login LEFT JOIN t ON t.learner = l.login%8"
                     " ORDER BY l.group_name, l.full_name, l.login")
                     .arg(qint32(TTestMode::Exam))
                     .arg(qint32(TTestMode::KnowledgeCheck))
                     .arg(qint32(esPassed))
                     .arg(QStringLiteral("%1, %2, %3, %4")
                              .arg(qint32(esThreeErrors))
                              .arg(qint32(esTimeOut))
                              .arg(qint32(esContinuedAfterErrors))
                              .arg(qint32(esContinuedAfterTimeout)))
                     .arg(Where(tests), Ms(QStringLiteral("l.created_at")),
                          Ms(QStringLiteral("greatest(p.last_at, t.last_at)")), Where(learners));
    values << tests.Values << learners.Values;
    QSqlQuery query(database);
    if (!Run(query, statement, values, snapshot))
        return false;
    while (query.next()) {
        TLearnerRow row;
        row.Login = query.value(0).toString();
        row.Name = query.value(1).toString();
        row.Group = query.value(2).toString();
        row.Active = query.value(3).toBool();
        row.Registered = FromMs(query.value(4));
        row.Answers = query.value(5).toLongLong();
        row.Right = query.value(6).toLongLong();
        row.Seen = query.value(7).toInt();
        row.OpenMistakes = query.value(8).toInt();
        row.ExamsPassed = query.value(9).toInt();
        row.ExamsFailed = query.value(10).toInt();
        row.ChecksPassed = query.value(11).toInt();
        row.ChecksFailed = query.value(12).toInt();
        row.LastActivity = FromMs(query.value(13));
        rows << row;
    }
    if (!bank)
        return true;
    // The trainer's own figure: what mavoexam --progress prints for the same memories. A learner
    // with none stands where the trainer puts a beginner.
    QHash<QString, qsizetype> place;
    for (qsizetype r = 0; r < rows.size(); ++r)
        place.insert(rows[r].Login, r);
    const auto chance = [&](TLearnerRow &row, const QHash<QByteArray, TQuestionMemory> &own) {
        const Readiness::TSummary summary = Readiness::Summarise(bank->Bank(), bank->Model(), bank->Keys(), own, nowMs);
        row.PassThreeErrors = summary.PassThreeErrors;
        row.PassAddedQuestions = summary.PassAddedQuestions;
    };
    // Learners in chunks, each chunk's figures on several threads: the memories of a chunk are
    // held at once, not every learner's.
    struct TWaiting {
        qsizetype Row;
        QHash<QByteArray, TQuestionMemory> Own;
    };
    std::vector<TWaiting> chunk;
    constexpr size_t ChunkSize = 1024;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const auto figures = [&] {
        const auto share = [&](size_t first) {
            for (size_t i = first; i < chunk.size(); i += threads)
                chance(rows[chunk[i].Row], chunk[i].Own);
        };
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < threads && t < chunk.size(); ++t)
            workers.emplace_back(share, size_t(t));
        share(0);
        for (std::thread &worker : workers)
            worker.join();
        chunk.clear();
    };
    QVector<bool> done(rows.size(), false);
    if (!Memories(
            database, filter, *bank,
            [&](const QString &login, const QHash<QByteArray, TQuestionMemory> &own) {
                const qsizetype r = place.value(login, -1);
                if (r < 0)
                    return;
                done[r] = true;
                if (memories)
                    memories(login, own);
                chunk.push_back({r, own});
                if (chunk.size() == ChunkSize)
                    figures();
            },
            snapshot))
        return false;
    figures();
    // Every learner without memories has the beginner's figure.
    TLearnerRow beginner;
    bool beginnerKnown = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (done[r])
            continue;
        if (!beginnerKnown) {
            chance(beginner, {});
            beginnerKnown = true;
        }
        rows[r].PassThreeErrors = beginner.PassThreeErrors;
        rows[r].PassAddedQuestions = beginner.PassAddedQuestions;
    }
    return true;
}

bool ReadDays(QSqlDatabase &database, const QString &login, qint64 utcOffsetMs, QVector<TDayAnswers> &days,
              TSnapshot &snapshot)
{
    days.clear();
    QSqlQuery query(database);
    // The Julian day number of 1970-01-01 is 2440588.
    if (!Run(query,
             QStringLiteral("SELECT floor((extract(epoch FROM answered_at) * 1000 + ?) / 86400000)::bigint + 2440588"
                            " AS day, count(*), count(*) FILTER (WHERE is_right)"
                            " FROM mavo.answers WHERE learner = ? GROUP BY day ORDER BY day"),
             {utcOffsetMs, login}, snapshot))
        return false;
    while (query.next())
        days << TDayAnswers{query.value(0).toLongLong(), query.value(1).toInt(), query.value(2).toInt()};
    return true;
}

} // namespace

TSchoolError Learners(QSqlDatabase &database, const TFilter &filter, const TReportBank *bank, qint64 nowMs,
                      QVector<TLearnerRow> &rows)
{
    TSnapshot snapshot(database);
    if (!snapshot.Error())
        ReadLearners(database, filter, bank, nowMs, rows, snapshot);
    return snapshot.End();
}

TSchoolError Days(QSqlDatabase &database, const QString &login, qint64 utcOffsetMs, QVector<TDayAnswers> &days)
{
    TSnapshot snapshot(database);
    if (!snapshot.Error())
        ReadDays(database, login, utcOffsetMs, days, snapshot);
    return snapshot.End();
}

namespace {

bool ReadPortfolio(QSqlDatabase &database, const QString &login, const TReportBank *bank, qint64 nowMs,
                   qint64 utcOffsetMs, TPortfolio &portfolio, TSnapshot &snapshot)
{
    TFilter filter;
    filter.Login = login;
    QVector<TLearnerRow> rows;
    QHash<QByteArray, TQuestionMemory> own;
    if (!ReadLearners(database, filter, bank, nowMs, rows, snapshot,
                      [&own](const QString &, const QHash<QByteArray, TQuestionMemory> &memories) { own = memories; }))
        return false;
    if (rows.isEmpty()) {
        snapshot.Error() = {TSchoolFailure::Refused, QStringLiteral("Такого ученика нет: «%1».").arg(login), QString()};
        return false;
    }
    portfolio.Learner = rows.constFirst();
    QSqlQuery query(database);
    if (!Run(query,
             QStringLiteral("SELECT current_database(), coalesce(host(inet_server_addr()), ''),"
                            " current_setting('port')"),
             {}, snapshot)
        || !query.next())
        return false;
    portfolio.Database = query.value(1).toString().isEmpty()
        ? query.value(0).toString()
        : QStringLiteral("%1 на %2:%3")
              .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    if (!ReadDays(database, login, utcOffsetMs, portfolio.Days, snapshot))
        return false;
    if (!Run(query,
             QStringLiteral("SELECT %1, %2, mode, status, answered, right_answers, card, category"
                            " FROM mavo.tests WHERE learner = ? ORDER BY started_at, finished_at")
                 .arg(Ms(QStringLiteral("started_at")), Ms(QStringLiteral("finished_at"))),
             {login}, snapshot))
        return false;
    while (query.next()) {
        TTestRow test;
        test.Started = FromMs(query.value(0));
        test.Finished = FromMs(query.value(1));
        test.Mode = query.value(2).toInt();
        test.Status = query.value(3).toInt();
        test.Answered = query.value(4).toInt();
        test.Right = query.value(5).toInt();
        test.Card = query.value(6).isNull() ? -1 : query.value(6).toInt();
        test.Category = query.value(7).isNull() ? -1 : query.value(7).toInt();
        portfolio.Tests << test;
    }
    if (!bank)
        return true;
    // The progress of each question of the learner's, for the categories.
    struct TSeen {
        qint64 Answers = 0, Right = 0;
    };
    QHash<QByteArray, TSeen> seen;
    if (!Run(query, QStringLiteral("SELECT question, answers, right_answers FROM mavo.progress WHERE learner = ?"),
             {login}, snapshot))
        return false;
    while (query.next())
        seen.insert(query.value(0).toByteArray(), TSeen{query.value(1).toLongLong(), query.value(2).toLongLong()});
    const Readiness::TSummary summary = Readiness::Summarise(bank->Bank(), bank->Model(), bank->Keys(), own, nowMs);
    portfolio.NextStep = summary.NextStep;
    const TExamBank &exam = bank->Bank();
    portfolio.Categories.resize(exam.Categories.size());
    for (qsizetype c = 0; c < exam.Categories.size(); ++c) {
        TCategoryRow &row = portfolio.Categories[c];
        row.Name = exam.Categories[c].Name;
        if (c < summary.Categories.size()) {
            row.Known = summary.Categories[c].Known;
            row.Due = summary.Categories[c].Due;
            row.Open = summary.Categories[c].Open;
            row.Never = summary.Categories[c].Never;
        }
    }
    for (qsizetype q = 0; q < exam.Questions.size() && q < bank->Keys().size(); ++q) {
        const qint32 c = exam.Questions[q].CategoryId - 1;
        if (c < 0 || c >= portfolio.Categories.size())
            continue;
        TCategoryRow &row = portfolio.Categories[c];
        ++row.Questions;
        const auto it = seen.constFind(bank->Keys()[q]);
        if (it == seen.cend())
            continue;
        ++row.Seen;
        row.Answers += it->Answers;
        row.Right += it->Right;
    }
    return true;
}

} // namespace

TSchoolError Portfolio(QSqlDatabase &database, const QString &login, const TReportBank *bank, qint64 nowMs,
                       qint64 utcOffsetMs, TPortfolio &portfolio)
{
    portfolio = TPortfolio();
    TSnapshot snapshot(database);
    if (!snapshot.Error())
        ReadPortfolio(database, login, bank, nowMs, utcOffsetMs, portfolio, snapshot);
    return snapshot.End();
}

QString ModeText(qint32 mode)
{
    switch (TTestMode(mode)) {
    case TTestMode::KnowledgeCheck: return QStringLiteral("Проверка знаний");
    case TTestMode::Exam: return QStringLiteral("Экзамен");
    case TTestMode::Mistakes: return QStringLiteral("Работа над ошибками");
    case TTestMode::Marathon: return QStringLiteral("Марафон");
    case TTestMode::TicketHint: return QStringLiteral("Билет с подсказкой");
    case TTestMode::Favourites: return QStringLiteral("Избранное");
    case TTestMode::Found: return QStringLiteral("Найденный вопрос");
    case TTestMode::Repetition: return QStringLiteral("Повторение");
    }
    return QStringLiteral("Тест (вид %1)").arg(mode);
}

QString StatusText(qint32 status)
{
    switch (status) {
    case esInProgress: return QStringLiteral("не окончен");
    case esPassed: return QStringLiteral("сдан");
    case esThreeErrors: return QStringLiteral("не сдан: ошибки");
    case esTimeOut: return QStringLiteral("не сдан: время истекло");
    case esAborted: return QStringLiteral("прерван");
    case esContinuedAfterErrors: return QStringLiteral("не сдан: продолжен после ошибок");
    case esContinuedAfterTimeout: return QStringLiteral("не сдан: продолжен после истечения времени");
    }
    return QStringLiteral("итог %1").arg(status);
}

bool IsPassed(qint32 status)
{
    return status == esPassed;
}

bool IsFailed(qint32 status)
{
    return status == esThreeErrors || status == esTimeOut || status == esContinuedAfterErrors
        || status == esContinuedAfterTimeout;
}

} // namespace SchoolReport
