#pragma once
// The history screen: the stored tests as two coloured tables, per category and per card,
// the legend, and the ways on.

#include "ui/Widgets.h"
#include "records/AnswerLog.h"
#include "records/HistoryTables.h"
#include "ui/StringGrid.h"
#include "records/HistoryStore.h"

class TExamBank;
class TBankFolder;
class TStudy;
class TTestRun;

class THistoryForm : public TScreen {
    Q_OBJECT
public:
    THistoryForm(THistoryStore &history, TAnswerLog &answers, const TExamBank &bank, IBoxes &boxes, QWidget *mainWindow);

    THistoryTables Tables;

    // The learning modes' parts: the review of the last test of this run (its button in free
    // space, enabled once there is one), and the study that clearing the history resets.
    void SetStudy(TStudy *study, const TTestRun *run, const TBankFolder *folder);
    void reviewBtnClick();
    void statsBtnClick();

    void BuildTables();
    void FillTables();
    void ShowNoData(bool NoCategories, bool NoCards);
    void BackToModeSelection();

    void resetHistoryBtnClick();
    void toExamBtnClick();
    void exitBtnClick();
    void CatDrawCell(QPainter &p, int col, int row, const QRect &rect, const TGridCellState &state);
    void CardDrawCell(QPainter &p, int col, int row, const QRect &rect, const TGridCellState &state);

signals:
    // The tables are built for a show of the screen, before it is on view: the moment the
    // history is saved.
    void shown();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    // The controls, named as the layout names them; tests find them by object name.
    QLabel *bgImage;
    QLabel *historyTitleText;
    QLabel *catTitle;
    QLabel *iconCat;
    QLabel *cardTitle;
    QLabel *iconCard;
    QLabel *legendRedImg;
    QLabel *legendYellowImg;
    QLabel *legendGreenImg;
    QLabel *legendText;
    QLabel *legendRedText;
    QLabel *legendYellowText;
    QLabel *legendGreenText;
    QLabel *noDataText;
    TStringGrid *resultsGridCat;
    TStringGrid *resultsGridCard;
    QPushButton *exitBtn;
    QPushButton *toExamBtn;
    QPushButton *resetHistoryBtn;
    QPushButton *reviewBtn = nullptr;
    QPushButton *statsBtn = nullptr;
    TStudy *m_study = nullptr;
    const TTestRun *m_run = nullptr;
    const TBankFolder *m_folder = nullptr;

    THistoryStore &m_history;
    TAnswerLog &m_answers;
    const TExamBank &m_bank;
    void DrawCell(TStringGrid *grid, const QVector<TResultTotal> &totals, QPainter &p, int col, int row,
                  const QRect &rect, const TGridCellState &state);
};
