#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "exam/Draws.h"
#include "records/AnswerLog.h"
#include "records/AnswerRecord.h"
#include "support/TestUtil.h"
#include "support/Unwritable.h"
#include "support/TestPlatform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>

#include <QThread>

#include <memory>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

TQuestion Question(const QString &text, const QStringList &answers)
{
    TQuestion question;
    question.Text = text;
    question.Answers = QVector<QString>(answers.begin(), answers.end());
    return question;
}

// The key of a question without a picture.
QByteArray Key(const QString &text, const QStringList &answers = {QStringLiteral("Да"), QStringLiteral("Нет")})
{
    return QuestionKey(Question(text, answers), QByteArray());
}

// What stands at a question's picture file.
enum class TPicture { None, Bytes, Folder, Fifo, Huge };

bool PutPicture(const TBankFolder &folder, qint32 id, TPicture kind, const QByteArray &bytes = QByteArray())
{
    const QString path = folder.PictureFile(id);
    switch (kind) {
    case TPicture::None:
        return !QFileInfo::exists(path) || QFile::remove(path);
    case TPicture::Bytes:
        return TestUtil::WriteFile(path, bytes);
    case TPicture::Folder:
        return QDir().mkpath(path);
    case TPicture::Fifo:
#ifdef Q_OS_UNIX
        return QDir().mkpath(QFileInfo(path).absolutePath())
            && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
        return false;
#endif
    case TPicture::Huge: {
        // Sparse: one byte over the limit costs no disk.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(TBankFolder::MaxPictureFileBytes + 1);
    }
    }
    return false;
}

bool SetModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

const QString RoadText = QStringLiteral("Сколько проезжих частей имеет данная дорога?");
const QStringList RoadAnswers{QStringLiteral("Одну"), QStringLiteral("Две")};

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
        for (const QVariantList &row : Rows(statement))
            values << row.value(0);
        return values;
    }
    QList<QVariantList> Rows(const QString &statement)
    {
        QList<QVariantList> rows;
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(statement)) {
            while (query.next()) {
                QVariantList row;
                for (int column = 0; column < query.record().count(); ++column)
                    row << query.value(column);
                rows << row;
            }
        }
        return rows;
    }
    // Answers as the schema of that version (1 or 2) has them: key, right (0 or 1), in order.
    bool MakeOldRecord(int version, const QList<std::pair<QByteArray, int>> &answers)
    {
        bool ok = Exec(QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                      " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)"));
        if (version == 2) {
            ok = ok && Exec(QStringLiteral("ALTER TABLE answers ADD COLUMN mode INTEGER NOT NULL DEFAULT 0"))
                && Exec(QStringLiteral("CREATE TABLE questions(question BLOB PRIMARY KEY, answers INTEGER NOT NULL,"
                                       " ever_right INTEGER NOT NULL, last_wrong INTEGER, last_right INTEGER)"
                                       " WITHOUT ROWID"))
                && Exec(QStringLiteral(
                    "CREATE TRIGGER answer_to_question AFTER INSERT ON answers BEGIN"
                    " INSERT INTO questions(question, answers, ever_right, last_wrong, last_right)"
                    " VALUES(NEW.question, 1, NEW.right <> 0, CASE WHEN NEW.right = 0 THEN NEW.id END,"
                    " CASE WHEN NEW.right <> 0 THEN NEW.id END)"
                    " ON CONFLICT(question) DO UPDATE SET answers = answers + 1,"
                    " ever_right = ever_right OR excluded.ever_right,"
                    " last_wrong = coalesce(excluded.last_wrong, last_wrong),"
                    " last_right = coalesce(excluded.last_right, last_right); END"));
        }
        for (const auto &[key, right] : answers) {
            ok = ok
                && Exec(QStringLiteral("INSERT INTO answers(question, right, answered_at) VALUES(x'%1', %2, 1000)")
                            .arg(QString::fromLatin1(key.toHex()))
                            .arg(right));
        }
        return ok && Exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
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

// What a planted link points at: another learner's record, a file of someone else's, nothing.
enum class TLinkTarget { Record, Bytes, Nothing };

// What is done to a record that may need long work.
enum class TLongAction { Read, Clear, FirstUseWithBank };

// The size of the record on disk, with its write-ahead log.
qint64 RecordBytes(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

} // namespace

Q_DECLARE_METATYPE(TBreak)
Q_DECLARE_METATYPE(TLinkTarget)
Q_DECLARE_METATYPE(TLongAction)
Q_DECLARE_METATYPE(TestUtil::TUnwritable)
Q_DECLARE_METATYPE(TPicture)

class TestAnswerRecord : public QObject {
    Q_OBJECT

private slots:
    void questionKeys_data();
    void questionKeys();
    void questionKeyIsFixed();
    void pictureKeys_data();
    void pictureKeys();
    void keySharedAcrossBanks();
    void pictureDigestsKept_data();
    void pictureDigestsKept();

    void openMistakeRules_data();
    void openMistakeRules();
    void statesOfSomeKeys_data();
    void statesOfSomeKeys();
    void answerStoredWithModeAndTime();
    void twoObjectsOnOneFile();
    void failRulesKept();

    void schemaVersions_data();
    void schemaVersions();
    void textKeysMoved_data();
    void textKeysMoved();
    void realBankTwins();
    void longWork_data();
    void longWork();

    void clear_data();
    void clear();

