/*
 * Keeps each answer in an SQLite file, together with per-question memories, the fail rules of
 * tests and, for a school, the items still to be sent. The connection is opened on first use: Open
 * refuses unsuitable paths, and Prepare then brings the schema to the current version before a
 * query runs. Errors flow through FailWith into Fail, which sets m_failed; from then on Open
 * answers false and nothing is read or written. Methods holding queries only report the failure,
 * and their callers (Record, States and the like) call Close afterwards, because a Qt connection
 * must not be removed while queries still use it. The learner's message waits in m_problem until
 * TakeProblem hands it out.
 */
#include "records/AnswerRecord.h"
#include "records/AnswerRecordSchema.h"
#include "records/SchoolOutbox.h"

#include "bank/ExamBank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <bit>
#include <utility>

using namespace AnswerRecordSchema;

namespace {
// Numbers both the long-lived connections and the short-lived ones of WithOwnConnection. Qt keeps
// connections in one registry for the whole process, and adding a name already in use would
// replace the connection that holds it.
std::atomic<quint64> ConnectionCount{0};
} // namespace

// Shown through Long when Prepare finds a file with an older schema version; a new file is made
// without it.
QString TAnswerRecord::UpgradeText()
{
    return QStringLiteral("Файл ответов для «Работы над ошибками» переводится на новую версию тренажёра.\n"
                          "Это делается один раз; подождите, пожалуйста.");
}

QString TAnswerRecord::ClearText()
{
    return QStringLiteral("Стираются записанные ответы; подождите, пожалуйста.");
}

QString TAnswerRecord::MoveText()
{
    return QStringLiteral("Ответы, записанные прежней версией тренажёра, переносятся к вопросам этого банка.\n"
                          "Это делается один раз; подождите, пожалуйста.");
}

TAnswerRecord::TAnswerRecord(QString dataDir)
    : m_dir(std::move(dataDir)),
      m_connection(QStringLiteral("mavoanswers-%1").arg(ConnectionCount.fetch_add(1)))
{
}

TAnswerRecord::~TAnswerRecord()
{
    Close();
}

QString TAnswerRecord::FileName()
{
    return QStringLiteral("mavoanswers.sqlite");
}

QString TAnswerRecord::FilePath() const
{
    return QDir(m_dir).filePath(FileName());
}

// Safe to call repeatedly, but only once no query on this connection is alive. It leaves m_failed
// as it is, so closing after a failure does not let the next call open the file again.
void TAnswerRecord::Close()
{
    // Asks Qt's registry and not m_open: when opening fails, the connection is already registered
    // while m_open is still false, and it has to be removed too.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The false keeps Qt from opening the connection just to close it. The inner block ends
        // the handle's life before removeDatabase, which expects that no handle is left.
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
    ForgetMemories();
}

// Keeps what went wrong; the caller closes the connection once its queries are gone.
bool TAnswerRecord::Fail(TFailure failure, const QString &detail)
{
    // These three are set on every failure, so they describe the latest one, while the message
    // below is written only for the first.
    m_failed = true;
    m_failure = failure;
    m_detail = detail;
    // One message per record: a text that is waiting is not overwritten, and after TakeProblem has
    // delivered one, no other is composed.
    if (m_problemTold || !m_problem.isEmpty())
        return false;
    const QString file = QDir::toNativeSeparators(FilePath());
    const QString notKept = QStringLiteral(
        " Ответы на вопросы в этот раз не запоминаются (они нужны для «Работы над ошибками»);"
        " история результатов не затронута.");
    switch (failure) {
    case TFailure::NoDriver:
        m_problem = QStringLiteral("Не найден модуль SQLite для Qt (пакет libqt6sql6-sqlite), без которого не"
                                   " ведётся файл ответов «%1».").arg(file)
            + notKept + QStringLiteral(" Установите этот пакет.");
        break;
    case TFailure::CannotOpen:
        m_problem = QStringLiteral("Не удаётся открыть файл ответов «%1»: %2.").arg(file, detail) + notKept
            + QStringLiteral(" Проверьте, что это обычный файл и что папка доступна для записи.");
        break;
    case TFailure::Locked:
        m_problem = QStringLiteral("Файл ответов «%1» занят другой копией тренажёра.").arg(file) + notKept
            + QStringLiteral(" Закройте другую копию и запустите тренажёр снова.");
        break;
    case TFailure::Corrupt:
        m_problem = QStringLiteral("Файл ответов «%1» повреждён (%2).").arg(file, detail) + notKept
            + QStringLiteral(" Кнопка «Стереть записанные ответы…» в «Учебных режимах» удалит его и начнёт запись ответов заново.");
        break;
    case TFailure::Full:
        m_problem = QStringLiteral("Нет места на диске для файла ответов «%1».").arg(file) + notKept
            + QStringLiteral(" Освободите место на диске или сотрите записанные ответы кнопкой «Стереть записанные ответы…» в «Учебных режимах».");
        break;
    case TFailure::Newer:
        m_problem = QStringLiteral("Файл ответов «%1» записан более новой версией тренажёра (версия файла %2).")
                        .arg(file, detail)
            + notKept + QStringLiteral(" Обновите тренажёр или сотрите записанные ответы кнопкой «Стереть записанные ответы…» в «Учебных режимах».");
        break;
    // None shares the general text, so the switch covers every path with some message.
    case TFailure::Other:
    case TFailure::None:
        m_problem = QStringLiteral("Не удаётся записать файл ответов «%1»: %2.").arg(file, detail) + notKept;
        break;
    }
    // The result is false on every path, so callers can write "return Fail(...)" or "ok = ... ||
    // FailWith(...)".
    return false;
}

