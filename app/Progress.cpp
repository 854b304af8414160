#include "app/Progress.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/Console.h"
#include "core/Errors.h"
#include "exam/Readiness.h"
#include "records/AnswerLog.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstdio>

namespace {
void Print(FILE *stream, const QString &text)
{
    Console::Print(stream, text);
}

QString Percent(double chance)
{
    return chance < 0 ? QStringLiteral("нет билетов") : QStringLiteral("%1 %").arg(qRound(chance * 100));
}

QJsonValue Chance(double chance)
{
    return chance < 0 ? QJsonValue() : QJsonValue(qRound(chance * 1000) / 1000.0);
}

QString Text(const Readiness::TSummary &s)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString text = Readiness::HeadlineText(s) + QLatin1Char('\n');
    text += QStringLiteral("  %1\n").arg(Readiness::EvidenceText(s));
    text += QStringLiteral("  с дополнительными вопросами за ошибки (экзамен сегодня): %1\n").arg(Percent(s.PassAddedQuestions));
    text += QStringLiteral("  по правилу трёх ошибок: %1\n").arg(Percent(s.PassThreeErrors));
    if (!s.Reliable())
        text += QStringLiteral("  пока это оценка по немногим ответам: она опирается в основном на то, как отвечают новички\n");
    text += QStringLiteral("Отвечено вопросов: %1 из %2; к повторению сегодня: %3; открытых ошибок: %4\n")
                .arg(s.Answered).arg(s.Questions).arg(s.Due).arg(s.OpenMistakes);
    if (!s.Weakest.isEmpty()) {
        text += QStringLiteral("Слабые темы (ожидаемых ошибок за экзамен):\n");
        for (const Readiness::TWeakCategory &c : s.Weakest)
            text += QStringLiteral("  %1 — %2\n").arg(c.Name, russian.toString(c.ExpectedErrors, 'f', 2));
    }
    if (!s.NextStep.isEmpty())
        text += s.NextStep + QLatin1Char('\n');
    return text;
}

QByteArray Json(const Readiness::TSummary &s)
{
    QJsonArray weakest;
    for (const Readiness::TWeakCategory &c : s.Weakest) {
        weakest.append(QJsonObject{{QStringLiteral("category"), c.Name},
                                   {QStringLiteral("expected_errors"), qRound(c.ExpectedErrors * 100) / 100.0},
                                   {QStringLiteral("to_repeat"), c.ToRepeat}});
    }
    const QJsonObject root{
        {QStringLiteral("record"), true},
        {QStringLiteral("pass"), QJsonObject{{QStringLiteral("three_errors"), Chance(s.PassThreeErrors)},
                                             {QStringLiteral("added_questions"), Chance(s.PassAddedQuestions)}}},
        {QStringLiteral("headline"), QStringLiteral("added_questions")},
        {QStringLiteral("reliable"), s.Reliable()},
        {QStringLiteral("to_answer"), s.ToAnswer},
        {QStringLiteral("answers"), s.Answers},
        {QStringLiteral("questions"), s.Questions},
        {QStringLiteral("answered"), s.Answered},
        {QStringLiteral("due"), s.Due},
        {QStringLiteral("open_mistakes"), s.OpenMistakes},
        {QStringLiteral("weakest"), weakest},
        {QStringLiteral("next_step"), s.NextStep},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
} // namespace

TProgressReport ProgressReport(const TBankFolder &folder, const QString &dataDir, bool json, qint64 nowMs)
{
    TExamBank bank;
    try {
        bank.LoadExamData(folder.BankFile());
    } catch (const TMavoError &e) {
        return {1, {}, QStringLiteral("mavoexam: банк вопросов не прочитан: %1\n").arg(e.message())};
    }
    TAnswerLog log(bank, folder, dataDir);
    if (!QFileInfo::exists(log.Store().FilePath())) {
        if (json)
            return {0, QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("record"), false}}).toJson()), {}};
        return {0, QStringLiteral("Записанных ответов пока нет: решите хотя бы один тест.\n"), {}};
    }
    const QVector<QByteArray> &keys = log.Keys();
    const QHash<QByteArray, TQuestionMemory> memories = log.Store().Memories(keys);
    const QVector<TRecallCheck> checks = log.Store().RecallChecks(nowMs / TAnswerRecord::MsPerDay);
    if (const QString problem = log.TakeProblem(); !problem.isEmpty())
        return {1, {}, QStringLiteral("mavoexam: %1\n").arg(problem)};
    const Readiness::TSummary summary = Readiness::Summarise(bank, keys, memories, nowMs, Readiness::LearnerOptions(checks));
    return {0, json ? QString::fromUtf8(Json(summary)) : Text(summary), {}};
}

int PrintProgress(const TBankFolder &folder, const QString &dataDir, bool json, qint64 nowMs)
{
    const TProgressReport report = ProgressReport(folder, dataDir, json, nowMs);
    if (!report.Out.isEmpty())
        Print(stdout, report.Out);
    if (!report.Err.isEmpty())
        Print(stderr, report.Err);
    return report.Status;
}
