#pragma once
// What the learner keeps of the learning modes: the questions marked as favourites and the
// marathon under way, in an SQLite file of its own beside the answer record
// (mavostudy.sqlite). Clearing the history forgets the marathon but keeps the favourites: they
// are the learner's choice, not a record of answers. Questions are known by their keys
// (QuestionKey), as in the answer record.

#include "core/TestMode.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

// A marathon: every question of a set, once each, in a shuffled order.
struct TMarathonState {
    QByteArray Bank;       // the fingerprint of the bank it was drawn from (MarathonBankId)
    QVector<qint32> Order; // positions in the bank's Questions, in the order they are asked
    QByteArray Answers;    // one byte per question answered so far, in order: 1 right, 0 wrong

    qint32 Position() const { return static_cast<qint32>(Answers.size()); }
    qint32 Errors() const { return static_cast<qint32>(Answers.count('\0')); }
    bool Finished() const { return Answers.size() >= Order.size(); }
};

// The chance of passing worked out on a day (a Julian day number).
struct TDayReadiness {
    qint64 Day = 0;
    double ThreeErrors = 0;
    double AddedQuestions = 0;
};

// A ticket (card) taken to its end in some mode: when, how many answers and errors, and whether
// it counts as passed.
struct TTicketAttempt {
    qint32 Card = 0;   // the card's number in the bank, from 1
    qint64 AtMs = 0;   // ms since 1970 UTC
    TTestMode Mode = TTestMode::Exam;
    qint32 Answered = 0;
    qint32 Errors = 0;
    bool Passed = false;
    bool operator==(const TTicketAttempt &) const = default;
};

class TStudyRecord {
public:
    explicit TStudyRecord(QString dataDir);
    ~TStudyRecord();
    TStudyRecord(const TStudyRecord &) = delete;
    TStudyRecord &operator=(const TStudyRecord &) = delete;

    static QString FileName();
    QString FilePath() const;

    // The keys of the favourites; empty when there are none or the file cannot be read.
    QSet<QByteArray> Favourites();
    // Marks or unmarks a question; false when the file cannot be written.
    bool SetFavourite(const QByteArray &key, bool on);

    // The marathon kept, if any (a stored one that does not read back whole counts as none).
    std::optional<TMarathonState> Marathon();
    bool SaveMarathon(const TMarathonState &state);
    bool ForgetMarathon();

    // The chance of passing of a day, kept (the last one worked out that day), and all of them
    // in order of the days.
    bool SaveReadinessDay(const TDayReadiness &day);
    QVector<TDayReadiness> ReadinessDays();

    // The tickets finished, kept by the bank's fingerprint (TStudy::MarathonBankId); those of
    // the bank given, oldest first. Forgotten with the stored tests.
    bool SaveTicketResult(const QByteArray &bank, const TTicketAttempt &attempt);
    QVector<TTicketAttempt> TicketResults(const QByteArray &bank);
    bool ForgetTicketResults();

    // A setting of the program by its name; empty when it was never set.
    QString Setting(const QString &name);
    bool SetSetting(const QString &name, const QString &value);

    // One message in Russian the first time something went wrong, then empty.
    QString TakeProblem();

private:
    bool Open();
    bool Fail(const QString &detail);

    QString m_dir;
    QString m_connection;
    bool m_open = false;
    bool m_failed = false;
    bool m_told = false;
    QString m_problem;
};
