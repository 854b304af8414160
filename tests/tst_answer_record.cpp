#include "bank/ExamBank.h"
#include "exam/Draws.h"
#include "records/AnswerRecord.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <utility>

namespace {

TQuestion Question(const QString &text, const QStringList &answers)
{
    TQuestion question;
    question.Text = text;
    question.Answers = QVector<QString>(answers.begin(), answers.end());
    return question;
}

QByteArray Key(const QString &text, const QStringList &answers = {QStringLiteral("Да"), QStringLiteral("Нет")})
{
    return QuestionKey(Question(text, answers));
}

// A connection of the test's own to a record file, as another copy of the program or an older
// one would have.
class TRawDatabase {
public:
    explicit TRawDatabase(const QString &path)
        : m_name(QStringLiteral("raw-%1").arg(++Count))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10"));
        m_ok = database.open();
    }
    ~TRawDatabase()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Ok() const { return m_ok; }
    bool Exec(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        const bool ok = query.exec(statement);
        if (!ok)
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return ok;
    }
    // The first column of each row.
    QVariantList Column(const QString &statement)
    {
        QVariantList values;
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(statement)) {
            while (query.next())
                values << query.value(0);
        }
        return values;
    }

private:
    static inline int Count = 0;
    QString m_name;
    bool m_ok = false;
};

const QByteArray MavBytes = QByteArray("history bytes that must stay as they are");

// The .mav files that a history would have beside the record.
void WriteHistory(const QString &dir)
{
    QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/mavohist.mav"), MavBytes));
    QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/ct1.mav"), MavBytes + "1"));
}

bool HistoryUntouched(const QString &dir)
{
    return TestUtil::ReadFile(dir + QStringLiteral("/mavohist.mav")) == MavBytes
        && TestUtil::ReadFile(dir + QStringLiteral("/ct1.mav")) == MavBytes + "1";
}

enum class TBreak { FolderInPlace, DataDirIsFile, Corrupt, Locked, DiskFull };

} // namespace

Q_DECLARE_METATYPE(TBreak)

class TestAnswerRecord : public QObject {
    Q_OBJECT

private slots:
    void questionKeys_data();
    void questionKeys();
    void questionKeyIsFixed();
    void keySharedAcrossBanks();

    void openMistakeRules_data();
    void openMistakeRules();
    void answerStoredWithModeAndTime();
    void twoObjectsOnOneFile();

    void schemaVersions_data();
    void schemaVersions();

    void clear_data();
    void clear();

    void failures_data();
    void failures();

    void bankHelpers_data();
    void bankHelpers();

    void draw_data();
    void draw();
    void drawReachesEveryCandidate();

private:
    QTemporaryDir m_dir;
};

// Pairs of questions and whether they must share a key.
void TestAnswerRecord::questionKeys_data()
{
    QTest::addColumn<QString>("textA");
    QTest::addColumn<QStringList>("answersA");
    QTest::addColumn<QString>("textB");
    QTest::addColumn<QStringList>("answersB");
    QTest::addColumn<bool>("same");
    const QString q = QStringLiteral("Можно ли остановиться здесь?");
    const QStringList yesNo{QStringLiteral("Да"), QStringLiteral("Нет")};
    QTest::newRow("same texts") << q << yesNo << q << yesNo << true;
    QTest::newRow("answers in another order") << q << yesNo << q << QStringList{QStringLiteral("Нет"), QStringLiteral("Да")} << false;
    QTest::newRow("answer boundary moved") << q << QStringList{QStringLiteral("ab"), QStringLiteral("c")}
                                           << q << QStringList{QStringLiteral("a"), QStringLiteral("bc")} << false;
    QTest::newRow("text into first answer") << QStringLiteral("ab") << QStringList{QStringLiteral("c")}
                                            << QStringLiteral("a") << QStringList{QStringLiteral("bc")} << false;
    QTest::newRow("text as an answer") << QStringLiteral("a") << QStringList{QStringLiteral("b")}
                                       << QString() << QStringList{QStringLiteral("a"), QStringLiteral("b")} << false;
    QTest::newRow("an empty answer more") << q << yesNo << q << (yesNo + QStringList{QString()}) << false;
    QTest::newRow("a NUL in a text") << QStringLiteral("a") << QStringList{QStringLiteral("b")}
                                     << QStringLiteral("a") + QChar(0) << QStringList{QStringLiteral("b")} << false;
    QTest::newRow("е and ё") << QStringLiteral("Проезд перекрестка") << yesNo << QStringLiteral("Проезд перекрёстка") << yesNo << false;
}

