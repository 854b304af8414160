#pragma once
// What the selection list of the mode selection screen holds and how its counter and its
// select-all box follow the learner's ticks. The screen mirrors this state in its widgets.

#include "bank/ExamBank.h"
#include "exam/TestPlan.h"
#include "records/AnswerRecord.h"

#include <QString>
#include <QVector>

class TSelection {
public:
    struct TItem {
        QString Text;
        QString Suffix;       // the end of Text that must stay in sight: " (N)" for a category
        qint32 Questions = 0; // the number of questions of the category or card
        bool Checked = false;
        qint32 Group = -1;    // its position in Categories (or Cards)
        QString ToolTip;      // what the list shows when the mouse rests on the item
    };

    QVector<TItem> Items;
    bool SelectAll = false;
    qint32 SelectedCount = 0;
    QString CounterPrefix;

    // "Выбрано вопросов (не менее 20): "
    void BuildCounterPrefix(qint32 minQuestions);
    // Refills the list for the mode: categories with their counts, or cards by name; nothing
    // ticked, the select-all box off, the count 0. The caller applies the select-all rule
    // (UpdateSelectAll) next, which turns the box on for an empty list.
    void FillListing(const TExamBank &bank, TTestMode testMode);
    // The practice mode's list: the categories that hold open mistakes (openMistakes:
    // positions in Questions), each with the number of its open mistakes.
    void FillMistakes(const TExamBank &bank, const QVector<qint32> &openMistakes);
    // The progress of each category as the knowledge check's tool tips (progress: per category,
    // in list order).
    void SetProgressTips(const QVector<TCategoryProgress> &progress);
    // The practice mode's counter prefix: "Выбрано ошибок (не менее 1): ".
    void BuildMistakesCounterPrefix();
    // The number of open mistakes in the list (what select-all ticks).
    qint32 ListedQuestions() const;
    // The select-all box follows the items; when every item is ticked (an empty list counts)
    // the count becomes the number of questions in the bank.
    void UpdateSelectAll(qint32 questionCount);
    // The learner ticked or unticked item i.
    void ItemClicked(qint32 i, bool checked, qint32 questionCount);
    // The learner released the mouse over the select-all box, whose new state is checked.
    void SelectAllClicked(bool checked, qint32 questionCount);
    void SetAllItems(bool checked);
    qint32 SumCheckedQuestions() const;
    // Positions in Categories (or Cards) of the ticked items.
    QVector<qint32> CheckedItems() const;
    QString CounterText() const;

private:
    // The questions of the items (of the ticked ones only), at most 2^31 - 1.
    qint32 SumQuestions(bool checkedOnly) const;
};
