#pragma once
// How the testing screen fits a question's texts into their places, kept in one place for the
// screen and for the bank check: the question box, the answer bars, the font sizes stepped
// through and the way a size is chosen. Measuring is the caller's (a font's metrics need Qt
// Gui): the screen measures with its widgets' fonts, the check with the same fonts.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace TextFit {
// The question text (bold): a box beside the picture, or across the whole width when the
// question has no picture, three lines of the largest size high. Its font steps down to the
// smallest size; a text that is too long even then scrolls in its box.
inline constexpr int QuestionLeft = 48;
inline constexpr int QuestionTop = 299;
inline constexpr int QuestionWidth = 469;
inline constexpr int QuestionWideWidth = 935;
inline constexpr int QuestionHeight = 61;
inline constexpr int QuestionLargestPx = 15;
inline constexpr int QuestionSmallestPx = 11;

// The answers (regular weight): a bar each, one under the other from AnswersTop with BarGap
// between them, the last one ending by AnswersBottom, above the row of buttons. A line of an
// answer is at most AnswerTextWidth wide, so that it ends where the bar's rounded end begins;
// a longer answer wraps and its bar grows. When the bars do not fit, every answer of the
// question steps down to a smaller size together; when even the smallest does not do, the
// answers scroll.
inline constexpr int AnswersTop = 408;
inline constexpr int AnswersBottom = 610;
inline constexpr int BarGap = 6;
inline constexpr int BarHeight = 30; // a bar of one line: the bar picture's height
inline constexpr int BarPadding = 5; // above and below the lines of a taller bar
inline constexpr int AnswerTextWidth = 853;
inline constexpr int AnswerLargestPx = 12;
inline constexpr int AnswerSmallestPx = 10;

// The size of a text laid out in lines of at most width pixels, in the screens' font at a
// pixel size, bold or not: as wide as its widest line (wider than width only when a single
// word is), as high as its lines.
using TMeasure = std::function<QSize(const QString &text, int pixelSize, bool bold, int width)>;

struct TQuestionFit {
    int PixelSize = QuestionLargestPx;
    int Width = QuestionWidth; // the box's width: with or without a picture
    bool Fits = true;          // false: too long even at the smallest size, so it scrolls
};
// The largest size at which the question text fits its box.
TQuestionFit FitQuestion(const QString &text, bool picture, const TMeasure &measure);

struct TAnswersFit {
    int PixelSize = AnswerLargestPx;
    QVector<int> BarHeights; // one per answer
    bool Fits = true;        // false: the bars are too high together even at the smallest size
};
// The largest size at which the bars of all the answers fit between AnswersTop and
// AnswersBottom.
TAnswersFit FitAnswers(const QStringList &answers, const TMeasure &measure);

// A bar's height for the height of its lines: the bar picture's for one line, taller for more.
int BarHeightFor(int textHeight);
// The height the bars take together, gaps included.
int BarsHeight(const QVector<int> &barHeights);
} // namespace TextFit