void TestAnswerRecord::questionKeys()
{
    QFETCH(QString, textA);
    QFETCH(QStringList, answersA);
    QFETCH(QString, textB);
    QFETCH(QStringList, answersB);
    QFETCH(bool, same);
    TQuestion a = Question(textA, answersA);
    TQuestion b = Question(textB, answersB);
    // Nothing but the texts is hashed.
    b.Id = a.Id + 7;
    b.CategoryId = 3;
    b.CardId = 9;
    b.CorrectAnswer = 1;
    b.Comment = QStringLiteral("Пояснение");
    QCOMPARE(QuestionKey(a).size(), 32);
    QCOMPARE(QuestionKey(a) == QuestionKey(b), same);
}

// The key is kept in learners' files: a change of the hashing would lose their record.
void TestAnswerRecord::questionKeyIsFixed()
{
    const TQuestion question = Question(QStringLiteral("Разрешён ли обгон на этом участке?"),
                                        {QStringLiteral("Разрешён."), QStringLiteral("Запрещён."),
                                         QStringLiteral("Разрешён только грузовым автомобилям.")});
    QCOMPARE(QuestionKey(question).toHex(),
             QByteArray("a6cf622825fe5f52eb97fc475aeb65064003375959759e4d4270eda24c18771f"));
}

// A question answered in one bank is found at its own place in another bank that has it.
void TestAnswerRecord::keySharedAcrossBanks()
{
    TExamBank first;
    first.LoadExamDataFromBytes(TestUtil::BankXml(20, 2, 1));
    TExamBank second;
    second.LoadExamDataFromBytes(TestUtil::BankXml(40, 4, 2));
    // The same question at another position: question 3 of the first bank.
    second.Questions.move(3, 25);
    QCOMPARE(QuestionKey(second.Questions[25]), QuestionKey(first.Questions[3]));

    TAnswerRecord record(m_dir.filePath(QStringLiteral("banks")));
    QVERIFY(record.Record(QuestionKey(first.Questions[3]), false, TTestMode::Exam));
    QCOMPARE(OpenMistakeQuestions(second, record.States()), QVector<qint32>{25});
    QCOMPARE(OpenMistakeQuestions(first, record.States()), QVector<qint32>{3});
}

// Answers to one question in the order given: R right, W wrong.
void TestAnswerRecord::openMistakeRules_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("clockBack");   // each answer recorded with an earlier time than the last
    QTest::addColumn<bool>("everRight");
    QTest::addColumn<bool>("open");
    QTest::newRow("wrong") << "W" << false << false << true;
    QTest::newRow("wrong, right") << "WR" << false << true << false;
    QTest::newRow("wrong, right, wrong") << "WRW" << false << true << true;
    QTest::newRow("right") << "R" << false << true << false;
    QTest::newRow("right, right") << "RR" << false << true << false;
    QTest::newRow("right, wrong") << "RW" << false << true << true;
    QTest::newRow("wrong, wrong") << "WW" << false << false << true;
    QTest::newRow("wrong, wrong, right") << "WWR" << false << true << false;
    QTest::newRow("wrong, right; clock set back") << "WR" << true << true << false;
    QTest::newRow("right, wrong; clock set back") << "RW" << true << true << true;
}

void TestAnswerRecord::openMistakeRules()
{
    QFETCH(QString, answers);
    QFETCH(bool, clockBack);
    QFETCH(bool, everRight);
    QFETCH(bool, open);
    const QTemporaryDir dir;
    TAnswerRecord record(dir.path());
    const QByteArray key = Key(QStringLiteral("Вопрос"));
    const QByteArray other = Key(QStringLiteral("Другой вопрос"));
    QDateTime when = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    for (const QChar answer : answers) {
        QVERIFY(record.Record(key, answer == QLatin1Char('R'), TTestMode::KnowledgeCheck, when));
        // Another question's answers in between change nothing of this one.
        QVERIFY(record.Record(other, answer != QLatin1Char('R'), TTestMode::KnowledgeCheck, when));
        when = when.addSecs(clockBack ? -60 : 60);
    }
    const QHash<QByteArray, TQuestionState> states = record.States();
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.value(key).EverRight, everRight);
    QCOMPARE(states.value(key).OpenMistake, open);
    QCOMPARE(states.value(key).Answers, answers.size());
    QCOMPARE(states.value(other).Answers, answers.size());
    QVERIFY(record.TakeProblem().isEmpty());
}