// Turns an SQLite error into one of the failure kinds the learner's messages distinguish, then
// hands it to Fail. Like Fail, it returns false.
bool TAnswerRecord::FailWith(const QSqlError &error)
{
    // SQLite's extended result codes keep the primary code in the low byte: 517 (busy, stale
    // snapshot) is 2 * 256 + 5, and the mask leaves 5, plain busy. Without it the extended
    // variants would all end up under Other.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        return Fail(TFailure::Locked, detail);
    case SqliteCorrupt:
        return Fail(TFailure::Corrupt, QStringLiteral("нарушено его внутреннее устройство"));
    // The same kind of failure as a damaged file, since the remedy offered is the same; only the
    // detail in the message differs.
    case SqliteNotADatabase:
        return Fail(TFailure::Corrupt, QStringLiteral("это не файл базы данных SQLite"));
    case SqliteFull:
        return Fail(TFailure::Full, detail);
    case SqliteCantOpen:
    case SqliteReadOnly:
    case SqliteIoError:
        return Fail(TFailure::CannotOpen, detail);
    default:
        return Fail(TFailure::Other, detail);
    }
}

// Returns true at once when the connection is ready, and false for good once m_failed is set, so a
// broken file is not tried again with each answer. On failure the connection may stay registered;
// the caller closes it when m_failed is set.
bool TAnswerRecord::Open()
{
    if (m_failed)
        return false;
    if (m_open)
        return true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Fail(TFailure::NoDriver, QString());
    const QString path = FilePath();
    if (!QDir().mkpath(m_dir))
        return Fail(TFailure::CannotOpen, QStringLiteral("нельзя создать папку «%1»").arg(QDir::toNativeSeparators(m_dir)));
    // Only regular files are opened: a FIFO would never answer, a folder is not a database, a
    // link would be written through.
    if (FoundAt(path) != TFound::Files)
        return Fail(TFailure::CannotOpen, QStringLiteral("это не обычный файл"));

    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        database.setDatabaseName(path);
        // How long SQLite waits for a lock held by another connection before it reports busy,
        // which FailWith turns into Locked.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        if (!database.open())
            return FailWith(database.lastError());
        // Set before Prepare, whose failure does not reset it. That does no harm to later calls,
        // because Open looks at m_failed first.
        m_open = true;
        ok = Prepare(database);
        // For a school, what is to be sent is kept beside the answers.
        if (ok && m_school) {
            if (const QSqlError error = SchoolOutbox::MakeTables(database); error.isValid())
                ok = FailWith(error);
        }
    }
    return ok;
}