    void clearGivesTheSpaceBack();
    void clearThatCannotEmpty_data();
    void clearThatCannotEmpty();

    void failures_data();
    void failures();
    void plantedLinks_data();
    void plantedLinks();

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
    // Nothing but the texts (and the picture, the same here) is hashed.
    b.Id = a.Id + 7;
    b.CategoryId = 3;
    b.CardId = 9;
    b.CorrectAnswer = 1;
    b.Comment = QStringLiteral("Пояснение");
    const QByteArray picture = QCryptographicHash::hash("picture", QCryptographicHash::Sha256);
    for (const QByteArray &digest : {QByteArray(), picture}) {
        QCOMPARE(QuestionKey(a, digest).size(), 32);
        QCOMPARE(QuestionKey(a, digest) == QuestionKey(b, digest), same);
    }
    QCOMPARE(TextKey(a) == TextKey(b), same);
    QVERIFY(TextKey(a) != QuestionKey(a, QByteArray()));
}

// The keys are kept in learners' files: a change of the hashing would lose their record, and
// the text keys of the answers recorded before the picture was part of the key could no longer
// be moved to their questions.
void TestAnswerRecord::questionKeyIsFixed()
{
    const TQuestion question = Question(QStringLiteral("Разрешён ли обгон на этом участке?"),
                                        {QStringLiteral("Разрешён."), QStringLiteral("Запрещён."),
                                         QStringLiteral("Разрешён только грузовым автомобилям.")});
    const auto hex = [](const char *digits) { return QByteArray(digits); };
    QCOMPARE(TextKey(question).toHex(), hex("a6cf622825fe5f52eb97fc475aeb65064003375959759e4d4270eda24c18771f"));
    QCOMPARE(QuestionKey(question, QByteArray()).toHex(),
             hex("4110663537a54b1cb81bd8ea810fee277c087caeb848d005c419d565690aa9e4"));
    const QTemporaryDir dir;
    const TBankFolder folder(dir.path());
    QVERIFY(PutPicture(folder, 12, TPicture::Bytes, "\xff\xd8\xff\xe0 a picture"));
    QCOMPARE(PictureDigest(folder.PictureFile(12)).toHex(),
             hex("99e3da308f4130cccd5b2a43b8065c57225754310ac1b577769d354aa3637859"));
    TQuestion pictured = question;
    pictured.Id = 12;
    QCOMPARE(QuestionKey(pictured, folder).toHex(), hex("2c314db70aa62ef6af7ad29285d7763a06ad95ac3adf157eaac47c0181838b23"));
}

// Two questions with the same texts, A in one bank folder and B (under another id) in another,
// with what stands at their picture files; whether their keys are the same, made from the files
// and from the digests the record keeps.
void TestAnswerRecord::pictureKeys_data()
{
    QTest::addColumn<TPicture>("kindA");
    QTest::addColumn<QByteArray>("bytesA");
    QTest::addColumn<TPicture>("kindB");
    QTest::addColumn<QByteArray>("bytesB");
    QTest::addColumn<bool>("same");
    const QByteArray one("\xff\xd8\xff\xe0 a road with one carriageway");
    const QByteArray two("\xff\xd8\xff\xe0 a road with two carriageways");
    QByteArray oneByteChanged = one;
    oneByteChanged[10] = char(oneByteChanged[10] ^ 1);
    const TPicture bytes = TPicture::Bytes, none = TPicture::None;
    const QByteArray empty;
    QTest::newRow("the same words over different pictures") << bytes << one << bytes << two << false;
    QTest::newRow("the same picture in another folder") << bytes << one << bytes << one << true;
    QTest::newRow("one byte of the picture changed") << bytes << one << bytes << oneByteChanged << false;
    QTest::newRow("no picture against a picture") << none << empty << bytes << one << false;
    QTest::newRow("no picture in either folder") << none << empty << none << empty << true;
    QTest::newRow("a folder is no picture") << TPicture::Folder << empty << none << empty << true;
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO is no picture") << TPicture::Fifo << empty << none << empty << true;
#endif
    QTest::newRow("a file over the size limit is no picture") << TPicture::Huge << empty << none << empty << true;
}

void TestAnswerRecord::pictureKeys()
{
    QFETCH(TPicture, kindA);
    QFETCH(QByteArray, bytesA);
    QFETCH(TPicture, kindB);
    QFETCH(QByteArray, bytesB);
    QFETCH(bool, same);
    const QTemporaryDir dirA, dirB, data;
    const TBankFolder folderA(dirA.path()), folderB(dirB.path());
    TQuestion a = Question(RoadText, RoadAnswers);
    a.Id = 1;
    TQuestion b = a;
    b.Id = 7;
    b.CorrectAnswer = 1;
    QVERIFY(PutPicture(folderA, a.Id, kindA, bytesA));
    QVERIFY(PutPicture(folderB, b.Id, kindB, bytesB));
    const QByteArray keyA = QuestionKey(a, folderA), keyB = QuestionKey(b, folderB);
    QCOMPARE(keyA == keyB, same);
    QVERIFY(keyA != TextKey(a));

    // Read by the record and kept there, then taken from what it keeps: the same keys.
    TAnswerRecord record(data.path());
    for (int pass = 0; pass < 2; ++pass) {
        const QVector<QByteArray> digests =
            record.PictureDigests({folderA.PictureFile(a.Id), folderB.PictureFile(b.Id)});
        QCOMPARE(digests.size(), 2);
        QCOMPARE(QuestionKey(a, digests[0]), keyA);
        QCOMPARE(QuestionKey(b, digests[1]), keyB);
    }
    QVERIFY(record.TakeProblem().isEmpty());
}