void TestAnswerRecord::answerStoredWithModeAndTime()
{
    const QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 14), QTime(7, 35, 12, 345), Qt::UTC);
    {
        TAnswerRecord record(dir.path());
        QVERIFY(record.Record(Key(QStringLiteral("Вопрос")), true, TTestMode::Mistakes, when));
        QVERIFY(record.Record(Key(QStringLiteral("Вопрос")), false, TTestMode::Exam, when.addSecs(1)));
    }
    QVERIFY(!QFileInfo(dir.filePath(TAnswerRecord::FileName())).fileName().endsWith(QStringLiteral(".mav")));
    TRawDatabase raw(dir.filePath(TAnswerRecord::FileName()));
    QVERIFY(raw.Ok());
    QCOMPARE(raw.Column(QStringLiteral("SELECT mode FROM answers ORDER BY id")), (QVariantList{3, 2}));
    QCOMPARE(raw.Column(QStringLiteral("SELECT right FROM answers ORDER BY id")), (QVariantList{1, 0}));
    QCOMPARE(raw.Column(QStringLiteral("SELECT answered_at FROM answers ORDER BY id")).value(0).toLongLong(),
             when.toMSecsSinceEpoch());
    QCOMPARE(raw.Column(QStringLiteral("SELECT question FROM answers")).value(0).toByteArray(), Key(QStringLiteral("Вопрос")));
    QCOMPARE(raw.Column(QStringLiteral("PRAGMA journal_mode")).value(0).toString(), QStringLiteral("wal"));
    QCOMPARE(raw.Column(QStringLiteral("PRAGMA user_version")).value(0).toInt(), TAnswerRecord::SchemaVersion);
}

// Two records on one file at once, each with its own connection, see each other's answers.
void TestAnswerRecord::twoObjectsOnOneFile()
{
    const QTemporaryDir dir;
    TAnswerRecord first(dir.path());
    TAnswerRecord second(dir.path());
    const QByteArray key = Key(QStringLiteral("Вопрос"));
    QVERIFY(first.Record(key, false, TTestMode::Exam));
    QVERIFY(second.States().value(key).OpenMistake);
    QVERIFY(second.Record(key, true, TTestMode::Mistakes));
    QCOMPARE(first.States().value(key).Answers, 2);
    QVERIFY(!first.States().value(key).OpenMistake);
    QVERIFY(first.Clear());
    QVERIFY(second.States().isEmpty());
}

// The file as found: none, an older program's (version 1), this version's, a newer one's.
void TestAnswerRecord::schemaVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no file") << 0 << true;
    QTest::newRow("version 1") << 1 << true;
    QTest::newRow("version 2") << 2 << true;
    QTest::newRow("version 3, newer") << 3 << false;
}

