/*
 * Judges wrong answers under the added-questions rule, counting errors per block from Start
 * onwards. Start must run before each test, or the previous test's counts and verdict would carry
 * over.
 */
#include "exam/ExamRules.h"

void TExamRules::Start(bool addedQuestions)
{
    m_addedQuestions = addedQuestions;
    m_blockErrors.fill(0);
    m_failText.clear();
    m_failRule = TFailRule::None;
}

TExamRules::TWrongAnswer TExamRules::WrongAnswer(qint32 questionNo, qint32 wrongAnswers)
{
    if (questionNo > TBankFolder::TestQuestions) {
        m_failText = QStringLiteral("Экзамен не сдан! Ошибка в дополнительном вопросе!");
        m_failRule = TFailRule::ErrorInAddedQuestion;
        return {true, -1};
    }
    // Questions 1 to 5 give block 0, and question 20 gives (20 - 1) / 5 = 3, the last index.
    const qint32 block = (questionNo - 1) / BlockSize;
    if (++m_blockErrors[size_t(block)] >= 2) {
        m_failText = QStringLiteral("Экзамен не сдан! Две ошибки в одном блоке!");
        m_failRule = TFailRule::TwoErrorsInBlock;
        return {true, -1};
    }
    if (TooManyErrors(wrongAnswers))
        return {}; // a third error, in a third block: the usual verdict
    return {false, block};
}