// A question answered in one bank is found at its own place in another bank that has it, with
// the same picture under another file name.
void TestAnswerRecord::keySharedAcrossBanks()
{
    const QTemporaryDir dirA, dirB;
    const TBankFolder folderA(dirA.path()), folderB(dirB.path());
    TExamBank first;
    first.LoadExamDataFromBytes(TestUtil::BankXml(20, 2, 1));
    TExamBank second;
    second.LoadExamDataFromBytes(TestUtil::BankXml(40, 4, 2));
    // The same question at another position: question 3 of the first bank.
    second.Questions.move(3, 25);
    second.Questions[25].Id = 26;
    QVERIFY(PutPicture(folderA, first.Questions[3].Id, TPicture::Bytes, "picture of question 4"));
    QVERIFY(PutPicture(folderB, 26, TPicture::Bytes, "picture of question 4"));
    const QVector<QByteArray> firstKeys = QuestionKeys(first, folderA), secondKeys = QuestionKeys(second, folderB);
    QCOMPARE(secondKeys[25], firstKeys[3]);

    TAnswerRecord record(m_dir.filePath(QStringLiteral("banks")));
    QVERIFY(record.Record(QuestionKey(first.Questions[3], folderA), false, TTestMode::Exam));
    QCOMPARE(OpenMistakeQuestions(secondKeys, record.States()), QVector<qint32>{25});
    QCOMPARE(OpenMistakeQuestions(firstKeys, record.States()), QVector<qint32>{3});
}

// A question of a bank folder answered wrong, then its picture file changed (or not) before
// the next run: the digest kept in the record serves only for a file of the same size and
// modification time.
void TestAnswerRecord::pictureDigestsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");   // the picture afterwards; empty: removed
    QTest::addColumn<int>("secondsLater");   // its modification time afterwards, from the first
    QTest::addColumn<bool>("stillOpen");     // the mistake is still found
    const QByteArray picture("\xff\xd8\xff\xe0 the first picture");
    const QByteArray other("\xff\xd8\xff\xe0 the other picture");
    QCOMPARE(other.size(), picture.size());
    QTest::newRow("unchanged") << picture << 0 << true;
    QTest::newRow("written again, the same bytes") << picture << 60 << true;
    QTest::newRow("other bytes of the same size, a later time") << other << 60 << false;
    QTest::newRow("another size, the same time") << (picture + "!") << 0 << false;
    QTest::newRow("removed") << QByteArray() << 0 << false;
    // The limit of what is looked at: a file rewritten with its size and time kept.
    QTest::newRow("other bytes, size and time kept") << other << 0 << true;
}

void TestAnswerRecord::pictureDigestsKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, secondsLater);
    QFETCH(bool, stillOpen);
    const QTemporaryDir bankDir, data;
    const TBankFolder folder(bankDir.path());
    TExamBank bank;
    bank.Questions = {Question(RoadText, RoadAnswers), Question(QStringLiteral("Разрешён ли обгон?"), RoadAnswers)};
    bank.Questions[0].Id = 1;
    bank.Questions[1].Id = 2;
    const QString file = folder.PictureFile(1);
    QVERIFY(PutPicture(folder, 1, TPicture::Bytes, "\xff\xd8\xff\xe0 the first picture"));
    const QDateTime first = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QVERIFY(SetModified(file, first));
    {
        TAnswerLog log(bank, folder, data.path());
        QCOMPARE(log.OpenMistakeQuestions(), QVector<qint32>{});  // the digests read and kept
        QVERIFY(log.Record(bank.Questions[0], false, TTestMode::KnowledgeCheck).isEmpty());
        QCOMPARE(log.OpenMistakeQuestions(), QVector<qint32>{0});
    }
    QVERIFY(PutPicture(folder, 1, bytes.isEmpty() ? TPicture::None : TPicture::Bytes, bytes));
    if (!bytes.isEmpty())
        QVERIFY(SetModified(file, first.addSecs(secondsLater)));

    TAnswerLog log(bank, folder, data.path());
    QCOMPARE(log.OpenMistakeQuestions(), stillOpen ? QVector<qint32>{0} : QVector<qint32>{});
    QVERIFY(log.TakeProblem().isEmpty());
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

// The states of a bank's keys alone, looked up a few hundred at a time: the same as those of
// every recorded question, for each key of the bank recorded, whatever the number of keys. Of
// the bank's keys every third is never answered, and the first is there twice; the record
// holds as many answers to other questions as to the bank's.
void TestAnswerRecord::statesOfSomeKeys_data()
{
    QTest::addColumn<int>("keys");
    QTest::newRow("one") << 1;
    QTest::newRow("a batch but one") << 499;
    QTest::newRow("a batch") << 500;
    QTest::newRow("a batch and one") << 501;
    QTest::newRow("two batches and more") << 1234;
}

