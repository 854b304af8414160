#include "bank/TextFit.h"

#include <algorithm>

namespace TextFit {

TQuestionFit FitQuestion(const QString &text, bool picture, const TMeasure &measure)
{
    TQuestionFit fit;
    fit.Width = picture ? QuestionWidth : QuestionWideWidth;
    for (int px = QuestionLargestPx; px >= QuestionSmallestPx; --px) {
        fit.PixelSize = px;
        const QSize need = measure(text, px, true, fit.Width);
        if (need.width() <= fit.Width && need.height() <= QuestionHeight)
            return fit;
    }
    fit.Fits = false;
    return fit;
}

int BarHeightFor(int textHeight)
{
    return std::max(BarHeight, textHeight + 2 * BarPadding);
}

int BarsHeight(const QVector<int> &barHeights)
{
    int total = 0;
    for (int h : barHeights)
        total += h;
    return barHeights.isEmpty() ? 0 : total + BarGap * int(barHeights.size() - 1);
}

TAnswersFit FitAnswers(const QStringList &answers, const TMeasure &measure)
{
    TAnswersFit fit;
    for (int px = AnswerLargestPx; px >= AnswerSmallestPx; --px) {
        fit.PixelSize = px;
        fit.BarHeights.clear();
        bool narrow = true;
        for (const QString &answer : answers) {
            const QSize need = measure(answer, px, false, AnswerTextWidth);
            narrow = narrow && need.width() <= AnswerTextWidth;
            fit.BarHeights.append(BarHeightFor(need.height()));
        }
        if (narrow && BarsHeight(fit.BarHeights) <= AnswersBottom - AnswersTop)
            return fit;
    }
    fit.Fits = false;
    return fit;
}

} // namespace TextFit
