// The record's memory of each question: made from the answers in their order and kept up to date
// with each new one, made on first use from a record of the version that kept none (an
// upgrade), forgotten with the answers; and the readiness that the memories and the priors give.

#include "bank/ExamBank.h"
#include "exam/Readiness.h"
#include "records/AnswerRecord.h"
#include "support/TestUtil.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {
const QDateTime Start = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());

QByteArray Key(int n)
{
    return QByteArray(32, char('a' + n));
}

// Two tickets of 20; question i in category i % 2 + 1.
TExamBank Bank()
{
    TExamBank bank;
    for (int c = 0; c < 2; ++c) {
        TCard card{c + 1, QStringLiteral("Билет %1").arg(c + 1), {}};
        for (int place = 0; place < 20; ++place) {
            TQuestion q;
            q.Id = c * 20 + place + 1;
            q.CardId = c + 1;
            q.CategoryId = q.Id % 2 + 1;
            card.QuestionIndexes.append(static_cast<qint32>(bank.Questions.size()));
            bank.Questions.append(q);
        }
        bank.Cards.append(card);
    }
    bank.Categories = {TCategory{1, QStringLiteral("Знаки"), {}}, TCategory{2, QStringLiteral("Разметка"), {}}};
    return bank;
}

QVector<QByteArray> Keys(int n)
{
    QVector<QByteArray> keys;
    for (int i = 0; i < n; ++i)
        keys << Key(i);
    return keys;
}

// "right, days after Start" per answer.
struct TAnswer {
    bool Right;
    int Day;
};

void RecordAll(TAnswerRecord &record, const QByteArray &key, const QVector<TAnswer> &answers)
{
    for (const TAnswer &a : answers)
        QVERIFY(record.Record(key, a.Right, TTestMode::KnowledgeCheck, Start.addDays(a.Day)));
}

TQuestionMemory Expected(const QVector<TAnswer> &answers)
{
    QVector<TAnswerRecord::TAnswerAt> at;
    for (int i = 0; i < answers.size(); ++i)
        at.append({i + 1, answers[i].Right, Start.addDays(answers[i].Day).toMSecsSinceEpoch()});
    return TAnswerRecord::Replay(at);
}

int MemoryRows(const QString &file, int *version = nullptr)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM memory")) && q.next())
                rows = q.value(0).toInt();
            if (version && q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                *version = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}
} // namespace

class TestMemoryRecord : public QObject {
    Q_OBJECT
private slots:
    void madeFromTheAnswersInTheirOrder();
    void madeOnFirstUseAfterAnUpgrade();
    void answersOfAnotherCopyAreSeen();
    void forgottenWithTheAnswers();
    void newLearnerIsNotReady();
    void priorFromTheFirstAnswersOfTheCategory();
    void summaryOfAWeakCategory();
    void predictionsCountedAsTheyArriveAndAfterAnUpgrade();
};

void TestMemoryRecord::madeFromTheAnswersInTheirOrder()
{
    QTemporaryDir dir;
    TAnswerRecord record(dir.path());
    const QVector<TAnswer> answers{{false, 0}, {true, 0}, {true, 1}, {true, 4}, {false, 12}};
    RecordAll(record, Key(0), answers.mid(0, 3));
    QHash<QByteArray, TQuestionMemory> memories = record.Memories({Key(0), Key(1)});
    QCOMPARE(memories.size(), 1); // never answered: no entry
    QCOMPARE(memories[Key(0)].Answers, 3);
    QCOMPARE(memories[Key(0)].Memory.Stability, Expected(answers.mid(0, 3)).Memory.Stability);
    QCOMPARE(MemoryRows(record.FilePath()), 1);
    // Each new answer brings it up to date.
    RecordAll(record, Key(0), answers.mid(3));
    memories = TAnswerRecord(dir.path()).Memories({Key(0)});
    const TQuestionMemory expected = Expected(answers);
    QCOMPARE(memories[Key(0)].Answers, 5);
    QCOMPARE(memories[Key(0)].Memory.Stability, expected.Memory.Stability);
    QCOMPARE(memories[Key(0)].Memory.Difficulty, expected.Memory.Difficulty);
    QCOMPARE(memories[Key(0)].LastReviewMs, Start.addDays(12).toMSecsSinceEpoch());
    QVERIFY(!memories[Key(0)].FirstRight);
    QVERIFY(!memories[Key(0)].LastRight);
}