void TestAnswerRecord::schemaVersions()
{
    QFETCH(int, version);
    QFETCH(bool, usable);
    const QTemporaryDir dir;
    const QString path = dir.filePath(TAnswerRecord::FileName());
    const QByteArray a = Key(QStringLiteral("Первый")), b = Key(QStringLiteral("Второй"));
    if (version > 0) {
        TRawDatabase raw(path);
        QVERIFY(raw.Ok());
        if (version == 1) {
            // Version 1's table, without modes.
            QVERIFY(raw.Exec(QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                            " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)")));
            for (const auto &[key, right] : {std::pair{a, 0}, std::pair{b, 1}, std::pair{a, 1}, std::pair{a, 0}}) {
                QVERIFY(raw.Exec(QStringLiteral("INSERT INTO answers(question, right, answered_at) VALUES(x'%1', %2, 1000)")
                                     .arg(QString::fromLatin1(key.toHex()))
                                     .arg(right)));
            }
        } else {
            TAnswerRecord older(dir.path());
            QVERIFY(older.Record(a, false, TTestMode::KnowledgeCheck));
            QVERIFY(older.Record(b, true, TTestMode::KnowledgeCheck));
            QVERIFY(older.Record(a, true, TTestMode::KnowledgeCheck));
            QVERIFY(older.Record(a, false, TTestMode::KnowledgeCheck));
        }
        QVERIFY(raw.Exec(QStringLiteral("PRAGMA user_version=%1").arg(version)));
    }
    const QByteArray before = TestUtil::ReadFile(path);

    TAnswerRecord record(dir.path());
    const QHash<QByteArray, TQuestionState> states = record.States();
    QCOMPARE(record.Usable(), usable);
    if (!usable) {
        const QString problem = record.TakeProblem();
        QVERIFY2(problem.contains(QStringLiteral("более новой версией")), qPrintable(problem));
        QVERIFY(!record.Record(a, true, TTestMode::Exam));
        QCOMPARE(TestUtil::ReadFile(path), before);  // not upgraded, not written
        return;
    }
    if (version == 0) {
        QVERIFY(states.isEmpty());
    } else {
        // The rows of the file are kept, with their order.
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.value(a).Answers, 3);
        QVERIFY(states.value(a).OpenMistake);
        QVERIFY(states.value(a).EverRight);
        QVERIFY(!states.value(b).OpenMistake);
    }
    QVERIFY(record.Record(b, false, TTestMode::Mistakes));
    QVERIFY(record.States().value(b).OpenMistake);
    QVERIFY(record.TakeProblem().isEmpty());

    TRawDatabase raw(path);
    QCOMPARE(raw.Column(QStringLiteral("PRAGMA user_version")).value(0).toInt(), 2);
    const QVariantList modes = raw.Column(QStringLiteral("SELECT mode FROM answers ORDER BY id"));
    QCOMPARE(modes.size(), version == 0 ? 1 : 5);
    QCOMPARE(modes.last().toInt(), 3);
    if (version == 1)
        QCOMPARE(modes.first().toInt(), 0);  // the older answers' mode is not known
    QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM questions")).value(0).toInt(), version == 0 ? 1 : 2);
}

void TestAnswerRecord::clear_data()
{
    QTest::addColumn<int>("answers");
    QTest::newRow("nothing recorded") << 0;
    QTest::newRow("one answer") << 1;
    QTest::newRow("thousands of answers") << 3000;
}

void TestAnswerRecord::clear()
{
    QFETCH(int, answers);
    const QTemporaryDir dir;
    WriteHistory(dir.path());
    TAnswerRecord record(dir.path());
    for (int i = 0; i < answers; ++i)
        QVERIFY(record.Record(Key(QString::number(i % 700)), i % 3 == 0, TTestMode::KnowledgeCheck));
    QCOMPARE(record.States().size(), qMin(answers, 700));
    QVERIFY(record.Clear());
    QVERIFY(record.States().isEmpty());
    TAnswerRecord again(dir.path());
    QVERIFY(again.States().isEmpty());
    QVERIFY(again.Record(Key(QStringLiteral("после")), false, TTestMode::Mistakes));
    QCOMPARE(record.States().size(), 1);
    QVERIFY(record.TakeProblem().isEmpty());
    QVERIFY(HistoryUntouched(dir.path()));
}

// Each way the record can fail: what the first call says, that later calls neither wait nor
// say it again, what Clear does, and that the history files stay as they were.
void TestAnswerRecord::failures_data()
{
    QTest::addColumn<TBreak>("breakage");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("clearHelps");
    QTest::newRow("a folder in place of the file") << TBreak::FolderInPlace << "Не удаётся открыть" << false;
    QTest::newRow("the history folder is a file") << TBreak::DataDirIsFile << "Не удаётся открыть" << false;
    QTest::newRow("not a database") << TBreak::Corrupt << "повреждён (это не файл базы данных SQLite)" << true;
    QTest::newRow("held by another copy") << TBreak::Locked << "занят другой копией" << false;
    QTest::newRow("disk full") << TBreak::DiskFull << "Нет места на диске" << true;
}

