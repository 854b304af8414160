#pragma once
// The learning modes' state over the bank in use: the favourites and the marathon, known by the
// questions' keys in the study record (TStudyRecord), handed out as positions in the bank's
// Questions. Also what each learning mode asks of the test plan.

#include "exam/Readiness.h"
#include "exam/TicketResults.h"
#include "records/StudyRecord.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class TAnswerLog;
class TExamBank;

class TStudy {
public:
    // keys: the question keys of the bank, by position (made on first use).
    TStudy(const TExamBank &bank, std::function<const QVector<QByteArray> &()> keys, const QString &dataDir);

    // Favourites.
    bool IsFavourite(qint32 question);
    // Marks or unmarks; false when it could not be kept (TakeProblem says why).
    bool SetFavourite(qint32 question, bool on);
    // The positions of the marked questions, in bank order (a question the bank holds twice at
    // its first place only).
    QVector<qint32> FavouriteQuestions();

    // The marathon. Saved(): the one kept for this bank, unfinished; when one is kept for a
    // bank that has changed since, it is forgotten and bankChanged is set.
    std::optional<TMarathonState> SavedMarathon(bool *bankChanged = nullptr);
    // A new marathon over the questions of the given categories (ids; empty: the whole bank),
    // in an order shuffled with pick (0..n-1), saved at once.
    // The marathon's questions over those categories, each once, in bank order.
    QVector<qint32> MarathonQuestions(const QVector<qint32> &categoryIds);
    TMarathonState NewMarathon(const QVector<qint32> &categoryIds, const std::function<qint32(qint32)> &pick);
    // Keeps one more answer of the marathon under way.
    void MarathonAnswered(TMarathonState &state, bool right);
    void ForgetMarathon();
    // The learner cleared the history: the marathon goes, the favourites stay.
    void HistoryCleared() { ForgetMarathon(); }
    // Erases the record of every answer (and what it holds: the open mistakes, the memory of
    // the questions, the readiness of past days); the problem, or empty when it is erased.
    using TEraseAnswers = std::function<QString()>;
    void SetEraseAnswers(TEraseAnswers erase) { m_eraseAnswers = std::move(erase); }
    // The record of answers erased, the marathon's place and the kept tickets' results with it;
    // the favourites and the stored tests stay. What went wrong, or empty.
    QString EraseAnswers();

    // The fingerprint of a bank for the marathon: SHA-256 over its question keys in order.
    static QByteArray MarathonBankId(const QVector<QByteArray> &keys);
    // «Вопрос 312 из 800 · ошибок 17»
    static QString ProgressText(qint32 questionNo, qint32 total, qint32 errors);

    // The readiness: where the memory of the questions comes from (the answer record's).
    using TMemories = std::function<QHash<QByteArray, TQuestionMemory>(const QVector<QByteArray> &keys)>;
    void SetMemories(TMemories memories) { m_memories = std::move(memories); }
    // And the learner's answers as predictions of the memory model, for the recalibration (the
    // answer record's RecallChecks); unset, the model as it is.
    using TRecallChecks = std::function<QVector<TRecallCheck>(qint64 beforeDay)>;
    void SetRecallChecks(TRecallChecks checks) { m_checks = std::move(checks); }
    // The readiness today (nowMs: ms since 1970 UTC).
    Readiness::TSummary Summary(qint64 nowMs);
    // The statistics window's figures: the readiness today (kept as today's), the answers per
    // day, the readiness of every day it was worked out.
    struct TStatistics {
        Readiness::TSummary Summary;
        QVector<TDayAnswers> Days;
        QVector<TDayReadiness> Readiness;
    };
    using TAnswersPerDay = std::function<QVector<TDayAnswers>(qint64 utcOffsetMs)>;
    void SetAnswersPerDay(TAnswersPerDay perDay) { m_perDay = std::move(perDay); }
    TStatistics Statistics(const QDateTime &now);

    // «Повторение»: the questions answered before whose chance of recall today is under the
    // desired retention, and the open mistakes, the most forgotten first, up to maxCount.
    QVector<qint32> RepetitionQuestions(qint64 nowMs, qint32 maxCount = 20);

    // The tickets at a glance: a ticket taken to its end in any mode is kept; the last result of
    // each ticket of the bank, from those kept and from the stored tests (historyTests).
    void TicketFinished(const TTicketAttempt &attempt);
    using THistoryTests = std::function<QVector<TResultRecord>()>;
    void SetHistoryTests(THistoryTests tests) { m_historyTests = std::move(tests); }
    QVector<TicketResults::TResult> TicketResults();

    // The folder whose study file keeps the settings of the program as a whole («Крупнее»): the
    // computer account's data folder; empty, the learning modes' window offers none.
    void SetSettingsDir(QString dir) { m_settingsDir = std::move(dir); }
    const QString &SettingsDir() const { return m_settingsDir; }

    QString TakeProblem() { return m_record.TakeProblem(); }
    TStudyRecord &Record() { return m_record; }

private:
    const TExamBank &m_bank;
    std::function<const QVector<QByteArray> &()> m_keys;
    TStudyRecord m_record;
    std::optional<QSet<QByteArray>> m_favourites; // read on first use
    TMemories m_memories;
    TRecallChecks m_checks;
    QVector<TRecallCheck> m_fittedOn; // the checks of the calibration kept
    Readiness::TCalibration m_calibration;
    TAnswersPerDay m_perDay;
    TEraseAnswers m_eraseAnswers;
    THistoryTests m_historyTests;
    QString m_settingsDir;
    std::optional<Readiness::TModel> m_model; // made on first use
    const QSet<QByteArray> &Favourites();
};
