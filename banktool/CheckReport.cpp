// The report of a bank check: a line per finding with its place, and the summing-up line.
#include "banktool/BankCheck.h"

QString FindingLine(const TFinding &f, TLanguage language)
{
    QString place = f.File;
    if (f.Line > 0)
        place += QStringLiteral(":%1:%2").arg(f.Line).arg(f.Column);
    const QString severity = f.Severity == TSeverity::Error ? Tr(language, QStringLiteral("ошибка"), QStringLiteral("error"))
                                                            : Tr(language, QStringLiteral("предупреждение"), QStringLiteral("warning"));
    return QStringLiteral("%1: %2: %3").arg(place, severity, f.Message);
}

QStringList CheckReportLines(const TCheckResult &r, TLanguage language)
{
    QStringList lines;
    if (!r.FolderReadable) {
        lines << r.FolderProblem;
        return lines;
    }
    for (const TFinding &f : r.Findings)
        lines << FindingLine(f, language);
    const bool ru = language == TLanguage::Russian;
    const QString questions = r.Questions == r.QuestionEntries ? QString::number(r.Questions)
                                                               : (ru ? QStringLiteral("%1 из %2") : QStringLiteral("%1 of %2"))
                                                                     .arg(r.Questions)
                                                                     .arg(r.QuestionEntries);
    QString summary = (ru ? QStringLiteral("Вопросов: %1, категорий: %2, билетов: %3, рисунков: %4. Проблем: %5 (ошибок: %6, предупреждений: %7).")
                          : QStringLiteral("Questions: %1, categories: %2, cards: %3, pictures: %4. Problems: %5 (errors: %6, warnings: %7)."))
                          .arg(questions)
                          .arg(r.Categories)
                          .arg(r.Cards)
                          .arg(r.Pictures)
                          .arg(r.Findings.size())
                          .arg(r.Count(TSeverity::Error))
                          .arg(r.Count(TSeverity::Warning));
    if (!r.Loaded)
        summary += ru ? QStringLiteral(" Тренажёр этот банк не загрузит.") : QStringLiteral(" The trainer will not load this bank.");
    else if (r.ExitStatus() == 0)
        summary += ru ? QStringLiteral(" Тренажёр загрузит банк целиком.") : QStringLiteral(" The trainer loads the whole bank.");
    lines << summary;
    return lines;
}
