#pragma once
// The record of every answer given, for the work on mistakes ("Работа над ошибками"): one row
// per answer in an SQLite file beside the history files (mavoanswers.sqlite), each question
// known by a hash of its texts and its picture rather than by its place in the bank, so that the
// record survives a re-ordered or updated bank and an identical question of another bank shares
// it.

#include "core/ExamStatus.h"
#include "core/TestMode.h"
#include "records/Fsrs.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

class QRandomGenerator;
struct TSchoolTest;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class TBankFolder;
class TExamBank;
struct TQuestion;

// The mode an answer was given in is kept by its number (TTestMode); answers recorded before the
// mode was kept (schema version 1) read as 0.

// The key of a question: SHA-256 (32 bytes) over
//   - the number of its answers (32 bits, little-endian),
//   - its text, then each answer's text in order, each as UTF-8 with its length in bytes (32
//     bits, little-endian) in front,
//   - the digest of its picture with its length (32 bits, little-endian) in front: the SHA-256
//     (32 bytes) of the bytes of the bank folder's pictures/<Id>.jpg, or no bytes (length 0)
//     when the question has no picture (no such file, or one that is no regular file, is
//     larger than TBankFolder::MaxPictureFileBytes or cannot be read).
// Neither the id, the category, the card, the right answer, the comment nor the picture's
// folder or file name is hashed: an identical question with an identical picture in another
// bank has the same key. Questions with the same words over different pictures have different
// keys.
QByteArray QuestionKey(const TQuestion &question, const TBankFolder &folder);
// The same with the picture's digest given (PictureDigest; empty: no picture).
QByteArray QuestionKey(const TQuestion &question, const QByteArray &pictureDigest);
// The SHA-256 of a picture file's bytes, read only when it is a regular file of at most
// TBankFolder::MaxPictureFileBytes; empty when it is not there or cannot be read.
QByteArray PictureDigest(const QString &file);
// The key of the answers recorded before the picture was part of it (schema versions 1 and 2):
// SHA-256 over the first two items of QuestionKey alone. The bytes hashed for a question key are
// those of its text key and more, and no list of texts is encoded as the beginning of another's:
// a text key is never a question key.
QByteArray TextKey(const TQuestion &question);

// What the record says of one question. An open mistake: answered wrong, and not answered
// right since its last wrong answer.
struct TQuestionState {
    bool EverRight = false;
    bool OpenMistake = false;
    int Answers = 0;
};

// The memory of a question as its answers made it (Fsrs), for the readiness.
struct TQuestionMemory {
    Fsrs::TMemory Memory;
    qint64 LastReviewMs = 0; // the last answer, ms since 1970-01-01 00:00 UTC
    bool FirstRight = false;
    bool LastRight = false;
    qint32 Answers = 0;
    // Last answer wrong: a memory whose chance of recall, from the last answer on, is nowhere
    // above that of any memory the question had just before one of its latest wrong answers
    // (CeilingRecall); stability -1 when those began with its first answer, or the last answer
    // was right.
    double CeilingStability = -1;
    qint64 CeilingFromMs = 0;
    // Last answer right after a wrong one: the memory it had just before the first of its latest
    // right answers (stability, last answer, ceiling), below which it never stands; stability -1
    // when those began with its first answer (it stands no lower than its prior then).
    double FloorStability = -1;
    qint64 FloorFromMs = 0;
    double FloorCeilingStability = -1;
    qint64 FloorCeilingFromMs = 0;
};

// An answer to a question answered before, as a prediction of the memory model: the chance of
// recall its memory gave at the time (counting the same day as a day on), whether it came the
// same day as the one before, whether that one was wrong and the first one too, and how it went. Kept counted in
// cells of about a quarter of a unit of the chance's logit (RecallCell).
struct TRecallCheck {
    double Recall = 0;
    bool SameDay = false;
    bool LastWrong = false;
    bool FirstWrong = false; // the question's first answer was wrong
    qint64 Answers = 0;
    qint64 Right = 0;
    bool operator==(const TRecallCheck &) const = default;
};
namespace RecallCells {
inline constexpr int Bins = 36; // logit -3.5 to 5.5
int Cell(const TRecallCheck &check);
// The check a cell stands for (its middle chance), with no answers counted.
TRecallCheck Of(int cell);
} // namespace RecallCells

