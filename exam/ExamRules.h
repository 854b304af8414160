#pragma once
// The rules a test is judged by: three errors fail it, the countdown gives 20 minutes, and in
// the exam as it is held today (chosen by the learner, on a card of 20 questions) the card is
// four blocks of five, an error in a block adds five questions and five minutes, and two errors
// in one block or an error in an added question fail at once. The running test owns one and
// asks it after each wrong answer; it knows no bank, screen or box.

#include "bank/BankFolder.h"
#include "core/ExamStatus.h"

#include <QString>
#include <array>

class TExamRules {
public:
    // A test fails at the error after this many.
    static constexpr qint32 MaxWrongAnswers = 2;
    // The countdown, when the learner chose to count the time.
    static constexpr qint32 TestSeconds = 1200;
    // The exam with added questions: blocks of the card, and what an error in a block adds.
    static constexpr qint32 BlockSize = 5;
    static constexpr qint32 Blocks = TBankFolder::TestQuestions / BlockSize;
    static constexpr qint32 AddedQuestions = 5;
    static constexpr qint32 AddedSeconds = 300;

    // What a wrong answer leads to under the added-questions rule.
    struct TWrongAnswer {
        bool Fails = false;   // the test fails at once, with FailText()
        qint32 AddBlock = -1; // else the block (0 to 3) whose questions are added; -1 for none
    };

    // A new test; addedQuestions: the added-questions rule applies to it.
    void Start(bool addedQuestions);
    bool AddedQuestionsRule() const { return m_addedQuestions; }

    // Whether so many wrong answers fail a test under the usual rule.
    static bool TooManyErrors(qint32 wrongAnswers) { return wrongAnswers > MaxWrongAnswers; }

    // Under the added-questions rule: a wrong answer to question questionNo (1-based; past 20
    // an added question), the wrongAnswers-th of the test.
    TWrongAnswer WrongAnswer(qint32 questionNo, qint32 wrongAnswers);
    // The verdict of a failing added-questions rule; empty when none failed.
    const QString &FailText() const { return m_failText; }
    // Which rule failed the test; None when none did.
    TFailRule FailRule() const { return m_failRule; }
    // Errors so far in each block.
    const std::array<qint32, Blocks> &BlockErrors() const { return m_blockErrors; }

private:
    bool m_addedQuestions = false;
    std::array<qint32, Blocks> m_blockErrors{};
    QString m_failText;
    TFailRule m_failRule = TFailRule::None;
};