void TestMemoryRecord::madeOnFirstUseAfterAnUpgrade()
{
    QTemporaryDir dir;
    {
        TAnswerRecord record(dir.path());
        RecordAll(record, Key(0), {{true, 0}, {true, 3}});
        RecordAll(record, Key(1), {{false, 1}});
    }
    // The record as the version before kept it: no memory table, version 3.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("down"));
        db.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE memory")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=3")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("down"));
    TAnswerRecord record(dir.path());
    const QHash<QByteArray, TQuestionMemory> memories = record.Memories(Keys(3));
    QCOMPARE(memories.size(), 2);
    QCOMPARE(memories[Key(0)].Memory.Stability, Expected({{true, 0}, {true, 3}}).Memory.Stability);
    QCOMPARE(memories[Key(1)].Memory.Stability, Expected({{false, 1}}).Memory.Stability);
    int version = 0;
    QCOMPARE(MemoryRows(record.FilePath(), &version), 2);
    QCOMPARE(version, TAnswerRecord::SchemaVersion);
}

// The memories read once are kept, but an answer that another copy of the program writes to the
// same record is seen at the next reading.
void TestMemoryRecord::answersOfAnotherCopyAreSeen()
{
    QTemporaryDir dir;
    TAnswerRecord first(dir.path());
    RecordAll(first, Key(0), {{true, 0}});
    QCOMPARE(first.Memories({Key(0), Key(1)}).size(), 1);
    {
        TAnswerRecord second(dir.path());
        RecordAll(second, Key(1), {{false, 2}});
        RecordAll(second, Key(0), {{false, 3}});
    }
    const QHash<QByteArray, TQuestionMemory> memories = first.Memories({Key(0), Key(1)});
    QCOMPARE(memories.size(), 2);
    QCOMPARE(memories[Key(0)].Answers, 2);
    QVERIFY(!memories[Key(0)].LastRight);
    QCOMPARE(memories[Key(1)].Answers, 1);
}

void TestMemoryRecord::forgottenWithTheAnswers()
{
    QTemporaryDir dir;
    TAnswerRecord record(dir.path());
    RecordAll(record, Key(0), {{true, 0}});
    QCOMPARE(record.Memories({Key(0)}).size(), 1);
    QVERIFY(record.Clear());
    QVERIFY(record.Memories({Key(0)}).isEmpty());
    QCOMPARE(MemoryRows(record.FilePath()), 0);
}

// With no answer at all every question stands at the population's share of right first
// answers: far from ready, and not told as a figure but as what to do, with no topic to repeat.
void TestMemoryRecord::newLearnerIsNotReady()
{
    const TExamBank bank = Bank();
    const Readiness::TSummary summary = Readiness::Summarise(bank, Keys(40), {}, Start.toMSecsSinceEpoch());
    QCOMPARE(summary.PassThreeErrors, Readiness::AtMostErrors(QVector<double>(20, Readiness::PopulationShare), 2));
    QVERIFY(summary.PassThreeErrors < 0.01);
    QCOMPARE(summary.Answered, 0);
    QCOMPARE(summary.Due, 0);
    QVERIFY(!summary.Reliable());
    QCOMPARE(summary.ToAnswer, 14); // a third of 40
    QVERIFY(summary.Weakest.isEmpty());
    QVERIFY(summary.NextStep.isEmpty());
    QCOMPARE(Readiness::HeadlineText(summary),
             QStringLiteral("Вероятность сдать экзамен сегодня: оценка пока ненадёжна — ответьте ещё на 14 вопросов"));
    QCOMPARE(Readiness::EvidenceText(summary), QStringLiteral("по 0 ответам на 0 вопросов из 40"));
}

void TestMemoryRecord::priorFromTheFirstAnswersOfTheCategory()
{
    const TExamBank bank = Bank();
    QHash<QByteArray, TQuestionMemory> memories;
    // Category 2 (odd ids: positions 0, 2, 4, 6): three of four first answers right.
    for (const int q : {0, 2, 4, 6})
        memories.insert(Key(q), Expected({{q != 6, 0}}));
    const qint64 now = Start.addDays(3).toMSecsSinceEpoch();
    const QVector<double> chance = Readiness::ChancesToday(bank, Keys(40), memories, now);
    // The learner's share (3 + 20 · 0.6) / (4 + 20), and category 2's shrunk toward it.
    const double learner = (3 + Readiness::PopulationWeight * Readiness::PopulationShare) / (4 + Readiness::PopulationWeight);
    const double category = (3 + Readiness::LearnerWeight * learner) / (4 + Readiness::LearnerWeight);
    QCOMPARE(chance[8], category); // category 2, never answered
    QCOMPARE(chance[1], learner);  // category 1 has no first answers: the learner's share
    QVERIFY(chance[1] < chance[8]); // no more hopeful than a category with three of four right
    // Answered three days ago: the model's chance of recall after a right answer, and after a
    // wrong one no more than the category's prior.
    QCOMPARE(chance[0], Fsrs::Retrievability(3, Fsrs::InitialStability(Fsrs::TRating::Good)));
    QCOMPARE(chance[6], std::min(category, Fsrs::Retrievability(3, Fsrs::InitialStability(Fsrs::TRating::Again))));
    QVERIFY(chance[6] < 0.7 && chance[0] > 0.85);
    // No answer at all anywhere: the population's share.
    QCOMPARE(Readiness::ChancesToday(bank, Keys(40), {}, now).value(5), Readiness::PopulationShare);
}