void TestAnswerRecord::failures()
{
    QFETCH(TBreak, breakage);
    QFETCH(QString, says);
    QFETCH(bool, clearHelps);
    const QTemporaryDir top;
    QString dataDir = top.filePath(QStringLiteral("MavoData"));
    QVERIFY(QDir().mkpath(dataDir));
    WriteHistory(dataDir);
    const QString path = dataDir + QLatin1Char('/') + TAnswerRecord::FileName();
    const QByteArray key = Key(QStringLiteral("Вопрос"));
    std::optional<TRawDatabase> blocker;

    switch (breakage) {
    case TBreak::FolderInPlace:
        QVERIFY(QDir().mkpath(path));
        break;
    case TBreak::DataDirIsFile:
        dataDir = top.filePath(QStringLiteral("file"));
        QVERIFY(TestUtil::WriteFile(dataDir, "not a folder"));
        break;
    case TBreak::Corrupt:
        QVERIFY(TestUtil::WriteFile(path, QByteArray(4096, '\x5a')));
        break;
    case TBreak::Locked: {
        TAnswerRecord earlier(dataDir);
        QVERIFY(earlier.Record(key, false, TTestMode::Exam));
        blocker.emplace(path);
        QVERIFY(blocker->Exec(QStringLiteral("BEGIN EXCLUSIVE")));
        break;
    }
    case TBreak::DiskFull: {
        TAnswerRecord earlier(dataDir);
        QVERIFY(earlier.Record(key, false, TTestMode::Exam));
        break;
    }
    }

    TAnswerRecord record(dataDir);
    record.SetBusyTimeout(50);
    int opens = 0;
    record.AfterOpen = [&](QSqlDatabase &database) {
        ++opens;
        // The file may not grow by a single page, as on a full disk.
        if (breakage == TBreak::DiskFull)
            QSqlQuery(database).exec(QStringLiteral("PRAGMA max_page_count=1"));
    };
    int recorded = 0;
    while (recorded < 5000 && record.Record(key, true, TTestMode::Mistakes))
        ++recorded;
    QVERIFY(!record.Usable());
    if (breakage != TBreak::DiskFull)
        QCOMPARE(recorded, 0);
    const QString problem = record.TakeProblem();
    QVERIFY2(problem.contains(says), qPrintable(problem));
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)) || breakage == TBreak::DataDirIsFile, qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("не запоминаются")), qPrintable(problem));

    // Said once; later calls give up at once, without opening the file again.
    const int opensAtFailure = opens;
    QVERIFY(!record.Record(key, false, TTestMode::Mistakes));
    QVERIFY(record.States().isEmpty());
    QVERIFY(record.TakeProblem().isEmpty());
    QCOMPARE(opens, opensAtFailure);
    QVERIFY(HistoryUntouched(top.filePath(QStringLiteral("MavoData"))));

    QCOMPARE(record.Clear(), clearHelps);
    QVERIFY(HistoryUntouched(top.filePath(QStringLiteral("MavoData"))));
    if (clearHelps) {
        QVERIFY(record.Usable());
        QVERIFY(record.TakeProblem().isEmpty());
        record.AfterOpen = nullptr;
        QVERIFY(record.Record(key, false, TTestMode::Mistakes));
        QCOMPARE(record.States().value(key).Answers, 1);
    } else {
        QVERIFY(!record.Usable());
        QVERIFY(!record.Record(key, false, TTestMode::Mistakes));
    }
    if (breakage == TBreak::Locked) {
        // Once the other copy lets go, clearing works and the record is kept again.
        QVERIFY(blocker->Exec(QStringLiteral("ROLLBACK")));
        blocker.reset();
        QVERIFY(record.Clear());
        QVERIFY(record.Record(key, true, TTestMode::Mistakes));
        QCOMPARE(record.States().value(key).Answers, 1);
    }
}

// A bank of five questions, the one at position 3 a copy of the one at 1; categories {0, 1, 2}
// and {3, 4}. The states of its four texts A, B, C, D: "-" never answered, "R" right only,
// "W" wrong only, "X" right once and wrong last.
void TestAnswerRecord::bankHelpers_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<QVector<qint32>>("open");
    // Per category: questions, ever right, never answered, open mistakes.
    QTest::addColumn<QVector<qint32>>("first");
    QTest::addColumn<QVector<qint32>>("second");
    QTest::newRow("nothing answered") << "----" << QVector<qint32>{} << QVector<qint32>{3, 0, 3, 0} << QVector<qint32>{2, 0, 2, 0};
    QTest::newRow("all right") << "RRRR" << QVector<qint32>{} << QVector<qint32>{3, 3, 0, 0} << QVector<qint32>{2, 2, 0, 0};
    QTest::newRow("the copied question wrong") << "-W--" << QVector<qint32>{1, 3} << QVector<qint32>{3, 0, 2, 1}
                                               << QVector<qint32>{2, 0, 1, 1};
    QTest::newRow("mixed") << "XRW-" << QVector<qint32>{0, 2} << QVector<qint32>{3, 2, 0, 2} << QVector<qint32>{2, 1, 1, 0};
}

