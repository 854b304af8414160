#pragma once
// What a test's result means: the status codes of a test (stored in the history as they are)
// and the meaning that the history screen shows by colour.

#include <QtGlobal>

// The status of the running test, and the final status kept in its history record.
enum TExamStatus : qint32 {
    esInProgress = 0,
    esPassed = 1,
    esThreeErrors = 2,
    esTimeOut = 3,
    esAborted = 4,
    esContinuedAfterErrors = 5,
    esContinuedAfterTimeout = 6,
};

// Which rule of the exam with added questions failed a test (its status is esThreeErrors, as
// for three errors): none, two errors in one block, an error in an added question. Kept in the
// record of answers by the test's start, since the history files have no place for it.
enum class TFailRule : qint32 { None = 0, TwoErrorsInBlock = 1, ErrorInAddedQuestion = 2 };

// How a cell of the history tables reads; the skin gives each its colour.
enum class TResultMeaning {
    Passed,  // a passed test, a rate of 95 % and more
    Warning, // a rate of 80 to 94 %
    Failed,  // any other test, a rate below 80 %
    Current, // the cell with the keyboard focus
};