void TestAnswerRecord::statesOfSomeKeys()
{
    QFETCH(int, keys);
    const QTemporaryDir dir;
    TAnswerRecord record(dir.path());
    QVector<QByteArray> bank;
    QSet<QByteArray> answered;
    qsizetype bankAnswered = 0;
    {
        TRawDatabase raw(dir.filePath(TAnswerRecord::FileName()));
        QVERIFY(record.Record(Key(QStringLiteral("Сначала")), true, TTestMode::Exam));  // the file made
        QVERIFY(raw.Exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < keys; ++i) {
            bank << Key(QStringLiteral("Вопрос банка %1").arg(i));
            const QByteArray other = Key(QStringLiteral("Вопрос другого банка %1").arg(i));
            for (const QByteArray &key : {bank.last(), other}) {
                if (key == bank.last() && i % 3 == 2)
                    continue;
                bankAnswered += key == bank.last() ? 1 : 0;
                answered.insert(key);
                QVERIFY(raw.Exec(QStringLiteral("INSERT INTO answers(question, right, answered_at) VALUES(x'%1', %2, 1)")
                                     .arg(QString::fromLatin1(key.toHex()))
                                     .arg(i % 2)));
            }
        }
        QVERIFY(raw.Exec(QStringLiteral("COMMIT")));
    }
    bank << bank.first();

    const QHash<QByteArray, TQuestionState> all = record.States();
    QCOMPARE(all.size(), answered.size() + 1);
    const QHash<QByteArray, TQuestionState> some = record.States(bank);
    for (const QByteArray &key : bank) {
        QCOMPARE(some.contains(key), answered.contains(key));
        if (!some.contains(key))
            continue;
        QCOMPARE(some.value(key).Answers, all.value(key).Answers);
        QCOMPARE(some.value(key).OpenMistake, all.value(key).OpenMistake);
        QCOMPARE(some.value(key).EverRight, all.value(key).EverRight);
    }
    QCOMPARE(some.size(), bankAnswered);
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

// Which rule failed a test of the exam with added questions, kept by the test's start bit for
// bit; asking for them makes no file, and «Очистить историю» forgets them with the answers.
void TestAnswerRecord::failRulesKept()
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(TAnswerRecord::FileName());
    const double first = 46370.3160000001;
    const double second = 46370.5;
    {
        TAnswerRecord record(dir.path());
        QVERIFY(record.FailRules().isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(record.NoteFailRule(first, TFailRule::TwoErrorsInBlock));
        QVERIFY(record.NoteFailRule(second, TFailRule::TwoErrorsInBlock));
        QVERIFY(record.NoteFailRule(second, TFailRule::ErrorInAddedQuestion)); // the last one counts
    }
    TAnswerRecord again(dir.path());
    const QHash<quint64, TFailRule> expected{{std::bit_cast<quint64>(first), TFailRule::TwoErrorsInBlock},
                                             {std::bit_cast<quint64>(second), TFailRule::ErrorInAddedQuestion}};
    QCOMPARE(again.FailRules(), expected);
    {
        // A value that is no rule (another program's, a damaged row) counts for nothing.
        TRawDatabase raw(file);
        QVERIFY(raw.Ok());
        QVERIFY(raw.Exec(QStringLiteral("INSERT INTO fail_rules(started_at, rule) VALUES(7, 9)")));
    }
    QCOMPARE(again.FailRules(), expected);
    QVERIFY(again.Clear());
    QVERIFY(again.FailRules().isEmpty());
}

// The file as found: none, an older program's (versions 1 to 3), this version's, a newer one's.
void TestAnswerRecord::schemaVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no file") << 0 << true;
    QTest::newRow("version 1") << 1 << true;
    QTest::newRow("version 2") << 2 << true;
    QTest::newRow("version 3") << 3 << true;
    QTest::newRow("version 4") << 4 << true;
    QTest::newRow("version 5") << 5 << true;
    QTest::newRow("version 6, newer") << 6 << false;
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
        if (version <= 2) {
            QVERIFY(raw.MakeOldRecord(version, {{a, 0}, {b, 1}, {a, 1}, {a, 0}}));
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
    QCOMPARE(raw.Column(QStringLiteral("PRAGMA user_version")).value(0).toInt(), TAnswerRecord::SchemaVersion);
    const QVariantList modes = raw.Column(QStringLiteral("SELECT mode FROM answers ORDER BY id"));
    QCOMPARE(modes.size(), version == 0 ? 1 : 5);
    QCOMPARE(modes.last().toInt(), 3);
    if (version == 1)
        QCOMPARE(modes.first().toInt(), 0);  // the older answers' mode is not known
    QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM questions")).value(0).toInt(), version == 0 ? 1 : 2);
    // The keys of the older versions are of texts alone, waiting for a bank to move them.
    QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM text_keys")).value(0).toInt(),
             version == 1 || version == 2 ? 2 : 0);
}

// A record of an older version with answers to a question of unique words (U), to a pair of
// questions with the same words over different pictures (T: positions 0 and 2), to a question
// found twice with one picture (C: positions 3 and 4) and to a question this bank has not (X),
// used with the bank; then with another bank, which has only one of the pair.
void TestAnswerRecord::textKeysMoved_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("answeredSince");  // U answered right, under its new key, before the record met the bank
    QTest::newRow("version 1") << 1 << false;
    QTest::newRow("version 2") << 2 << false;
    QTest::newRow("version 2, answered since") << 2 << true;
}

