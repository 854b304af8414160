#include "setup/Selection.h"

#include <limits>

void TSelection::BuildCounterPrefix(qint32 minQuestions)
{
    CounterPrefix = QStringLiteral("Выбрано вопросов (не менее ") + QString::number(minQuestions)
        + QStringLiteral("): ");
}

void TSelection::FillListing(const TExamBank &bank, TTestMode testMode)
{
    SelectAll = false;
    Items.clear();
    SelectedCount = 0;
    const QVector<TQuestionGroup> &groups = testMode == TTestMode::Exam ? bank.Cards : bank.Categories;
    Items.reserve(groups.size());
    for (const TQuestionGroup &g : groups) {
        TItem item;
        item.Questions = static_cast<qint32>(g.QuestionIndexes.size());
        if (testMode != TTestMode::Exam)
            item.Suffix = QStringLiteral(" (") + QString::number(item.Questions) + QStringLiteral(")");
        item.Text = g.Name + item.Suffix;
        Items.append(item);
    }
}

void TSelection::UpdateSelectAll(qint32 questionCount)
{
    bool all = true;
    for (const TItem &item : Items) {
        if (!item.Checked) {
            all = false;
            break;
        }
    }
    SelectAll = all;
    if (all)
        SelectedCount = questionCount;
}

void TSelection::ItemClicked(qint32 i, bool checked, qint32 questionCount)
{
    if (i >= 0 && i < Items.size())
        Items[i].Checked = checked;
    SelectedCount = SumCheckedQuestions();
    UpdateSelectAll(questionCount);
}

void TSelection::SelectAllClicked(bool checked, qint32 questionCount)
{
    SelectAll = checked;
    SelectedCount = checked ? questionCount : 0;
    SetAllItems(checked);
}

void TSelection::SetAllItems(bool checked)
{
    for (TItem &item : Items)
        item.Checked = checked;
}

qint32 TSelection::SumCheckedQuestions() const
{
    qint64 sum = 0;
    for (const TItem &item : Items)
        if (item.Checked)
            sum += item.Questions;
    return sum > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : static_cast<qint32>(sum);
}

QVector<qint32> TSelection::CheckedItems() const
{
    QVector<qint32> out;
    for (qint32 i = 0; i < Items.size(); ++i)
        if (Items[i].Checked)
            out.append(i);
    return out;
}

QString TSelection::CounterText() const
{
    return CounterPrefix + QString::number(SelectedCount);
}
