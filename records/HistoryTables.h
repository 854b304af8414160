#pragma once
// The history screen's two tables: totals per category and per card over every test in
// memory, the texts of every cell, and the colours the cells are drawn in.

#include "core/ExamStatus.h"
#include "records/HistoryFiles.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

// Answered and Correct are sums over every test: 64 bits, so that the tallies of damaged
// files, each up to 32 bits, add up without overflow.
struct TResultTotal {
    qint32 Id = 0;
    qint64 Answered = 0;
    qint64 Correct = 0;
    qint32 Percent = 0;
};

// The texts of one grid: Cells[row][column], row 0 the header, column 0 the row labels.
struct TGridTexts {
    QVector<QStringList> Cells;
    // What a screen reader says for each cell, in the same shape: the text with what its
    // colour means, and for a test's cell the test's date and time ("14.12.2026 07:35:
    // 100% (1 из 1), сдано").
    QVector<QStringList> Spoken;
    // The tool tip of each row (row 0 the header): a category's name, where it is known.
    QStringList RowToolTips;
    int Columns() const { return Cells.isEmpty() ? 0 : static_cast<int>(Cells.first().size()); }
    int Rows() const { return static_cast<int>(Cells.size()); }
};

class THistoryTables {
public:
    QVector<TResultTotal> CategoryTotals;
    QVector<TResultTotal> CardTotals;
    // The status of each test as the grids show them, newest first: TestStatus[k] is that of
    // the test in column k + 1 (column 0 holds the row labels).
    QVector<qint32> TestStatus;
    // The status of the test in a grid column; 0 for the label column and past the tests.
    qint32 ColumnStatus(int column) const { return TestStatus.value(column - 1, 0); }

    // Rebuilds the totals from the history, sorted by Percent (highest first), then Id.
    void BuildTotals(const QVector<TResultRecord> &history);
    // The texts of the category grid (cards = false) or the card grid, newest test in
    // column 1; also takes TestStatus. categoryNames: the names of the categories by number
    // (number 1 at [0]), for the category rows' tool tips. failRules: which rule of the exam
    // with added questions failed a test, by the bits of its StartedAt.
    TGridTexts FillTexts(const QVector<TResultRecord> &history, bool cards, const QLocale &locale,
                         const QStringList &categoryNames = {}, const QHash<quint64, TFailRule> &failRules = {});

    // "17.08.2010 09:05 (СДАН)" in a Russian locale; a test that a rule of the exam with added
    // questions failed reads "(не сдан)", not "(3 ошибки!)".
    static QString HeaderText(const TResultRecord &record, const QLocale &locale,
                              TFailRule failRule = TFailRule::None);
    // "17.08.2010 09:05": the date and time alone.
    static QString WhenText(const TResultRecord &record, const QLocale &locale);
    static QString StatusSuffix(qint32 status, TFailRule failRule = TFailRule::None);
    // "85% (17 из 20)"
    static QString ResultText(qint32 answered, qint32 correct);
    // SuccessPercent of sums that may exceed 32 bits.
    static qint32 TotalPercent(qint64 answered, qint64 correct);

    // What a colour means, in words: "сдано", "почти сдано", "не сдано".
    static QString MeaningText(TResultMeaning meaning);
    // Fill of a header cell of a test column: green only for a passed test.
    static TResultMeaning HeaderMeaning(qint32 status);
    // Fill of every cell of a row by the row's total.
    static TResultMeaning RowMeaning(qint32 percent);
};