void TestAnswerRecord::bankHelpers()
{
    QFETCH(QString, states);
    QFETCH(QVector<qint32>, open);
    QFETCH(QVector<qint32>, first);
    QFETCH(QVector<qint32>, second);
    const QStringList texts{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    TExamBank bank;
    for (const int text : {0, 1, 2, 1, 3})
        bank.Questions.append(Question(texts[text], {QStringLiteral("Да"), QStringLiteral("Нет")}));
    bank.Categories = {TCategory{1, QStringLiteral("Первая"), {0, 1, 2}}, TCategory{2, QStringLiteral("Вторая"), {3, 4}}};
    QHash<QByteArray, TQuestionState> recorded;
    for (int i = 0; i < texts.size(); ++i) {
        const QChar state = states[i];
        if (state == QLatin1Char('-'))
            continue;
        recorded.insert(Key(texts[i], {QStringLiteral("Да"), QStringLiteral("Нет")}),
                        TQuestionState{state != QLatin1Char('W'), state == QLatin1Char('W') || state == QLatin1Char('X'), 2});
    }
    // From the bank, and from its keys made once.
    const QVector<QByteArray> keys = QuestionKeys(bank);
    QCOMPARE(keys.size(), bank.Questions.size());
    QCOMPARE(OpenMistakeQuestions(bank, recorded), open);
    QCOMPARE(OpenMistakeQuestions(keys, recorded), open);
    const QVector<QVector<qint32>> expected{first, second};
    for (const QVector<TCategoryProgress> &progress : {CategoryProgress(bank, recorded), CategoryProgress(bank, keys, recorded)}) {
        QCOMPARE(progress.size(), 2);
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(progress[c].Id, c + 1);
            QCOMPARE((QVector<qint32>{progress[c].Questions, progress[c].EverRight, progress[c].NeverAnswered,
                                      progress[c].OpenMistakes}),
                     expected[c]);
        }
    }
}

void TestAnswerRecord::draw_data()
{
    QTest::addColumn<QVector<qint32>>("candidates");
    QTest::addColumn<int>("expected");
    QVector<qint32> hundred;
    for (qint32 i = 0; i < 100; ++i)
        hundred << i * 7;
    QTest::newRow("none") << QVector<qint32>{} << 0;
    QTest::newRow("five") << QVector<qint32>{4, 8, 15, 16, 23} << 5;
    QTest::newRow("exactly twenty") << hundred.mid(0, 20) << 20;
    QTest::newRow("twenty-one") << hundred.mid(0, 21) << 20;
    QTest::newRow("a hundred") << hundred << 20;
    QTest::newRow("a position given twice") << QVector<qint32>{3, 5, 3, 9} << 3;
}

void TestAnswerRecord::draw()
{
    QFETCH(QVector<qint32>, candidates);
    QFETCH(int, expected);
    const QSet<qint32> allowed(candidates.begin(), candidates.end());
    for (quint32 seed = 1; seed <= 50; ++seed) {
        QRandomGenerator generator(seed);
        const QVector<qint32> drawn = DrawMistakes(candidates, 20, &generator);
        QCOMPARE(drawn.size(), expected);
        const QSet<qint32> distinct(drawn.begin(), drawn.end());
        QCOMPARE(distinct.size(), drawn.size());
        QVERIFY(allowed.contains(distinct));
        QRandomGenerator same(seed);
        QCOMPARE(DrawMistakes(candidates, 20, &same), drawn);
    }
    QCOMPARE(DrawMistakes(candidates, 20).size(), expected);  // the global generator
}

// Every candidate can come up, and not always in the same place.
void TestAnswerRecord::drawReachesEveryCandidate()
{
    QVector<qint32> candidates;
    for (qint32 i = 0; i < 60; ++i)
        candidates << i;
    QRandomGenerator generator(2026);
    QSet<qint32> seen;
    QSet<qint32> first;
    for (int run = 0; run < 200; ++run) {
        const QVector<qint32> drawn = DrawMistakes(candidates, 20, &generator);
        seen.unite(QSet<qint32>(drawn.begin(), drawn.end()));
        first.insert(drawn.first());
    }
    QCOMPARE(seen.size(), candidates.size());
    QVERIFY(first.size() > 20);
}

QTEST_GUILESS_MAIN(TestAnswerRecord)
#include "tst_answer_record.moc"
