#pragma once
// The test plan: the learner's choice on the mode selection screen, and the assembly of the
// test's question list from it.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/TestMode.h"
#include "records/StudyRecord.h"

#include <QString>
#include <QVector>
#include <random>

class IBoxes;

struct TExamModeData {
    QString ListCaption;       // heading above the selection list
    QString SelectAllCaption;  // caption of the select-all box
};

class TTestPlan {
public:
    static constexpr qint32 MinQuestions = TBankFolder::TestQuestions;

    TTestPlan();

    TTestMode TestMode = TTestMode::KnowledgeCheck;
    bool CommentErrors = true;  // explain wrong answers
    bool CountTime = false;     // run the 20-minute countdown
    // The exam as it is held today: extra questions for an error (off unless the learner
    // chooses it; only for an exam on a card of exactly 20 questions).
    bool ExtraQuestions = false;
    QVector<qint32> SessionQuestions;  // positions in Questions, in the order of presentation
    // The open mistakes of the bank (positions in Questions), from which the practice mode
    // draws; set by the selection screen.
    QVector<qint32> OpenMistakes;
    static constexpr qint32 MinMistakes = 1;
    // The marathon under way, in the marathon mode: SessionQuestions is its order, and the test
    // goes on from its position.
    std::optional<TMarathonState> Marathon;

    // Sets up a learning mode's practice over questions (positions in Questions, in the order
    // they are asked): no countdown, no extra questions.
    void PlanPractice(TTestMode mode, QVector<qint32> questions);

    // The name and the selection texts of a mode, and of the mode chosen.
    static QString ModeName(TTestMode mode);
    static TExamModeData ModeData(TTestMode mode);
    QString ModeName() const { return ModeName(TestMode); }
    TExamModeData ModeData() const { return ModeData(TestMode); }

    // The defaults of every show of the selection screen: knowledge check (or
    // the practice mode again when a practice run just ended), comments on, time off, no extra
    // questions.
    void Reset();

    // Builds SessionQuestions from the ticked items (positions in Categories or Cards, in
    // list order; in the practice mode, positions in Categories). On failure shows its message and leaves SessionQuestions empty.
    void AssembleQuestions(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes);

    // "Тестирование": checks the selected count, assembles, checks the result. Returns true
    // when the testing screen may open.
    bool PrepareTest(qint32 selectedCount, const TExamBank &bank,
                     const QVector<qint32> &checkedItems, IBoxes &boxes);

    // The generator is seeded once from the clock; tests seed it.
    void Seed(quint64 seed) { m_rng.seed(seed); }
    // A uniform whole number from 0 to n - 1 (n >= 1).
    qint32 Pick(qint32 n);

    // True when the test about to start follows the extra-questions rules.
    bool ExtraRulesApply() const
    {
        return ExtraQuestions && TestMode == TTestMode::Exam && SessionQuestions.size() == MinQuestions;
    }
    static QString ExtraRulesNotApplicableText(qsizetype cardQuestions);

    static QString SelectionTooSmallText();
    static QString AssemblyTooSmallText();

private:
    bool AssembleKnowledgeCheck(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes);
    bool AssembleExam(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes);
    bool AssembleMistakes(const TExamBank &bank, const QVector<qint32> &checkedItems);

    std::mt19937_64 m_rng;
};
