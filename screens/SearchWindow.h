#pragma once
// The search of the bank's questions: words of a question or of its answers, or a place
// («12 5», «Билет 12»), found as the learner types. A found question can be practised on its own
// or marked as a favourite (Ctrl+D). Enter or a double click practises, Escape closes.

#include "exam/QuestionSearch.h"

#include <QDialog>

class IBoxes;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TExamBank;
class TStudy;

class TSearchWindow : public QDialog {
    Q_OBJECT
public:
    // The bank, the study and the boxes must outlive the window.
    TSearchWindow(const TExamBank &bank, TStudy &study, IBoxes &boxes, QWidget *parent);

    // The most results listed; the count still tells how many were found.
    static constexpr qsizetype MaxListed = 200;

    // «Найдено: 612, показаны первые 200»; found 0: «Ничего не найдено»; an empty query: a hint.
    static QString CountText(const QString &query, qsizetype found);

signals:
    // The learner asked to practise the question (its position in the bank's Questions).
    void practiseRequested(qint32 question);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Search(const QString &query);
    // The question of the selected result, -1 when none is selected.
    qint32 Selected() const;
    void SelectionChanged();
    void Practise();
    void ToggleFavourite();
    // Shows whether the item's question is a favourite: its star and its accessible text.
    void MarkFavourite(QListWidgetItem *item, bool favourite) const;

    const TExamBank &m_bank;
    TStudy &m_study;
    IBoxes &m_boxes;
    TQuestionSearch m_search;
    QLineEdit *m_edit;
    QLabel *m_count;
    QListWidget *m_results;
    QPushButton *m_practise;
    QPushButton *m_favourite;
    QPushButton *m_close;
};
