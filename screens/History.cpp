#include "screens/History.h"

#include "exam/Study.h"
#include "exam/TestRun.h"
#include "screens/ReviewWindow.h"
#include "screens/StatsWindow.h"

#include <QDateTime>

#include "bank/ExamBank.h"
#include "core/Boxes.h"
#include "ui/Skin.h"

#include <QPainter>

THistoryForm::THistoryForm(THistoryStore &history, TAnswerLog &answers, const TExamBank &bank, IBoxes &boxes,
                           QWidget *mainWindow)
    : TScreen(boxes, QStringLiteral("HistoryForm"), QSize(1000, 700), mainWindow), m_history(history),
      m_answers(answers), m_bank(bank)
{
    setObjectName(QStringLiteral("HistoryForm"));
    const QColor brown = Skin::TextBrown;
    bgImage = Controls::Background(this, QRect(0, 0, 1000, 700), QStringLiteral(":/pictures/history_bg.jpg"));
    historyTitleText = Controls::Label(this, "historyTitleText", QRect(368, 112, 265, 29),
                                       QStringLiteral("История Ваших тестов"), Skin::Font(19, true), brown);
    historyTitleText->setAlignment(Qt::AlignCenter);
    catTitle = Controls::Label(this, "catTitle", QRect(56, 162, 167, 24), QStringLiteral("Категории вопросов:"),
                               Skin::Font(15, true), brown);
    iconCat = Controls::Picture(this, "iconCat", QRect(18, 158, 33, 32), QStringLiteral(":/pictures/icon_cat.png"));
    cardTitle = Controls::Label(this, "cardTitle", QRect(568, 162, 71, 24), QStringLiteral("Билеты:"), Skin::Font(15, true), brown);
    iconCard = Controls::Picture(this, "iconCard", QRect(530, 158, 33, 32), QStringLiteral(":/pictures/icon_card.png"));
    legendRedImg = Controls::Picture(this, "legendRedImg", QRect(294, 527, 20, 20), QStringLiteral(":/pictures/legend_red.png"));
    legendYellowImg = Controls::Picture(this, "legendYellowImg", QRect(294, 550, 20, 20), QStringLiteral(":/pictures/legend_yellow.png"));
    legendGreenImg = Controls::Picture(this, "legendGreenImg", QRect(294, 573, 20, 20), QStringLiteral(":/pictures/legend_green.png"));
    legendText = Controls::Label(this, "legendText", QRect(203, 525, 77, 24), QStringLiteral("Легенда:"), Skin::Font(15, true), brown);
    legendRedText = Controls::Label(this, "legendRedText", QRect(320, 529, 672, 19),
                                    QStringLiteral("- красный цвет: несданный экзамен, либо категории вопросов или билеты, Ваша результативность по которым равна менее 80%"),
                                    Skin::Font(11), brown);
    legendYellowText = Controls::Label(this, "legendYellowText", QRect(320, 552, 588, 19),
                                       QStringLiteral("- желтый цвет: категории вопросов или билеты, Ваша результативность по которым составляет от 80% до 95%"),
                                       Skin::Font(11), brown);
    legendGreenText = Controls::Label(this, "legendGreenText", QRect(320, 574, 625, 19),
                                      QStringLiteral("- зеленый цвет: сданный экзамен, либо категории вопросов или билеты, Ваша результативность по которым выше 95%"),
                                      Skin::Font(11), brown);
    // The legend keeps to the window's width whatever the font.
    for (QLabel *legend : {legendRedText, legendYellowText, legendGreenText})
        Controls::FitToWidth(legend, 1000 - 8 - legend->x(), 9);
    noDataText = Controls::Label(this, "noDataText", QRect(216, 275, 591, 42),
                                 QStringLiteral("История Ваших тестирований не содержит ни одной записи.\n"
                                          "Пройдите хотя бы один тест, чтобы получить информацию о результатах."),
                           Skin::Font(15, true), brown);
    noDataText->setAlignment(Qt::AlignCenter);
    // On a plate of its own, so that the two lines read as one notice over both panels.
    noDataText->setGeometry(140, 266, 720, 60);
    noDataText->setStyleSheet(Skin::NoticeStyle());
    noDataText->hide();

    resultsGridCat = new TStringGrid(this);
    resultsGridCat->setObjectName(QStringLiteral("resultsGridCat"));
    resultsGridCat->setGeometry(8, 196, 473, 325);
    resultsGridCat->setFont(Skin::Font(12, true));
    resultsGridCat->SetColWidth(210);
    resultsGridCat->setAccessibleName(QStringLiteral("Результаты по категориям вопросов"));
    resultsGridCat->DrawCell = [this](QPainter &p, int c, int r, const QRect &rect, const TGridCellState &s) {
        CatDrawCell(p, c, r, rect, s);
    };
    resultsGridCat->hide();
    resultsGridCard = new TStringGrid(this);
    resultsGridCard->setObjectName(QStringLiteral("resultsGridCard"));
    resultsGridCard->setGeometry(520, 196, 472, 325);
    resultsGridCard->setFont(Skin::Font(12, true));
    resultsGridCard->SetColWidth(200);
    resultsGridCard->setAccessibleName(QStringLiteral("Результаты по билетам"));
    resultsGridCard->DrawCell = [this](QPainter &p, int c, int r, const QRect &rect, const TGridCellState &s) {
        CardDrawCell(p, c, r, rect, s);
    };
    resultsGridCard->hide();

    exitBtn = Controls::PictureButton(this, "exitBtn", QRect(892, 615, 92, 33), QStringLiteral("Выход"),
                                      QStringLiteral(":/pictures/btn_exit.png"), 20);
    toExamBtn = Controls::PictureButton(this, "toExamBtn", QRect(520, 615, 185, 33), QStringLiteral("Новое тестирование"),
                                        QStringLiteral(":/pictures/btn_newtest.png"), 24);
    resetHistoryBtn = Controls::PictureButton(this, "resetHistoryBtn", QRect(720, 615, 166, 33),
                                              QStringLiteral("Очистить историю"), QStringLiteral(":/pictures/btn_reset.png"), 22);
    SetDefaultButton(toExamBtn);
    setTabOrder(resultsGridCat, resultsGridCard);
    setTabOrder(resultsGridCard, exitBtn);
    setTabOrder(exitBtn, toExamBtn);
    setTabOrder(toExamBtn, resetHistoryBtn);

    Controls::OnSignal(exitBtn, &QPushButton::clicked, this, boxes, [this] { exitBtnClick(); });
    Controls::OnSignal(toExamBtn, &QPushButton::clicked, this, boxes, [this] { toExamBtnClick(); });
    Controls::OnSignal(resetHistoryBtn, &QPushButton::clicked, this, boxes, [this] { resetHistoryBtnClick(); });
}