// The chance of recall the memory gives at nowMs, whole days after its last answer as the model
// counts them, an answer of the same day counted as a day old (a question answered wrong an hour
// ago is not known).
double RecallToday(const TQuestionMemory &memory, qint64 nowMs);
// The chance of recall of the ceiling's memory at nowMs (at least a day on, in fractions of a
// day); -1 when there is none.
double CeilingRecall(const TQuestionMemory &memory, qint64 nowMs);
// The memory after one more answer; the answer as a prediction, when the question had one before.
std::optional<TRecallCheck> Advance(TQuestionMemory &memory, bool right, qint64 atMs);

// The answers of one day (local time): the day as a Julian day number.
struct TDayAnswers {
    qint64 Day = 0;
    qint32 Answers = 0;
    qint32 Right = 0;
};

class TAnswerRecord {
public:
    // dataDir: the history folder; the file is made there on first use.
    explicit TAnswerRecord(QString dataDir);
    ~TAnswerRecord();
    TAnswerRecord(const TAnswerRecord &) = delete;
    TAnswerRecord &operator=(const TAnswerRecord &) = delete;

    // "mavoanswers.sqlite": not "*.mav", which the history's save takes for its own.
    static QString FileName();
    QString FilePath() const;
    // The schema this program writes, kept in the file as PRAGMA user_version.
    static constexpr int SchemaVersion = 5;
    static constexpr qint64 MsPerDay = 86400000;

    // Records one answer in a transaction of its own; false when the record cannot be written
    // (the problem is kept for TakeProblem). The file is opened, made or upgraded on first use.
    bool Record(const QByteArray &key, bool right, TTestMode mode,
                const QDateTime &when = QDateTime::currentDateTimeUtc());
    // The state of each recorded question, by key, in the order the answers were recorded;
    // empty when the record cannot be read.
    QHash<QByteArray, TQuestionState> States();
    // The same for these keys alone (a bank's): looked up by key, a few hundred at a time, so
    // that it takes as long for a record of a million questions as for one of a hundred. A key
    // never answered has no entry.
    QHash<QByteArray, TQuestionState> States(const QVector<QByteArray> &keys);
    // The memory of each of these questions (a key never answered has no entry): the rows kept
    // in the record, made again from a question's answers whenever it has had answers since
    // (and the first time, as after an upgrade from a record of a version without them).
    QHash<QByteArray, TQuestionMemory> Memories(const QVector<QByteArray> &keys);
    // The answers per day, in order of the days; a day is counted in local time with the
    // offset from UTC given (ms), to the quarter of an hour. Empty when there are none or the record cannot be read.
    QVector<TDayAnswers> AnswersPerDay(qint64 utcOffsetMs);
    // The answers to questions answered before, as predictions of the memory model, counted by
    // cell (RecallCells) over the UTC days before beforeDay (ms since 1970 / MsPerDay), for the
    // recalibration. Kept as the answers arrive; a record of an older version has its answers
    // counted once, on first use. Empty when the record cannot be read.
    QVector<TRecallCheck> RecallChecks(qint64 beforeDay);
    // One answer of a question, for Replay.
    struct TAnswerAt {
        qint64 Id = 0;
        bool Right = false;
        qint64 AtMs = 0;
    };
    // The memory that the answers of a question make, taken in the order of their ids.
    static TQuestionMemory Replay(QVector<TAnswerAt> answers);