// Brings the opened file to SchemaVersion: an equal version needs nothing, a higher one is refused
// untouched, zero means a new file, and anything between is upgraded.
bool TAnswerRecord::Prepare(QSqlDatabase &database)
{
    if (const QSqlError error = Configure(database, AfterOpen); error.isValid())
        return FailWith(error);
    QSqlQuery query(database);
    // A negative number means that the version could not be read; the query then still holds the
    // error.
    const int found = VersionOf(query);
    if (found < 0)
        return FailWith(query.lastError());
    if (found == SchemaVersion)
        return true;
    if (found > SchemaVersion)
        return Fail(TFailure::Newer, QString::number(found));

    // Filled in by MakeSchema. Above zero it is the version of a newer file, and it is looked at
    // before the error, so that the learner is told to update the program.
    int newer = 0;
    QSqlError error;
    if (found == 0) {
        // A new file: nothing to read, made at once.
        error = MakeSchema(database, newer);
    } else {
        // An older file: every answer is read again.
        const QString path = FilePath();
        // The path, timeout and callback are copied so that the work takes them from these locals
        // and does not reach into the object while it runs.
        const int busy = m_busyTimeoutMs;
        const auto afterOpen = AfterOpen;
        // The work writes to error and newer by reference, and both are read right after. Whatever
        // RunLong does meanwhile, it must return only when the work has finished.
        Long(UpgradeText(), [&] {
            error = WithOwnConnection(path, busy, afterOpen, [&newer](QSqlDatabase &own) { return MakeSchema(own, newer); });
        });
    }
    if (newer > 0)
        return Fail(TFailure::Newer, QString::number(newer));
    return !error.isValid() || FailWith(error);
}

// Runs the work through the RunLong hook, which also gets the text to show, or directly when no
// hook is set.
void TAnswerRecord::Long(const QString &what, const std::function<void()> &work)
{
    if (RunLong)
        RunLong(what, work);
    else
        work();
}