void THistoryForm::SetStudy(TStudy *study, const TTestRun *run, const TBankFolder *folder)
{
    m_study = study;
    m_run = run;
    m_folder = folder;
    if (!reviewBtn) {
        reviewBtn = Controls::PictureButton(this, "reviewBtn", QRect(330, 615, 170, 33), QStringLiteral("Разбор теста"),
                                            QStringLiteral(":/pictures/icon_reply.png"), 22);
        reviewBtn->setAccessibleName(QStringLiteral("Разбор теста"));
        reviewBtn->setToolTip(QStringLiteral("Вопросы последнего теста с Вашими и правильными ответами"));
        setTabOrder(resetHistoryBtn, reviewBtn);
        Controls::OnSignal(reviewBtn, &QPushButton::clicked, this, m_boxes, [this] { reviewBtnClick(); });
        // In the free space left of the car.
        statsBtn = Controls::PictureButton(this, "statsBtn", QRect(20, 615, 160, 33), QStringLiteral("Статистика"),
                                           QStringLiteral(":/pictures/icon_card.png"), 22);
        statsBtn->setAccessibleName(QStringLiteral("Статистика"));
        statsBtn->setToolTip(QStringLiteral("Ответы по дням, вероятность сдать экзамен, темы"));
        setTabOrder(reviewBtn, statsBtn);
        Controls::OnSignal(statsBtn, &QPushButton::clicked, this, m_boxes, [this] { statsBtnClick(); });
    }
    reviewBtn->setEnabled(m_run && !m_run->Review.isEmpty());
}

void THistoryForm::reviewBtnClick()
{
    if (!m_run || !m_folder || m_run->Review.isEmpty())
        return;
    TReviewWindow window(m_run->Bank(), *m_folder, m_run->ReviewTitle, m_run->Review, this);
    window.exec();
}

void THistoryForm::statsBtnClick()
{
    if (!m_study)
        return;
    TStatsWindow window(m_study->Statistics(QDateTime::currentDateTime()), this);
    window.exec();
}

void THistoryForm::FormShow()
{
    if (reviewBtn)
        reviewBtn->setEnabled(m_run && !m_run->Review.isEmpty());
    resetHistoryBtn->setEnabled(m_history.HistoryExists());
    BuildTables();
    emit shown();
}

bool THistoryForm::FormCloseQuery()
{
    return m_boxes.ConfirmExit();
}

void THistoryForm::BuildTables()
{
    Tables.CategoryTotals.clear();
    Tables.CardTotals.clear();
    if (m_history.Tests().isEmpty()) {
        ShowNoData(true, true);
        return;
    }
    noDataText->hide();
    Tables.BuildTotals(m_history.Tests());
    FillTables();
}