    // Moves the answers still kept under a text key (TextKey, recorded before the picture was
    // part of the key) to the key of their question, when that text key names one question of
    // the bank (or copies of it over the same picture, which share its key); keys: QuestionKeys
    // of the bank, by position. The answers under a text key that questions over different
    // pictures share, or that names no question of the bank, stay where they are and count for
    // no question. One transaction, in which the states of the questions are made again from
    // their answers; false when the record cannot be used (the problem is kept for TakeProblem).
    bool MoveTextKeyed(const TExamBank &bank, const QVector<QByteArray> &keys);
    // PictureDigest of each file; a digest kept in the record for a file of the same path, size
    // and modification time is taken without reading the file, the others are read and kept.
    // The files are read whether or not the record can be used.
    QVector<QByteArray> PictureDigests(const QStringList &files);
    // Keeps which rule of the exam with added questions failed the test that started at
    // startedAt (the history's StartedAt, bit for bit); false when the record cannot be written.
    bool NoteFailRule(double startedAt, TFailRule rule);
    // Every kept rule, by the bits of its test's StartedAt; empty when the record cannot be read
    // or does not exist (it is not made for this).
    QHash<quint64, TFailRule> FailRules();
    // Forgets every answer (the learner cleared the history) and gives the file's space back
    // (a long work, see RunLong). A file that cannot be used (damaged, of a newer version,
    // written full) is removed and made afresh, as is a link in place of the record or of
    // SQLite's files beside it (the link alone: never what it points at). False when the
    // answers could not be forgotten (another copy holds the file, it or its folder cannot be
    // written, something other than a file stands in its place): the answers stay as they
    // were and TakeProblem says so, naming the file and why, whatever was told before.
    bool Clear();

    // One message in Russian the first time something went wrong (the file cannot be opened,
    // another copy holds it, it is damaged, the disk is full), then empty: the caller shows it
    // once. The .mav history is never touched by the record.
    QString TakeProblem();
    // False once something went wrong: every later call returns at once, without waiting,
    // until Clear makes the record usable again.
    bool Usable() const { return !m_failed; }

    // For a school: each answer is also kept with a uuid and a mark "not yet sent", in the same
    // transaction, and finished tests are kept (RecordTest), until the school's server has them
    // (records/SchoolOutbox.h). Set before the first use.
    void SetSchool(bool school) { m_school = school; }
    bool School() const { return m_school; }
    // Keeps a finished test for the school's server; does nothing when not for a school. False
    // when the record cannot be written.
    bool RecordTest(const TSchoolTest &test);
    // Called after each answer or test recorded (the school's sending is told of it).
    std::function<void()> Recorded;

    // How long a write waits for another copy of the program to finish its own (1.5 s).
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // For tests: run on the connection each time it is opened, before the schema is looked at
    // (the connections of long work too, on their thread).
    std::function<void(QSqlDatabase &database)> AfterOpen;

