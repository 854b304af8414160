#pragma once
// The review of a finished test: its questions listed with the mistakes first, and the one
// opened shown as on the testing screen (picture, question, options) with the learner's answer
// and the right one marked, and the explanation below. Escape closes.

#include "exam/TestRun.h"

#include <QDialog>
#include <QPixmap>
#include <QVector>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TBankFolder;
class TExamBank;

class TReviewWindow : public QDialog {
    Q_OBJECT
public:
    // title: the test's name («Проверка знаний»). An item whose question is not in the bank is
    // left out. The bank and the folder must outlive the window.
    TReviewWindow(const TExamBank &bank, const TBankFolder &folder, const QString &title,
                  const QVector<TReviewItem> &items, QWidget *parent);

    // The room of the picture: a larger one is scaled down into it in its proportions, drawn
    // at the screen's pixel ratio; a smaller one is shown at its own size.
    static constexpr int PictureWidth = 400;
    static constexpr int PictureHeight = 300;
    static QPixmap Fitted(const QPixmap &picture, qreal devicePixelRatio);

    // The items' order in the list: the positions in items of the wrong answers, then of the
    // right ones, each in the test's order, without those whose question is not in the bank.
    static QVector<qsizetype> ListOrder(const QVector<TReviewItem> &items, qsizetype questions);

private:
    // Shows the item at that position of m_items on the right.
    void Open(qsizetype position);
    void ShowOptions(const TReviewItem &item);

    const TExamBank &m_bank;
    const TBankFolder &m_folder;
    QVector<TReviewItem> m_items;
    QListWidget *m_list;
    QScrollArea *m_area;
    QLabel *m_info;
    QLabel *m_picture;
    QLabel *m_question;
    QWidget *m_options;
    QVBoxLayout *m_optionRows;
    QLabel *m_commentTitle;
    QLabel *m_comment;
    QPushButton *m_close;
};