void THistoryForm::FillTables()
{
    // The user's date format; a machine without any locale setting gets the Russian one, the
    // language of the whole program, rather than the bare C format.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    const QVector<TResultRecord> &history = m_history.Tests();
    QStringList categoryNames;
    for (const TCategory &category : m_bank.Categories)
        categoryNames << category.Name;
    const QHash<quint64, TFailRule> failRules = m_answers.FailRules();
    const TGridTexts catTexts = Tables.FillTexts(history, false, locale, categoryNames, failRules);
    resultsGridCat->SetCells(catTexts.Cells, catTexts.Spoken);
    resultsGridCat->SetRowToolTips(catTexts.RowToolTips);
    const TGridTexts cardTexts = Tables.FillTexts(history, true, locale, {}, failRules);
    resultsGridCard->SetCells(cardTexts.Cells, cardTexts.Spoken);
    // A grid that is shown takes the no-data text away, even when the other grid's no-data
    // look, set just before while this grid was still hidden, had put it up.
    if (Tables.CategoryTotals.isEmpty()) {
        ShowNoData(true, false);
    } else {
        resultsGridCat->show();
        catTitle->setText(QStringLiteral("Категории вопросов:"));
        catTitle->adjustSize();
        noDataText->hide();
    }
    if (Tables.CardTotals.isEmpty()) {
        ShowNoData(false, true);
    } else {
        resultsGridCard->show();
        cardTitle->setText(QStringLiteral("Билеты:"));
        cardTitle->adjustSize();
        noDataText->hide();
    }
}

void THistoryForm::ShowNoData(bool NoCategories, bool NoCards)
{
    if (NoCategories) {
        resultsGridCat->hide();
        catTitle->setText(QStringLiteral("Категории вопросов: (нет данных)"));
        catTitle->adjustSize();
    }
    if (NoCards) {
        resultsGridCard->hide();
        cardTitle->setText(QStringLiteral("Билеты: (нет данных)"));
        cardTitle->adjustSize();
    }
    if ((NoCategories && NoCards) || (resultsGridCat->isHidden() && resultsGridCard->isHidden()))
        noDataText->show();
}

void THistoryForm::resetHistoryBtnClick()
{
    if (m_boxes.AskYesNo(QStringLiteral("Очистить историю тестирований?")) != mrYes)
        return;
    // The stored tests alone: the record of answers has its own button in the learning modes.
    m_history.DeleteHistoryFiles();
    m_history.LoadHistory();
    BuildTables();
}

void THistoryForm::BackToModeSelection()
{
    m_history.LoadHistory();
    emit moveRequested(TScreenId::SelectMode);
}

void THistoryForm::toExamBtnClick()
{
    BackToModeSelection();
}

void THistoryForm::exitBtnClick()
{
    ExitOnConfirm();
}

void THistoryForm::DrawCell(TStringGrid *grid, const QVector<TResultTotal> &totals, QPainter &p, int col, int row,
                            const QRect &rect, const TGridCellState &state)
{
    QColor fill;
    QPoint at;
    // Every text of the grids is black: the header texts take the system's window text colour,
    // which is black, not the skin's brown.
    const QColor text = Qt::black;
    if (state.Focused) {
        fill = Skin::ResultColour(TResultMeaning::Current);
        at = QPoint(60, 4);
    } else if (row == 0 && col == 0) {
        fill = Skin::GridCorner;
        at = QPoint(50, 4);
    } else if (row == 0) {
        const qint32 status = Tables.ColumnStatus(col);
        fill = Skin::ResultColour(THistoryTables::HeaderMeaning(status));
        at = QPoint(10, 4);
    } else {
        const qint32 percent = row - 1 < totals.size() ? totals[row - 1].Percent : 0;
        fill = Skin::ResultColour(THistoryTables::RowMeaning(percent));
        at = QPoint(col == 0 ? 5 : 60, 4);
    }
    p.fillRect(rect, fill);
    p.setPen(text);
    p.setFont(grid->font());
    const QFontMetrics fm(grid->font());
    p.drawText(rect.topLeft() + at + QPoint(0, fm.ascent()), grid->Cell(col, row));
}

void THistoryForm::CatDrawCell(QPainter &p, int col, int row, const QRect &rect, const TGridCellState &state)
{
    DrawCell(resultsGridCat, Tables.CategoryTotals, p, col, row, rect, state);
}

void THistoryForm::CardDrawCell(QPainter &p, int col, int row, const QRect &rect, const TGridCellState &state)
{
    DrawCell(resultsGridCard, Tables.CardTotals, p, col, row, rect, state);
}