    // Work that takes seconds on a big record: upgrading a file of an older version, clearing,
    // moving the answers of text keys to their questions. RunLong is given what is being done,
    // in words for the learner, and the work, and returns once the work is done; the program
    // runs the work on a thread of its own with a box that says so. The work uses a connection
    // of its own and touches nothing of this object, so it may run on any thread; its writing
    // is one transaction, never stopped half-way. Unset, the work runs at once on the caller's
    // thread.
    using TLongWork = std::function<void(const QString &what, const std::function<void()> &work)>;
    TLongWork RunLong;
    // What each long work says it does.
    static QString UpgradeText();
    static QString ClearText();
    static QString MoveText();

private:
    enum class TFailure { None, NoDriver, CannotOpen, Locked, Corrupt, Full, Newer, Other };
    bool Open();
    bool Insert(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when);
    QHash<QByteArray, TQuestionState> Read(const QVector<QByteArray> *keys);
    bool Move(const TExamBank &bank, const QVector<QByteArray> &keys);
    QVector<QByteArray> Digests(const QStringList &files);
    bool Prepare(QSqlDatabase &database);
    void Close();
    bool Fail(TFailure failure, const QString &detail);
    bool FailWith(const QSqlError &error);
    void Long(const QString &what, const std::function<void()> &work);
    bool ClearFailed(TFailure failure, const QString &why, const QString &hint);
    bool ClearFailedWriting(const QString &detail);
    // Memories' work for keys not known yet; false when the record cannot be read.
    bool MakeMemories(const QVector<QByteArray> &keys, QHash<QByteArray, TQuestionMemory> &found);
    // The memories read or made while no other connection has written the file since
    // (PRAGMA data_version), and the keys known to have no answer.
    QHash<QByteArray, TQuestionMemory> m_memories;
    QSet<QByteArray> m_unanswered;
    qint64 m_dataVersion = -1;
    void ForgetMemories();
    // False when the record cannot be read; forgets what is kept when another connection has
    // written the file since it was read.
    bool StillCurrent();
    // This connection's answer, added to what is kept.
    void Kept(bool right, qint64 atMs);
    // The answers per day and the predictions before a day, as last read (while no other
    // connection writes the file): this connection's own answers are added as they are recorded.
    bool m_perDayKept = false;
    qint64 m_perDayOffsetMs = 0;
    QVector<TDayAnswers> m_perDay;
    bool m_checksKept = false;
    qint64 m_checksBeforeDay = 0;
    QVector<TRecallCheck> m_checks;
    // Runs select (a query ending in "WHERE <column>") over the keys, IN a few hundred at a
    // time, calling row for each row found; false when the record cannot be read.
    bool EachRow(const QString &select, const QVector<QByteArray> &keys,
                 const std::function<void(const QSqlQuery &row)> &row);
    // Opens a connection of its own to the file, set up as the record's own, for the thread
    // that calls it; runs the work on it and closes it. The opening's error or the work's.
    static QSqlError WithOwnConnection(const QString &path, int busyTimeoutMs,
                                       const std::function<void(QSqlDatabase &database)> &afterOpen,
                                       const std::function<QSqlError(QSqlDatabase &database)> &work);

    QString m_dir;
    QString m_connection;  // the name of this object's own connection
    int m_busyTimeoutMs = 1500;
    bool m_open = false;
    bool m_school = false;
    bool m_failed = false;
    TFailure m_failure = TFailure::None;
    QString m_detail; // what SQLite or the file system said of the last failure
    bool m_problemTold = false;  // a problem was handed to TakeProblem since the last Clear
    QString m_problem;
};

// The predictions a learner's answers make (each question's answers, taken in the order of their
// ids), counted by cell (RecallCells) over the UTC days before beforeDay: what the record's
// RecallChecks keeps, for answers kept elsewhere (the school's server).
QVector<TRecallCheck> RecallChecksOf(const QHash<QByteArray, QVector<TAnswerRecord::TAnswerAt>> &answers, qint64 beforeDay);

// The key of each question of the bank, by position: worth keeping while the bank is loaded,
// since reading and hashing every picture takes a good part of a second.
QVector<QByteArray> QuestionKeys(const TExamBank &bank, const TBankFolder &folder);
// The same with the pictures' digests given, by position (TAnswerRecord::PictureDigests of the
// questions' PictureFile; a missing entry is no picture).
QVector<QByteArray> QuestionKeys(const TExamBank &bank, const QVector<QByteArray> &pictureDigests);

// For each position, whether it is the first with its key: a question the bank holds twice
// (the same texts and picture) is one question, known by its first place.
QVector<bool> FirstCopies(const QVector<QByteArray> &keys);
// Positions of the questions that are open mistakes, in bank order; a question found at two
// positions gives its first only. keys: QuestionKeys of the bank.
QVector<qint32> OpenMistakeQuestions(const QVector<QByteArray> &keys, const QHash<QByteArray, TQuestionState> &states);

// The record over one category of the bank, for the selection screen's tool tip. A question
// answered right once and wrong after counts as both EverRight and OpenMistakes; one the
// category holds twice counts once.
struct TCategoryProgress {
    qint32 Id = 0;
    qint32 Questions = 0;
    qint32 EverRight = 0;     // answered right at least once
    qint32 NeverAnswered = 0;
    qint32 OpenMistakes = 0;
};
// One entry per category of the bank, in the bank's order. keys: QuestionKeys of the bank.
QVector<TCategoryProgress> CategoryProgress(const TExamBank &bank, const QVector<QByteArray> &keys,
                                            const QHash<QByteArray, TQuestionState> &states);