void TestAnswerRecord::textKeysMoved()
{
    QFETCH(int, version);
    QFETCH(bool, answeredSince);
    const QTemporaryDir bankDir, otherBankDir, data;
    const TBankFolder folder(bankDir.path()), otherFolder(otherBankDir.path());
    const QString path = data.filePath(TAnswerRecord::FileName());
    const QStringList yesNo{QStringLiteral("Да"), QStringLiteral("Нет")};
    TExamBank bank;
    bank.Questions = {Question(RoadText, RoadAnswers), Question(QStringLiteral("Разрешён ли обгон?"), yesNo),
                      Question(RoadText, RoadAnswers), Question(QStringLiteral("Можно ли остановиться?"), yesNo),
                      Question(QStringLiteral("Можно ли остановиться?"), yesNo)};
    for (qint32 i = 0; i < bank.Questions.size(); ++i)
        bank.Questions[i].Id = i + 1;
    bank.Questions[2].CorrectAnswer = 1;
    bank.Categories = {TCategory{1, QStringLiteral("Все"), {0, 1, 2, 3, 4}}};
    QVERIFY(PutPicture(folder, 1, TPicture::Bytes, "one carriageway"));
    QVERIFY(PutPicture(folder, 3, TPicture::Bytes, "two carriageways"));
    QVERIFY(PutPicture(folder, 4, TPicture::Bytes, "a sign"));
    QVERIFY(PutPicture(folder, 5, TPicture::Bytes, "a sign"));
    const TQuestion &unique = bank.Questions[1];
    const QByteArray u = TextKey(unique), t = TextKey(bank.Questions[0]), c = TextKey(bank.Questions[3]);
    const QByteArray x = TextKey(Question(QStringLiteral("Вопрос другого банка"), yesNo));
    {
        TRawDatabase raw(path);
        QVERIFY(raw.Ok());
        QVERIFY(raw.MakeOldRecord(version, {{u, 0}, {t, 0}, {u, 1}, {t, 0}, {c, 0}, {x, 0}, {u, 0}}));
    }
    qsizetype answers = 7;
    if (answeredSince) {
        TAnswerRecord record(data.path());
        QVERIFY(record.Record(QuestionKey(unique, folder), true, TTestMode::Mistakes));
        ++answers;
    }

    TAnswerLog log(bank, folder, data.path());
    // U's answers count for it, the pair's for neither, C's for C, one question at its first place.
    QCOMPARE(log.OpenMistakeQuestions(), answeredSince ? (QVector<qint32>{3}) : (QVector<qint32>{1, 3}));
    const QVector<TCategoryProgress> progress = log.Progress();
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress[0].EverRight, 1);
    QCOMPARE(progress[0].NeverAnswered, 2);
    QCOMPARE(progress[0].Questions, 4);
    QCOMPARE(progress[0].OpenMistakes, answeredSince ? 1 : 2);
    QVERIFY(log.TakeProblem().isEmpty());

    const auto agree = [](TRawDatabase &raw) {
        // The per-question table says what the answers say.
        return raw.Rows(QStringLiteral("SELECT question, answers, ever_right, last_wrong, last_right FROM questions"
                                       " ORDER BY question"))
            == raw.Rows(QStringLiteral("SELECT question, COUNT(*), MAX(right <> 0),"
                                       " MAX(CASE WHEN right = 0 THEN id END), MAX(CASE WHEN right <> 0 THEN id END)"
                                       " FROM answers GROUP BY question ORDER BY question"));
    };
    const auto count = [](TRawDatabase &raw, const QString &table, const QByteArray &key) {
        return raw.Column(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE question = x'%2'")
                              .arg(table, QString::fromLatin1(key.toHex())))
            .value(0)
            .toInt();
    };
    {
        TRawDatabase raw(path);
        QCOMPARE(raw.Column(QStringLiteral("PRAGMA user_version")).value(0).toInt(), TAnswerRecord::SchemaVersion);
        QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM answers")).value(0).toLongLong(), answers);
        QCOMPARE(count(raw, QStringLiteral("answers"), QuestionKey(unique, folder)), answeredSince ? 4 : 3);
        QCOMPARE(count(raw, QStringLiteral("answers"), QuestionKey(bank.Questions[3], folder)), 1);
        QCOMPARE(count(raw, QStringLiteral("answers"), t), 2);
        QCOMPARE(count(raw, QStringLiteral("answers"), x), 1);
        QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM answers WHERE question = x'%1' OR question = x'%2'")
                                .arg(QString::fromLatin1(u.toHex()), QString::fromLatin1(c.toHex())))
                     .value(0)
                     .toInt(),
                 0);
        QCOMPARE(raw.Column(QStringLiteral("SELECT question FROM text_keys ORDER BY question")),
                 (QVariantList{qMin(t, x), qMax(t, x)}));
        QVERIFY(agree(raw));
    }
    // A wrong answer to one of the pair opens a mistake on it alone.
    QVERIFY(log.Record(bank.Questions[2], false, TTestMode::KnowledgeCheck).isEmpty());
    QCOMPARE(log.OpenMistakeQuestions().contains(0), false);
    QCOMPARE(log.OpenMistakeQuestions().contains(2), true);

    // Another bank with one question of those words, over a picture of its own: the pair's
    // answers move to it there.
    TExamBank other;
    other.Questions = {bank.Questions[0]};
    QVERIFY(PutPicture(otherFolder, 1, TPicture::Bytes, "a road of another bank"));
    TAnswerLog otherLog(other, otherFolder, data.path());
    QCOMPARE(otherLog.OpenMistakeQuestions(), QVector<qint32>{0});
    {
        TRawDatabase raw(path);
        QCOMPARE(count(raw, QStringLiteral("answers"), QuestionKey(other.Questions[0], otherFolder)), 2);
        QCOMPARE(raw.Column(QStringLiteral("SELECT question FROM text_keys")), QVariantList{x});
        QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM answers")).value(0).toLongLong(), answers + 1);
        QVERIFY(agree(raw));
    }
    // The first bank sees nothing of that.
    QCOMPARE(TAnswerLog(bank, folder, data.path()).OpenMistakeQuestions(),
             answeredSince ? (QVector<qint32>{2, 3}) : (QVector<qint32>{1, 2, 3}));

    // Clearing forgets everything.
    QVERIFY(log.Clear());
    TRawDatabase raw(path);
    for (const char *table : {"answers", "questions", "text_keys", "pictures"})
        QCOMPARE(raw.Column(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value(0).toInt(), 0);
}

