/*
 * Serves the learning modes by turning the question keys that the study record keeps into
 * positions in the bank, and back. Favourites are read once into a cache that later changes keep
 * in step. A saved marathon holds bare positions, so it is used only while a hash of the bank's
 * keys still matches. Readiness, repetition and statistics draw on callbacks set from outside; an
 * unset callback counts as no data, not as an error. The readiness model and its calibration are
 * kept between calls because Summary reuses them.
 */
#include "exam/Study.h"

#include "bank/ExamBank.h"
#include "records/Fsrs.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QtEndian>

TStudy::TStudy(const TExamBank &bank, std::function<const QVector<QByteArray> &()> keys, const QString &dataDir)
    : m_bank(bank), m_keys(std::move(keys)), m_record(dataDir)
{
}

const QSet<QByteArray> &TStudy::Favourites()
{
    if (!m_favourites)
        m_favourites = m_record.Favourites();
    return *m_favourites;
}

bool TStudy::IsFavourite(qint32 question)
{
    const QVector<QByteArray> &keys = m_keys();
    return question >= 0 && question < keys.size() && Favourites().contains(keys[question]);
}

bool TStudy::SetFavourite(qint32 question, bool on)
{
    const QVector<QByteArray> &keys = m_keys();
    if (question < 0 || question >= keys.size())
        return false;
    // Loads the cache first: m_favourites is dereferenced below and stays empty until something
    // has read it.
    Favourites();
    // The record is changed before the cache, so after a failed write IsFavourite still agrees
    // with what is kept.
    if (!m_record.SetFavourite(keys[question], on))
        return false;
    if (on)
        m_favourites->insert(keys[question]);
    else
        m_favourites->remove(keys[question]);
    return true;
}

QVector<qint32> TStudy::FavouriteQuestions()
{
    const QVector<QByteArray> &keys = m_keys();
    const QSet<QByteArray> &marked = Favourites();
    // A marked key matches every copy of its question. With keys A, B, A and A marked, only
    // position 0 is returned.
    const QVector<bool> first = FirstCopies(keys);
    QVector<qint32> found;
    for (qint32 i = 0; i < keys.size(); ++i) {
        if (first[i] && marked.contains(keys[i]))
            found.append(i);
    }
    return found;
}

QByteArray TStudy::MarathonBankId(const QVector<QByteArray> &keys)
{
    // The keys go in by bank order, so moving a question changes the id just as adding one does.
    // Either would make saved positions point at other questions.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &key : keys)
        hash.addData(key);
    return hash.result();
}

std::optional<TMarathonState> TStudy::SavedMarathon(bool *bankChanged)
{
    if (bankChanged)
        *bankChanged = false;
    std::optional<TMarathonState> saved = m_record.Marathon();
    if (!saved)
        return std::nullopt;
    const qint32 questions = static_cast<qint32>(m_bank.Questions.size());
    bool fits = saved->Bank == MarathonBankId(m_keys());
    // The positions come from a stored record and later index Questions, so one out of range
    // rejects the whole marathon even when the id matches.
    for (const qint32 q : saved->Order)
        fits = fits && q >= 0 && q < questions;
    if (!fits) {
        // Another bank, or this one changed: its places no longer name the same questions.
        m_record.ForgetMarathon();
        if (bankChanged)
            *bankChanged = true;
        return std::nullopt;
    }
    // Nothing is left to resume here. bankChanged stays false, since the bank is not the reason.
    if (saved->Finished() || saved->Order.isEmpty()) {
        m_record.ForgetMarathon();
        return std::nullopt;
    }
    return saved;
}

QVector<qint32> TStudy::MarathonQuestions(const QVector<qint32> &categoryIds)
{
    const QVector<bool> first = FirstCopies(m_keys());
    QVector<qint32> questions;
    for (qint32 i = 0; i < m_bank.Questions.size(); ++i) {
        if (first.value(i, true) && (categoryIds.isEmpty() || categoryIds.contains(m_bank.Questions[i].CategoryId)))
            questions.append(i);
    }
    return questions;
}

// The shuffle runs from the end and swaps place i with one of 0..i, so three questions call
// pick(3), then pick(2). A pick outside 0..n-1 would index past the order.
TMarathonState TStudy::NewMarathon(const QVector<qint32> &categoryIds, const std::function<qint32(qint32)> &pick)
{
    TMarathonState state;
    state.Bank = MarathonBankId(m_keys());
    state.Order = MarathonQuestions(categoryIds);
    // Fisher–Yates.
    for (qint32 i = static_cast<qint32>(state.Order.size()) - 1; i > 0; --i)
        std::swap(state.Order[i], state.Order[pick(i + 1)]);
    m_record.SaveMarathon(state);
    return state;
}

void TStudy::MarathonAnswered(TMarathonState &state, bool right)
{
    if (state.Finished())
        return;
    // One byte per answer, in step with Order: TTestRun::StartTest reads Answers[no - 1] to redraw
    // the strip.
    state.Answers.append(right ? '\1' : '\0');
    if (state.Finished())
        m_record.ForgetMarathon();
    else
        m_record.SaveMarathon(state);
}