// Runs the work on a separate connection that lives only for this call. Qt allows a connection to
// be used only in the thread that made it, so work run elsewhere cannot borrow the record's own.
// The work is skipped when opening or configuring fails, and the first error is returned for the
// caller to report.
QSqlError TAnswerRecord::WithOwnConnection(const QString &path, int busyTimeoutMs,
                                           const std::function<void(QSqlDatabase &)> &afterOpen,
                                           const std::function<QSqlError(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("mavoanswers-work-%1").arg(ConnectionCount.fetch_add(1));
    QSqlError error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!database.open()) {
            error = database.lastError();
        } else {
            error = Configure(database, afterOpen);
            if (!error.isValid())
                error = work(database);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Runs the select for the given keys in batches and calls row for each result. The select must end
// with the column name, as " IN (...)" is appended to it. With 1200 keys there are three
// statements, of 500, 500 and 200 keys; with none, nothing is run and the result is true. If a
// later batch fails, rows of earlier ones have already been handed over, so the caller must
// discard them.
bool TAnswerRecord::EachRow(const QString &select, const QVector<QByteArray> &keys,
                            const std::function<void(const QSqlQuery &)> &row)
{
    // Well under the least number of bound values any SQLite allows (999).
    constexpr qsizetype Batch = 500;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    for (qsizetype from = 0; from < keys.size(); from += Batch) {
        const qsizetype count = qMin(Batch, keys.size() - from);
        QString statement = select + QStringLiteral(" IN (");
        // For three keys this gives "?,?,?,", and the next line turns the last comma into the
        // closing bracket. It relies on count being at least 1, which the loop condition ensures.
        statement += QStringLiteral("?,").repeated(count);
        statement.back() = QLatin1Char(')');
        if (!query.prepare(statement))
            return FailWith(query.lastError());
        for (qsizetype i = 0; i < count; ++i)
            query.bindValue(int(i), keys[from + i]);
        if (!query.exec())
            return FailWith(query.lastError());
        while (query.next())
            row(query);
        // next() also returns false when reading breaks off, so the end of the rows has to be told
        // apart from an error.
        if (query.lastError().isValid())
            return FailWith(query.lastError());
        query.finish();
    }
    return true;
}

bool TAnswerRecord::Record(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when)
{
    // Insert is separate so that its queries are gone by the time Close runs here.
    const bool ok = Insert(key, right, mode, when);
    if (m_failed)
        Close();
    // Called only after the commit, so a listener finds the answer already stored.
    if (ok && Recorded)
        Recorded();
    return ok;
}

// Stores one answer and everything derived from it. The steps depend on their order: the old
// memory is read before the answer is inserted, advanced in between, and written back in the same
// transaction.
bool TAnswerRecord::Insert(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when)
{
    if (!Open())
        return false;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    // IMMEDIATE takes the write lock before the first read. Otherwise another copy of the program
    // could add an answer between reading the memory and writing it, and that answer would be
    // missing from the memory.
    QSqlQuery query(database);
    // The answer, its question's memory advanced by it, its count as a prediction of the model
    // and, for a school, its mark "not yet sent", in one transaction.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return FailWith(query.lastError());
    // Ends the running statement, undoes the transaction and then reports the original error; a
    // failure of the rollback itself is not reported.
    const auto failed = [&](const QSqlError &error) {
        query.finish();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        return FailWith(error);
    };
    const qint64 atMs = when.toMSecsSinceEpoch();
    // The question's memory as kept, when it was made from all of its answers; else made from them.
    TQuestionMemory memory;
    bool kept = false;
    qint64 answers = 0;
    // m.* is the memory's columns (AnswerRecordSchema::MemoryColumns), then its question.
    if (!query.prepare(QStringLiteral("SELECT q.answers, m.* FROM questions q"
                                      " LEFT JOIN (SELECT %1, question FROM memory) m ON m.question = q.question"
                                      " WHERE q.question = ?")
                           .arg(AnswerRecordSchema::MemoryColumns)))
        return failed(query.lastError());
    query.addBindValue(key);
    if (!query.exec())
        return failed(query.lastError());
    if (query.next()) {
        answers = query.value(0).toLongLong();
        // Column 0 is q.answers and the memory's columns start at 1, so its sixth column is at 6.
        // This has to change along with MemoryColumns.
        constexpr int memoryAnswers = 1 + 5; // the memory's "answers", sixth of its columns
        // The memory counts only if it was made from as many answers as the question has. With 7
        // answers and a memory made from 6, it is dropped and rebuilt below. Null means that the
        // question has no memory row.
        if (!query.value(memoryAnswers).isNull() && query.value(memoryAnswers).toLongLong() == answers) {
            kept = true;
            memory = AnswerRecordSchema::ReadMemory(query, 1);
        }
    }
    query.finish();
    // A question without a row has answers at 0 and starts from the default memory, with nothing
    // to replay.
    if (answers > 0 && !kept) {
        QVector<TAnswerAt> old;
        if (!query.prepare(QStringLiteral("SELECT id, right, answered_at FROM answers WHERE question = ? ORDER BY id")))
            return failed(query.lastError());
        query.addBindValue(key);
        if (!query.exec())
            return failed(query.lastError());
        while (query.next())
            old.append(TAnswerAt{query.value(0).toLongLong(), query.value(1).toInt() != 0, query.value(2).toLongLong()});
        query.finish();
        memory = Replay(old);
    }
    // Advances the memory in place and may return a prediction to be checked against this answer.
    // It must follow the replay and come before BindMemory, which stores the advanced state.
    const std::optional<TRecallCheck> check = Advance(memory, right, atMs);
    if (!query.prepare(QStringLiteral("INSERT INTO answers(question, right, answered_at, mode) VALUES(?, ?, ?, ?)")))
        return failed(query.lastError());
    query.addBindValue(key);
    query.addBindValue(right ? 1 : 0);
    query.addBindValue(atMs);
    query.addBindValue(qint32(mode));
    if (!query.exec())
        return failed(query.lastError());
    if (!query.prepare(AnswerRecordSchema::WriteMemory))
        return failed(query.lastError());
    AnswerRecordSchema::BindMemory(query, key, memory);
    if (!query.exec())
        return failed(query.lastError());
    // Counted only where every answer before is counted (see RecallChecks).
    if (check) {
        // The row with day -1 and cell -1 is a marker: without it the SELECT yields no row and
        // nothing is counted. With it, a right answer first inserts answers 1, right 1; a wrong
        // one in the same cell on the same day then makes it 2 and 1.
        if (!query.prepare(QStringLiteral("INSERT INTO recall_checks(day, cell, answers, right)"
                                          " SELECT ?, ?, 1, ? WHERE EXISTS (SELECT 1 FROM recall_checks WHERE day = -1 AND cell = -1)"
                                          " ON CONFLICT(day, cell) DO UPDATE SET answers = answers + 1, right = right + excluded.right")))
            return failed(query.lastError());
        // Integer division gives whole days since the start of 1970 in UTC, so a day here does not
        // begin at local midnight.
        query.addBindValue(atMs / MsPerDay);
        query.addBindValue(RecallCells::Cell(*check));
        query.addBindValue(right ? 1 : 0);
        if (!query.exec())
            return failed(query.lastError());
    }
    if (m_school) {
        if (const QSqlError error = SchoolOutbox::AddAnswer(database, key, right, atMs, qint32(mode)); error.isValid())
            return failed(error);
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(query.lastError());
    // The copies in memory change only after the commit, so they never hold an answer that was
    // rolled back.
    m_memories.insert(key, memory);
    m_unanswered.remove(key);
    Kept(right, atMs);
    return true;
}

// Without a school there is nothing to keep: the result is true, the file is not opened and
// Recorded is not called.
bool TAnswerRecord::RecordTest(const TSchoolTest &test)
{
    if (!m_school)
        return true;
    bool ok = false;
    if (Open()) {
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        const QSqlError error = SchoolOutbox::AddTest(database, test);
        ok = !error.isValid() || FailWith(error);
    }
    if (m_failed)
        Close();
    if (ok && Recorded)
        Recorded();
    return ok;
}

bool TAnswerRecord::NoteFailRule(double startedAt, TFailRule rule)
{
    bool ok = false;
    if (Open()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO fail_rules(started_at, rule) VALUES(?, ?)")))
            ok = FailWith(query.lastError());
        else {
            // The double's bits are stored as an integer, so the key matches the history's start
            // time exactly, with no rounding through text. 1.0, for example, is stored as
            // 4607182418800017408. FailRules gives the same bits back as an unsigned number.
            query.addBindValue(std::bit_cast<qint64>(startedAt));
            query.addBindValue(qint32(rule));
            ok = query.exec() || FailWith(query.lastError());
        }
    }
    if (m_failed)
        Close();
    return ok;
}

QHash<quint64, TFailRule> TAnswerRecord::FailRules()
{
    QHash<quint64, TFailRule> rules;
    // Asked each time the history is shown: a record that does not exist is not made for it.
    const QFileInfo file(FilePath());
    // A link whose target is missing counts as not existing, hence the separate test: it goes on
    // to Open, which decides about it, instead of passing for an absent record.
    if (!m_open && !file.exists() && !file.isSymLink())
        return rules;
    if (Open()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT started_at, rule FROM fail_rules"))) {
            FailWith(query.lastError());
        } else {
            while (query.next()) {
                const qint32 rule = query.value(1).toInt();
                // Other numbers are skipped, so the cast below only yields rules this program
                // knows.
                if (rule == qint32(TFailRule::TwoErrorsInBlock) || rule == qint32(TFailRule::ErrorInAddedQuestion))
                    rules.insert(std::bit_cast<quint64>(query.value(0).toLongLong()), TFailRule(rule));
            }
        }
    }
    if (m_failed)
        Close();
    return rules;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::States()
{
    QHash<QByteArray, TQuestionState> states = Read(nullptr);
    if (m_failed)
        Close();
    return states;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::States(const QVector<QByteArray> &keys)
{
    QHash<QByteArray, TQuestionState> states = Read(&keys);
    if (m_failed)
        Close();
    return states;
}

// Reads the states of the given keys, or of all questions when keys is null. Questions without a
// row are absent from the result, so the caller must take a missing key as never answered. After
// an error the result is empty, not partial.
QHash<QByteArray, TQuestionState> TAnswerRecord::Read(const QVector<QByteArray> *keys)
{
    QHash<QByteArray, TQuestionState> states;
    if (!Open())
        return states;
    const auto take = [&states](const QSqlQuery &query) {
        TQuestionState state;
        state.Answers = query.value(1).toInt();
        state.EverRight = query.value(2).toInt() != 0;
        const QVariant lastWrong = query.value(3);
        const QVariant lastRight = query.value(4);
        // Open means wrong at least once and not right since. Last wrong 12 and last right 9 is
        // open; last right 15 closes it; a question never answered right stays open.
        state.OpenMistake = !lastWrong.isNull()
            && (lastRight.isNull() || lastRight.toLongLong() < lastWrong.toLongLong());
        states.insert(query.value(0).toByteArray(), state);
    };
    const QString select =
        QStringLiteral("SELECT question, answers, ever_right, last_wrong, last_right FROM questions");
    if (keys) {
        // Each key once: a bank may hold a question twice.
        QVector<QByteArray> distinct;
        distinct.reserve(keys->size());
        QSet<QByteArray> seen;
        for (const QByteArray &key : *keys) {
            if (!seen.contains(key)) {
                seen.insert(key);
                distinct.append(key);
            }
        }
        // EachRow completes this to "WHERE question IN (?,...)". When it returns false the failure
        // is already noted, and the states taken so far are dropped.
        if (!EachRow(select + QStringLiteral(" WHERE question"), distinct, take))
            return {};
        return states;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(select)) {
        FailWith(query.lastError());
        return {};
    }
    while (query.next())
        take(query);
    if (query.lastError().isValid()) {
        FailWith(query.lastError());
        return {};
    }
    return states;
}

QString TAnswerRecord::TakeProblem()
{
    if (m_problem.isEmpty())
        return {};
    // Set only when a text is really handed over. From then on Fail composes no further message,
    // so the learner is told once.
    m_problemTold = true;
    return std::exchange(m_problem, QString());
}