// In the real bank, questions with the same words over different pictures are told apart: a
// wrong answer to one of them makes a mistake of that one alone.
void TestAnswerRecord::realBankTwins()
{
    const QString real = TestUtil::RealBankDir();
    if (real.isEmpty())
        QSKIP("no real question bank: ../shared/data/real-bank/examdata.xml is missing beside the repository");
    const TBankFolder folder(real);
    TExamBank bank;
    bank.LoadExamData(folder.BankFile());
    // The first pair in bank order with the same words over different pictures, one with
    // different right answers if there is one.
    QHash<QByteArray, QVector<qint32>> byText;
    for (qint32 i = 0; i < bank.Questions.size(); ++i)
        byText[TextKey(bank.Questions[i])].append(i);
    const auto picture = [&](qint32 i) { return PictureDigest(folder.PictureFile(bank.Questions[i].Id)); };
    qint32 second = -1;
    bool answersDiffer = false;
    for (qint32 i = 0; i < bank.Questions.size() && !answersDiffer; ++i) {
        for (const qint32 j : byText.value(TextKey(bank.Questions[i]))) {
            if (j <= i || picture(i) == picture(j))
                continue;
            const bool differ = bank.Questions[i].CorrectAnswer != bank.Questions[j].CorrectAnswer;
            if (second < 0 || differ) {
                second = j;
                answersDiffer = differ;
            }
            if (answersDiffer)
                break;
        }
    }
    QVERIFY2(second >= 0, "the real bank has no two questions with the same words over different pictures");

    const QTemporaryDir data;
    TAnswerLog log(bank, folder, data.path());
    QVERIFY(log.Record(bank.Questions[second], false, TTestMode::KnowledgeCheck).isEmpty());
    QCOMPARE(log.OpenMistakeQuestions(), QVector<qint32>{second});
    // The next run, with the pictures' digests kept in the record.
    QCOMPARE(TAnswerLog(bank, folder, data.path()).OpenMistakeQuestions(), QVector<qint32>{second});
    QVERIFY(log.TakeProblem().isEmpty());
}

// The work that reads every answer of a big record goes through RunLong, with what it does in
// words, and can run on another thread than the record's user; nothing else does. A bank of two
// questions; the record, of that version, holds a wrong answer to the first one and a right
// answer to a question of another bank.
void TestAnswerRecord::longWork_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<TLongAction>("action");
    QTest::addColumn<QStringList>("said");
    const QString upgrade = TAnswerRecord::UpgradeText(), clear = TAnswerRecord::ClearText(),
                  move = TAnswerRecord::MoveText();
    QTest::newRow("no record, read") << 0 << TLongAction::Read << QStringList{};
    QTest::newRow("version 3, read") << 3 << TLongAction::Read << QStringList{};
    QTest::newRow("version 3, first use with the bank") << 3 << TLongAction::FirstUseWithBank << QStringList{};
    QTest::newRow("version 1, read") << 1 << TLongAction::Read << QStringList{upgrade};
    QTest::newRow("version 2, read") << 2 << TLongAction::Read << QStringList{upgrade};
    QTest::newRow("version 2, first use with the bank") << 2 << TLongAction::FirstUseWithBank << QStringList{upgrade, move};
    QTest::newRow("no record, cleared") << 0 << TLongAction::Clear << QStringList{};
    QTest::newRow("version 3, cleared") << 3 << TLongAction::Clear << QStringList{clear};
    // Cleared as it is, not upgraded first.
    QTest::newRow("version 1, cleared") << 1 << TLongAction::Clear << QStringList{clear};
}