void TStudy::ForgetMarathon()
{
    m_record.ForgetMarathon();
}

QString TStudy::ProgressText(qint32 questionNo, qint32 total, qint32 errors)
{
    return QStringLiteral("Вопрос %1 из %2 · ошибок %3").arg(questionNo).arg(total).arg(errors);
}

TStudy::TStatistics TStudy::Statistics(const QDateTime &now)
{
    TStatistics statistics;
    statistics.Summary = Summary(now.toMSecsSinceEpoch());
    // A negative figure is not stored as today's readiness. The save comes before ReadinessDays is
    // read, so the list returned already includes today.
    if (statistics.Summary.PassThreeErrors >= 0) {
        m_record.SaveReadinessDay(TDayReadiness{now.date().toJulianDay(), statistics.Summary.PassThreeErrors,
                                                statistics.Summary.PassAddedQuestions});
    }
    // Qt gives the offset in seconds, the callback takes milliseconds: UTC+3 is 10800 s, passed as
    // 10800000.
    if (m_perDay)
        statistics.Days = m_perDay(qint64(now.offsetFromUtc()) * 1000);
    statistics.Readiness = m_record.ReadinessDays();
    return statistics;
}

Readiness::TSummary TStudy::Summary(qint64 nowMs)
{
    const QVector<QByteArray> &keys = m_keys();
    if (!m_model)
        m_model.emplace(m_bank);
    const QHash<QByteArray, TQuestionMemory> memories = m_memories ? m_memories(keys) : QHash<QByteArray, TQuestionMemory>();
    // Fitted again when the answers it rests on change (a new day, another copy's answers).
    const QVector<TRecallCheck> checks = m_checks ? m_checks(nowMs / TAnswerRecord::MsPerDay) : QVector<TRecallCheck>();
    // The empty test forces the first fit: with no checks at all, checks equals the initial
    // m_fittedOn and the calibration would otherwise never be fitted.
    if (checks != m_fittedOn || m_fittedOn.isEmpty()) {
        m_calibration = Readiness::FitCalibration(checks);
        m_fittedOn = checks;
    }
    Readiness::TOptions options;
    options.Calibration = m_calibration;
    return Readiness::Summarise(m_bank, *m_model, keys, memories, nowMs, options);
}

QVector<qint32> TStudy::RepetitionQuestions(qint64 nowMs, qint32 maxCount)
{
    const QVector<QByteArray> &keys = m_keys();
    if (!m_memories)
        return {};
    const QHash<QByteArray, TQuestionMemory> memories = m_memories(keys);
    QVector<std::pair<double, qint32>> due;
    // A question the bank holds twice is asked once.
    const QVector<bool> first = FirstCopies(keys);
    for (qint32 q = 0; q < keys.size() && q < m_bank.Questions.size(); ++q) {
        const auto it = memories.constFind(keys[q]);
        if (!first[q] || it == memories.cend() || it->Answers == 0)
            continue;
        // Whole days only, so 36 hours count as 1. A review dated later than now, as after the
        // clock is set back, counts as 0 days.
        const qint64 days = std::max<qint64>(0, nowMs - it->LastReviewMs) / TAnswerRecord::MsPerDay;
        // Recall runs from 0 to 1, so taking 1 off an open mistake sorts it ahead of the merely
        // due: a mistake at 0.9 becomes -0.1 and precedes a due question at 0.3.
        const double recall = Fsrs::Retrievability(double(days), it->Memory.Stability);
        // The open mistakes first, then the questions due; each the most forgotten first.
        if (!it->LastRight)
            due.append({recall - 1.0, q});
        else if (recall < Fsrs::DesiredRetention)
            due.append({recall, q});
    }
    // Stable, so questions with equal recall stay in bank order.
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<qint32> questions;
    for (qsizetype i = 0; i < due.size() && i < maxCount; ++i)
        questions.append(due[i].second);
    return questions;
}

QString TStudy::EraseAnswers()
{
    const QString problem = m_eraseAnswers ? m_eraseAnswers() : QString();
    // Runs even when erasing the answers reported a problem; the caller still gets that problem.
    ForgetMarathon();
    m_record.ForgetTicketResults();
    return problem;
}

void TStudy::TicketFinished(const TTicketAttempt &attempt)
{
    m_record.SaveTicketResult(MarathonBankId(m_keys()), attempt);
}

QVector<TicketResults::TResult> TStudy::TicketResults()
{
    QVector<TTicketAttempt> attempts;
    if (m_historyTests) {
        for (const TResultRecord &test : m_historyTests()) {
            if (const std::optional<TTicketAttempt> a = TicketResults::FromHistory(test))
                attempts.append(*a);
        }
    }
    // An attempt can come from both sources, since TTestRun::EndTest stores the test and also
    // reports it through TicketFinished. Latest reduces them to one result per ticket.
    attempts += m_record.TicketResults(MarathonBankId(m_keys()));
    return TicketResults::Latest(m_bank.Cards.size(), attempts);
}