void TestMemoryRecord::summaryOfAWeakCategory()
{
    const TExamBank bank = Bank();
    QHash<QByteArray, TQuestionMemory> memories;
    for (int q = 0; q < 40; ++q)
        memories.insert(Key(q), Expected({{true, 0}, {q % 2 == 1 || q < 30, 20}}));
    // Thirty days on: five questions of «Разметка» (positions 30, 32 … 38) were answered wrong last.
    const Readiness::TSummary summary = Readiness::Summarise(bank, Keys(40), memories, Start.addDays(30).toMSecsSinceEpoch());
    QCOMPARE(summary.Answered, 40);
    QCOMPARE(summary.OpenMistakes, 5);
    QVERIFY(summary.PassThreeErrors > 0 && summary.PassThreeErrors < 1);
    QVERIFY(summary.PassAddedQuestions <= summary.PassThreeErrors);
    QCOMPARE(summary.Weakest.first().Name, QStringLiteral("Разметка"));
    QVERIFY2(summary.NextStep.startsWith(QStringLiteral("Повторите: Разметка — ")), qPrintable(summary.NextStep));
}

// Each answer to a question answered before is counted as a prediction of the model, in its day
// and cell, as it arrives; a record of the version before, which kept no counts, has them made
// from its answers on first use, the same. The days asked for are those before the one given.
void TestMemoryRecord::predictionsCountedAsTheyArriveAndAfterAnUpgrade()
{
    QTemporaryDir dir;
    const QVector<QVector<TAnswer>> answers{{{true, 0}, {false, 0}, {true, 2}, {true, 6}},
                                           {{false, 1}, {false, 1}, {true, 3}},
                                           {{true, 5}}};
    // The expected counts, from the memories the answers make one by one.
    QHash<int, std::pair<qint64, qint64>> expected;
    for (const QVector<TAnswer> &question : answers) {
        TQuestionMemory memory;
        for (const TAnswer &a : question) {
            const qint64 at = Start.addDays(a.Day).toMSecsSinceEpoch();
            const std::optional<TRecallCheck> check = Advance(memory, a.Right, at);
            if (check && a.Day < 6) {
                auto &cell = expected[RecallCells::Cell(*check)];
                ++cell.first;
                cell.second += a.Right ? 1 : 0;
            }
        }
    }
    const auto counts = [](const QVector<TRecallCheck> &checks) {
        QHash<int, std::pair<qint64, qint64>> found;
        for (const TRecallCheck &c : checks)
            found.insert(RecallCells::Cell(c), {c.Answers, c.Right});
        return found;
    };
    const qint64 day6 = Start.addDays(6).toMSecsSinceEpoch() / TAnswerRecord::MsPerDay;
    {
        TAnswerRecord record(dir.path());
        for (int q = 0; q < answers.size(); ++q)
            RecordAll(record, Key(q), answers[q]);
        QCOMPARE(counts(record.RecallChecks(day6)), expected);
        QVERIFY(record.RecallChecks(Start.toMSecsSinceEpoch() / TAnswerRecord::MsPerDay).isEmpty());
        // The same from the answers kept elsewhere (a school's server), in any order.
        QHash<QByteArray, QVector<TAnswerRecord::TAnswerAt>> elsewhere;
        for (int q = int(answers.size()) - 1; q >= 0; --q) {
            for (int i = 0; i < answers[q].size(); ++i)
                elsewhere[Key(q)].prepend({q * 10 + i, answers[q][i].Right, Start.addDays(answers[q][i].Day).toMSecsSinceEpoch()});
        }
        QCOMPARE(counts(RecallChecksOf(elsewhere, day6)), expected);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("down"));
        db.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM recall_checks")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=4")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("down"));
    TAnswerRecord record(dir.path());
    QCOMPARE(counts(record.RecallChecks(day6)), expected);
    // And counted on from there as answers arrive.
    RecordAll(record, Key(2), {{false, 5}});
    QCOMPARE(counts(record.RecallChecks(day6 + 1)).size() >= expected.size(), true);
    qint64 total = 0;
    for (const TRecallCheck &c : record.RecallChecks(day6 + 1))
        total += c.Answers;
    QCOMPARE(total, 6); // 3 + 2 + 1 (the day-6 answer of the first question, and the new one)
}

QTEST_GUILESS_MAIN(TestMemoryRecord)
#include "tst_memory_record.moc"