void TestAnswerRecord::longWork()
{
    QFETCH(int, version);
    QFETCH(TLongAction, action);
    QFETCH(QStringList, said);
    const QTemporaryDir bankDir, data;
    const TBankFolder folder(bankDir.path());
    const QStringList yesNo{QStringLiteral("Да"), QStringLiteral("Нет")};
    TExamBank bank;
    bank.Questions = {Question(RoadText, RoadAnswers), Question(QStringLiteral("Разрешён ли обгон?"), yesNo)};
    bank.Questions[0].Id = 1;
    bank.Questions[1].Id = 2;
    bank.Categories = {TCategory{1, QStringLiteral("Все"), {0, 1}}};
    const TQuestion foreign = Question(QStringLiteral("Вопрос другого банка"), yesNo);
    if (version == 1 || version == 2) {
        TRawDatabase raw(data.filePath(TAnswerRecord::FileName()));
        QVERIFY(raw.MakeOldRecord(version, {{TextKey(bank.Questions[0]), 0}, {TextKey(foreign), 1}}));
    } else if (version == 3) {
        TAnswerRecord older(data.path());
        QVERIFY(older.Record(QuestionKey(bank.Questions[0], folder), false, TTestMode::Exam));
        QVERIFY(older.Record(QuestionKey(foreign, QByteArray()), true, TTestMode::Exam));
    }
    const int recorded = version == 0 ? 0 : 2;

    QStringList told;
    const auto onItsOwnThread = [&told](const QString &what, const std::function<void()> &work) {
        told << what;
        const std::unique_ptr<QThread> thread(QThread::create(work));
        thread->start();
        thread->wait();
    };
    TAnswerLog log(bank, folder, data.path());
    TAnswerRecord &record = log.Store();
    record.RunLong = onItsOwnThread;
    switch (action) {
    case TLongAction::Read:
        QCOMPARE(record.States().size(), recorded);
        break;
    case TLongAction::Clear:
        QVERIFY(record.Clear());
        QVERIFY(record.States().isEmpty());
        break;
    case TLongAction::FirstUseWithBank:
        QCOMPARE(log.OpenMistakeQuestions(), QVector<qint32>{0});
        QCOMPARE(log.Progress().value(0).OpenMistakes, 1);
        break;
    }
    QCOMPARE(told, said);
    QVERIFY(record.TakeProblem().isEmpty());
    // The record's own connection works on, on this thread.
    QVERIFY(record.Record(QuestionKey(bank.Questions[1], folder), true, TTestMode::Mistakes));
    QCOMPARE(record.States().value(QuestionKey(bank.Questions[1], folder)).Answers, 1);
    QCOMPARE(told, said);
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

// Clearing a record of many answers leaves a small file, not one of the old size with its pages
// free inside.
void TestAnswerRecord::clearGivesTheSpaceBack()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(TAnswerRecord::FileName());
    TAnswerRecord record(dir.path());
    QVERIFY(record.Record(Key(QStringLiteral("Первый")), true, TTestMode::Exam));
    {
        // Sixty thousand answers to as many questions, as years of use leave them.
        TRawDatabase raw(path);
        QVERIFY(raw.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)"
                                        " INSERT INTO answers(question, right, answered_at, mode)"
                                        " SELECT randomblob(32), i % 3 <> 0, i, 1 FROM n")));
    }
    QCOMPARE(record.States().size(), 60001);
    const qint64 before = RecordBytes(path);
    QVERIFY2(before > 4'000'000, qPrintable(QString::number(before)));

    QVERIFY(record.Clear());
    const qint64 after = RecordBytes(path);
    QVERIFY2(after < 100'000, qPrintable(QStringLiteral("%1 bytes before, %2 after").arg(before).arg(after)));
    QVERIFY(record.States().isEmpty());
    QVERIFY(record.Record(Key(QStringLiteral("После")), false, TTestMode::Mistakes));
    QCOMPARE(TAnswerRecord(dir.path()).States().size(), 1);
    QVERIFY(record.TakeProblem().isEmpty());
}

// A record that cannot be emptied: «Очистить историю» says so, naming the file and why, and
// the answers stay whole, to be cleared once the file or its folder can be written again.
void TestAnswerRecord::clearThatCannotEmpty_data()
{
    QTest::addColumn<TestUtil::TUnwritable>("how");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only file") << TestUtil::TUnwritable::ReadOnlyFile << "файл защищён от записи";
    QTest::newRow("read-only folder") << TestUtil::TUnwritable::ReadOnlyFolder << "закрыта для записи";
    QTest::newRow("immutable file") << TestUtil::TUnwritable::ImmutableFile << "файл защищён от записи";
    QTest::newRow("immutable folder") << TestUtil::TUnwritable::ImmutableFolder << "закрыта для записи";
}

void TestAnswerRecord::clearThatCannotEmpty()
{
    QFETCH(TestUtil::TUnwritable, how);
    QFETCH(QString, why);
    const QTemporaryDir top;
    const QString dataDir = top.filePath(QStringLiteral("MavoData"));
    const QString path = dataDir + QLatin1Char('/') + TAnswerRecord::FileName();
    WriteHistory(dataDir);
    const QByteArray a = Key(QStringLiteral("Первый")), b = Key(QStringLiteral("Второй"));
    {
        TAnswerRecord earlier(dataDir);
        QVERIFY(earlier.Record(a, false, TTestMode::Exam));
        QVERIFY(earlier.Record(b, true, TTestMode::Exam));
        QVERIFY(earlier.Record(a, false, TTestMode::Exam));
    }
    TestUtil::TUnwritableGuard guard(how, path, dataDir);
    if (!guard.Why().isEmpty())
        QSKIP(qPrintable(guard.Why()));

    TAnswerRecord record(dataDir);
    QVERIFY(!record.Clear());
    const QString problem = record.TakeProblem();
    QVERIFY2(problem.startsWith(QStringLiteral("Не удалось стереть записанные ответы")), qPrintable(problem));
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    QVERIFY2(problem.contains(why), qPrintable(problem));
    QVERIFY(record.TakeProblem().isEmpty());

    guard.Release();
    QVERIFY(HistoryUntouched(dataDir));
    {
        const QHash<QByteArray, TQuestionState> states = TAnswerRecord(dataDir).States();
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.value(a).Answers, 2);
        QVERIFY(states.value(a).OpenMistake);
    }
    QVERIFY(record.Clear());
    QVERIFY(record.States().isEmpty());
    QVERIFY(record.TakeProblem().isEmpty());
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

