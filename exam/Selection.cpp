/*
 * Keeps the state of a list of ticked groups together with its counter and select-all box. A Fill
 * method rebuilds the items and clears the ticks; clicks then change the items, and SelectedCount
 * and SelectAll are brought into line with them. The total passed as questionCount comes from the
 * caller and, once everything is ticked, replaces the sum over the items. Group ties a row to its
 * category or card, since rows and positions can differ.
 */
#include "exam/Selection.h"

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
        item.Group = static_cast<qint32>(Items.size());
        item.Questions = static_cast<qint32>(g.QuestionIndexes.size());
        // Cards are listed by name alone, so their Suffix stays empty.
        if (testMode != TTestMode::Exam)
            item.Suffix = QStringLiteral(" (") + QString::number(item.Questions) + QStringLiteral(")");
        item.Text = g.Name + item.Suffix;
        item.ToolTip = item.Text;
        Items.append(item);
    }
}

void TSelection::FillMistakes(const TExamBank &bank, const QVector<qint32> &openMistakes)
{
    SelectAll = false;
    Items.clear();
    SelectedCount = 0;
    QVector<qint32> perCategory(bank.Categories.size(), 0);
    for (qint32 q : openMistakes) {
        if (q < 0 || q >= bank.Questions.size())
            continue;
        const qint32 c = bank.Questions[q].CategoryId - 1;
        if (c >= 0 && c < perCategory.size())
            ++perCategory[c];
    }
    for (qint32 c = 0; c < perCategory.size(); ++c) {
        // Categories without open mistakes get no row, so from here on a row's index may differ
        // from its Group. With mistakes only in categories 0 and 3, row 1 has Group 3.
        if (perCategory[c] == 0)
            continue;
        TItem item;
        item.Group = c;
        item.Questions = perCategory[c];
        item.Suffix = QStringLiteral(" (") + QString::number(item.Questions) + QStringLiteral(")");
        item.Text = bank.Categories[c].Name + item.Suffix;
        item.ToolTip = item.Text;
        Items.append(item);
    }
}

void TSelection::SetProgressTips(const QVector<TCategoryProgress> &progress)
{
    for (TItem &item : Items) {
        // The lookup goes by Group and not by row, so it also holds for the shortened list of
        // mistakes.
        if (item.Group < 0 || item.Group >= progress.size())
            continue;
        const TCategoryProgress &p = progress[item.Group];
        // Built from Text rather than from the old tip, so a repeated call replaces the figures
        // instead of adding lines.
        item.ToolTip = item.Text + QStringLiteral("\nОтвечено верно хотя бы раз: %1 из %2\nЕщё ни разу не отвечено: %3\nОткрытых ошибок: %4")
                                       .arg(p.EverRight).arg(p.Questions).arg(p.NeverAnswered).arg(p.OpenMistakes);
    }
}

void TSelection::BuildMistakesCounterPrefix()
{
    CounterPrefix = QStringLiteral("Выбрано ошибок (не менее ") + QString::number(TTestPlan::MinMistakes)
        + QStringLiteral("): ");
}

qint32 TSelection::ListedQuestions() const
{
    return SumQuestions(false);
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
    // When some item is unticked the count is left alone, so the caller must have set it already.
    if (all)
        SelectedCount = questionCount;
}

void TSelection::ItemClicked(qint32 i, bool checked, qint32 questionCount)
{
    if (i >= 0 && i < Items.size())
        Items[i].Checked = checked;
    // The sum comes first, because UpdateSelectAll may replace it with questionCount. An index out
    // of range changes no item, yet both values are still refreshed.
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
    return SumQuestions(true);
}

qint32 TSelection::SumQuestions(bool checkedOnly) const
{
    // Added up in 64 bits so that the sum itself cannot overflow before it is capped.
    qint64 sum = 0;
    for (const TItem &item : Items)
        if (item.Checked || !checkedOnly)
            sum += item.Questions;
    return sum > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : static_cast<qint32>(sum);
}

QVector<qint32> TSelection::CheckedItems() const
{
    QVector<qint32> out;
    // Gives Group values in list order, not row numbers.
    for (const TItem &item : Items)
        if (item.Checked)
            out.append(item.Group);
    return out;
}

QString TSelection::CounterText() const
{
    return CounterPrefix + QString::number(SelectedCount);
}