// A link planted in place of the record or of one of SQLite's files beside it: the record is
// refused as a file that cannot be used, nothing is written through the link, and clearing
// removes the link, never what it points at.
void TestAnswerRecord::plantedLinks_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<TLinkTarget>("target");
    QTest::newRow("the record, to another record") << QString() << TLinkTarget::Record;
    QTest::newRow("the record, to a file") << QString() << TLinkTarget::Bytes;
    QTest::newRow("-wal, to a file") << QStringLiteral("-wal") << TLinkTarget::Bytes;
    QTest::newRow("-wal, to nothing") << QStringLiteral("-wal") << TLinkTarget::Nothing;
    QTest::newRow("-shm, to a file") << QStringLiteral("-shm") << TLinkTarget::Bytes;
    QTest::newRow("-journal, to a file") << QStringLiteral("-journal") << TLinkTarget::Bytes;
}

void TestAnswerRecord::plantedLinks()
{
    if (!TestPlatform::FileLinks)
        QSKIP(TestPlatform::NoFileLinks);
    QFETCH(QString, suffix);
    QFETCH(TLinkTarget, target);
    const bool dangling = target == TLinkTarget::Nothing;
    const QTemporaryDir top;
    const QString dataDir = top.filePath(QStringLiteral("MavoData"));
    const QString path = dataDir + QLatin1Char('/') + TAnswerRecord::FileName();
    WriteHistory(dataDir);
    const QByteArray key = Key(QStringLiteral("Вопрос"));
    if (!suffix.isEmpty()) {
        // The learner's record, closed: SQLite's files beside it are gone.
        TAnswerRecord earlier(dataDir);
        QVERIFY(earlier.Record(key, false, TTestMode::Exam));
    }
    QVERIFY(!QFileInfo::exists(path + suffix));

    QString targetPath = top.filePath(QStringLiteral("elsewhere/precious"));
    if (target == TLinkTarget::Record) {
        TAnswerRecord other(top.filePath(QStringLiteral("elsewhere")));
        QVERIFY(other.Record(Key(QStringLiteral("Чужой вопрос")), true, TTestMode::Exam));
        targetPath = other.FilePath();
    } else if (target == TLinkTarget::Bytes) {
        QVERIFY(TestUtil::WriteFile(targetPath, QByteArray("bytes of someone else's, not a record\n").repeated(300)));
    }
    const QByteArray targetBytes = TestUtil::ReadFile(targetPath);
    QVERIFY(QFile::link(targetPath, path + suffix));
    QVERIFY(QFileInfo(path + suffix).isSymLink());

    TAnswerRecord record(dataDir);
    record.SetBusyTimeout(50);
    QVERIFY(!record.Record(key, true, TTestMode::Mistakes));
    QVERIFY(record.States().isEmpty());
    QVERIFY(!record.Usable());
    const QString problem = record.TakeProblem();
    QVERIFY2(problem.contains(QStringLiteral("Не удаётся открыть файл ответов")), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("это не обычный файл")), qPrintable(problem));
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    QCOMPARE(QFileInfo::exists(targetPath), !dangling);
    QCOMPARE(TestUtil::ReadFile(targetPath), targetBytes);

    QVERIFY(record.Clear());
    QVERIFY(!QFileInfo(path + suffix).isSymLink());
    QVERIFY(record.Record(key, true, TTestMode::Mistakes));
    QCOMPARE(record.States().value(key).Answers, 1);
    QCOMPARE(QFileInfo::exists(targetPath), !dangling);
    QCOMPARE(TestUtil::ReadFile(targetPath), targetBytes);
    QVERIFY(HistoryUntouched(dataDir));
}

// A bank of five questions, the one at position 3 a copy of the one at 1; categories {0, 1, 2}
// and {3, 4}; and a category that holds the copy twice, {1, 3}. The states of its four texts A, B, C, D: "-" never answered, "R" right only,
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
    // One mistake, at the copy's first place.
    QTest::newRow("the copied question wrong") << "-W--" << QVector<qint32>{1} << QVector<qint32>{3, 0, 2, 1}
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
    // No question has a picture.
    const QVector<QByteArray> keys = QuestionKeys(bank, QVector<QByteArray>());
    QCOMPARE(keys.size(), bank.Questions.size());
    QCOMPARE(OpenMistakeQuestions(keys, recorded), open);
    const QVector<QVector<qint32>> expected{first, second};
    {
        const QVector<TCategoryProgress> progress = CategoryProgress(bank, keys, recorded);
        QCOMPARE(progress.size(), 2);
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(progress[c].Id, c + 1);
            QCOMPARE((QVector<qint32>{progress[c].Questions, progress[c].EverRight, progress[c].NeverAnswered,
                                      progress[c].OpenMistakes}),
                     expected[c]);
        }
    }
    // A category that holds the copy at both its places counts it once.
    bank.Categories.append(TCategory{3, QStringLiteral("Третья"), {1, 3}});
    const TCategoryProgress both = CategoryProgress(bank, keys, recorded).value(2);
    const QChar b = states[1];
    QCOMPARE((QVector<qint32>{both.Questions, both.EverRight, both.NeverAnswered, both.OpenMistakes}),
             (QVector<qint32>{1, b == u'R' || b == u'X' ? 1 : 0, b == u'-' ? 1 : 0, b == u'W' || b == u'X' ? 1 : 0}));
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
