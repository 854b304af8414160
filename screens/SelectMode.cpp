/*
 * Lets the learner choose a test mode, tick what to draw questions from and start a test. The plan
 * holds the mode and the settings, m_sel holds the ticks, and the widgets only mirror the two. A
 * mode click writes the plan and calls ApplyMode, which refills the selection and the list from
 * the bank or the answer log. Ticks go from a row through the delegate to m_sel, and from the
 * select-all box through m_sel back to the rows. Row numbers serve as indexes into m_sel.Items, so
 * the list and the selection must be filled together.
 */
#include "screens/SelectMode.h"

#include "core/Boxes.h"
#include "ui/Skin.h"
#include "bank/ExamBank.h"
#include "records/HistoryStore.h"
#include "exam/TestPlan.h"
#include "exam/Study.h"
#include "screens/SearchWindow.h"
#include "screens/StudyModes.h"

#include <QApplication>
#include <QGroupBox>
#include <algorithm>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <functional>

bool TMouseUpCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// Emits mouseUp only after the base class has handled the release, so a slot that reads
// isChecked() gets the new state. A press that is dragged off the box and released outside neither
// toggles nor reports.
void TMouseUpCheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken before the base call, because that call emits clicked and its slots could move or
    // resize the box.
    const bool over = rect().contains(event->position().toPoint());
    QCheckBox::mouseReleaseEvent(event);
    if (over && event->button() == Qt::LeftButton)
        emit mouseUp();
}

namespace {
// Passes on the toggles the learner makes on an item's check box, by mouse or by keyboard
// (Space). Check states set by the program do not pass through here, so they raise nothing.
class TItemToggleDelegate : public QStyledItemDelegate {
public:
    TItemToggleDelegate(QObject *parent, std::function<void(int row)> toggled)
        : QStyledItemDelegate(parent), m_toggled(std::move(toggled))
    {
    }

    // Finds a toggle by comparing the check state before and after the base class handles the
    // event. The callback runs once the model holds the new state, so it can read the item
    // directly.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        // A handled event is not enough: the base class also returns true for a press on the check
        // box, while the state changes only on the release. Without the comparison one click would
        // be reported twice.
        if (handled && index.isValid() && index.data(Qt::CheckStateRole) != before)
            m_toggled(index.row());
        return handled;
    }

protected:
    // A category's question count stays in sight: a name too long for the row is cut before it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString suffix = index.data(ListingSuffixRole).toString();
        // Rows without a suffix keep the style's own eliding. The endsWith test guards chopped()
        // below, which would otherwise cut letters of the name whenever the text does not end with
        // the suffix.
        if (suffix.isEmpty() || !option->text.endsWith(suffix))
            return;
        const QWidget *widget = option->widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        // The style keeps a small margin on each side of the text.
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 8;
        option->text = Controls::ElideKeepingSuffix(option->text.chopped(suffix.size()), suffix, option->fontMetrics, width);
    }

private:
    std::function<void(int row)> m_toggled;
};

// The width in geometry is a minimum, while the position and the height are kept as given.
QRadioButton *ModeRadio(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setGeometry(geometry);
    radio->setFont(Skin::Font(15, true));
    radio->setCursor(Qt::PointingHandCursor);
    // The stand-in font can be a little wider than Tahoma: never cut the caption (the size hint
    // holds the skin's padding).
    radio->resize(std::max(geometry.width(), radio->sizeHint().width() + 4), geometry.height());
    return radio;
}
} // namespace

// Builds the controls and connects them, but fills no list: that waits for FormShow. The bank,
// history, plan, answers and boxes are kept by reference and must outlive the form. The handlers
// hang on clicked or mouseUp, which setChecked does not raise, so ApplyMode can set the controls
// without setting off their handlers.
TSelectModeForm::TSelectModeForm(const TExamBank &bank, const THistoryStore &history, TTestPlan &plan,
                                 TAnswerLog &answers, IBoxes &boxes, QWidget *mainWindow)
    : TScreen(boxes, QStringLiteral("SelectModeForm"), QSize(800, 600), mainWindow), m_bank(bank),
      m_history(history), m_plan(plan), m_answers(answers)
{
    setObjectName(QStringLiteral("SelectModeForm"));
    bgImage = Controls::Background(this, QRect(0, 0, 800, 600), QStringLiteral(":/pictures/select_bg.jpg"));
    modeText = Controls::ShadowLabel(this, "modeText", QRect(22, 144, 278, 25), QStringLiteral("Выберите режим тестирования:"),
                                     Skin::Font(16, true), Skin::TextBrown, Qt::white, 5);
    listingText = Controls::ShadowLabel(this, "listingText", QRect(384, 144, 270, 25),
                                        QStringLiteral("Выберите категории вопросов:"), Skin::Font(16, true), Skin::TextBrown,
                                        Qt::white, 5);
    listingText->setWordWrap(false);
    listingText->resize(400, 25); // holds the longer caption of the exam mode
    catQuestionsCounter = Controls::ShadowLabel(this, "catQuestionsCounter", QRect(590, 185, 184, 19),
                                                QStringLiteral("Выбрано вопросов (не менее 20): 0"), Skin::Font(11),
                                                Skin::TextBrown, QColor(0, 0, 0, 90), 1);
    catQuestionsCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Replaces the geometry given above. The counter now starts at 570, exactly where the
    // select-all box ends (384 + 186), and reaches 784, so widening either one makes them overlap.
    catQuestionsCounter->setGeometry(570, 185, 214, 19);

    modeCheck = ModeRadio(this, "modeCheck", QRect(128, 186, 158, 24), QStringLiteral("Проверка знаний"));
    modeExam = ModeRadio(this, "modeExam", QRect(128, 222, 92, 24), QStringLiteral("Экзамен"));
    // "Работа над ошибками", shortly, so that it keeps to the panel like the two above it.
    modeMistakes = ModeRadio(this, "modeMistakes", QRect(128, 258, 92, 24), QStringLiteral("Мои ошибки"));
    modeMistakes->setAccessibleName(QStringLiteral("Работа над ошибками"));
    modeMistakes->setToolTip(QStringLiteral("Работа над ошибками: вопросы, на которые Вы ответили неверно\n"
                                            "и ещё не ответили верно, — до 20 за раз"));
    modeCheck->setChecked(true);

    listingBox = new QListWidget(this);
    listingBox->setObjectName(QStringLiteral("listingBox"));
    listingBox->setGeometry(384, 222, 401, 199);
    listingBox->setFont(Skin::Font(13, true));
    listingBox->setAccessibleName(QStringLiteral("Список для выбора"));
    // Lets the view measure one row and use its height for the rest, which holds because
    // FillListing gives every row the same size hint.
    listingBox->setUniformItemSizes(true);

    // Lies inside the list's rectangle, 20 pixels in from the left and right. It must be created
    // after listingBox, since later siblings are stacked on top; created earlier, it would be
    // hidden behind the list.
    noMistakesText = Controls::Label(this, "noMistakesText", QRect(404, 262, 361, 120),
                                     QStringLiteral("Ошибок для повторения нет.\n\nКогда Вы ответите на вопрос неверно, "
                                              "его категория появится здесь и останется, пока Вы не ответите "
                                              "на этот вопрос верно."),
                               Skin::Font(13, true), Skin::TextBrown);
    noMistakesText->setWordWrap(true);
    noMistakesText->setAlignment(Qt::AlignCenter);
    noMistakesText->setStyleSheet(Skin::NoticeStyle());
    noMistakesText->hide();

    selectAll = new TMouseUpCheckBox(QStringLiteral("Отметить все категории"), this);
    selectAll->setObjectName(QStringLiteral("selectAll"));
    selectAll->setGeometry(384, 185, 186, 20);
    selectAll->setFont(Skin::Font(12, true));
    selectAll->setCursor(Qt::PointingHandCursor);

    settingsBox = new QGroupBox(QStringLiteral("Настройки тестирования"), this);
    settingsBox->setObjectName(QStringLiteral("settingsBox"));
    settingsBox->setGeometry(32, 296, 262, 137);
    settingsBox->setFont(Skin::Font(13, true));
    settingComments = new QCheckBox(QStringLiteral("Комментрировать ошибки"), settingsBox);
    settingComments->setObjectName(QStringLiteral("settingComments"));
    settingComments->setGeometry(16, 48, 200, 22);
    settingComments->setFont(settingsBox->font());
    settingComments->setChecked(true);
    settingTiming = new QCheckBox(QStringLiteral("Учитывать время (20 минут)"), settingsBox);
    settingTiming->setObjectName(QStringLiteral("settingTiming"));
    settingTiming->setGeometry(17, 76, 221, 22);
    settingTiming->setFont(settingsBox->font());
    settingExtra = new QCheckBox(QStringLiteral("Доп. вопросы за ошибки"), settingsBox);
    settingExtra->setObjectName(QStringLiteral("settingExtra"));
    settingExtra->setGeometry(17, 101, 221, 22);
    settingExtra->setFont(settingsBox->font());
    settingExtra->setToolTip(QStringLiteral(
        "Экзамен, как его сдают в ГИБДД: 20 вопросов в четырёх блоках по пять. За ошибку в блоке —\n"
        "пять дополнительных вопросов того же блока и пять минут к таймеру. Две ошибки в одном\n"
        "блоке, ошибка в дополнительном вопросе или третья ошибка — экзамен не сдан.\n"
        "Только для режима «Экзамен» и билетов из 20 вопросов."));
    settingExtra->setAccessibleName(QStringLiteral("Дополнительные вопросы за ошибки, как на экзамене в ГИБДД"));

    toExamBtn = Controls::PictureButton(this, "toExamBtn", QRect(384, 515, 137, 33), QStringLiteral("Тестирование"),
                                        QStringLiteral(":/pictures/btn_toexam.png"), 20);
    toHistoryBtn = Controls::PictureButton(this, "toHistoryBtn", QRect(536, 515, 129, 33), QStringLiteral("Моя история"),
                                           QStringLiteral(":/pictures/btn_history.png"), 20);
    exitBtn = Controls::PictureButton(this, "exitBtn", QRect(692, 515, 92, 33), QStringLiteral("Выход"),
                                      QStringLiteral(":/pictures/btn_exit.png"), 20);
    SetDefaultButton(toExamBtn);
    // The learning modes, in free space left of the buttons; the search also by Ctrl+F.
    studyBtn = Controls::PictureButton(this, "studyBtn", QRect(196, 515, 168, 33), QStringLiteral("Учебные режимы"),
                                       QStringLiteral(":/pictures/btn_proceed.png"), 20);
    studyBtn->setAccessibleName(QStringLiteral("Учебные режимы"));
    studyBtn->setToolTip(QStringLiteral("Марафон по всем вопросам, билет с подсказкой, избранное и поиск вопросов (Ctrl+F)"));
    // A shortcut works in the whole window by default, so the search opens wherever the focus is
    // on this screen. OpenSearch itself does nothing until the study is set.
    auto *search = new QShortcut(QKeySequence::Find, this);
    Controls::OnSignal(search, &QShortcut::activated, this, boxes, [this] { OpenSearch(); });

    // Each call places its second control right after its first, so the calls form a chain and
    // must run in this order. A new control needs linking to both of its neighbours. The study
    // button comes last, although it stands leftmost in its row.
    setTabOrder(modeCheck, modeExam);
    setTabOrder(modeExam, modeMistakes);
    setTabOrder(modeMistakes, listingBox);
    setTabOrder(listingBox, selectAll);
    setTabOrder(selectAll, settingComments);
    setTabOrder(settingComments, settingTiming);
    setTabOrder(settingTiming, settingExtra);
    setTabOrder(settingExtra, toExamBtn);
    setTabOrder(toExamBtn, toHistoryBtn);
    setTabOrder(toHistoryBtn, exitBtn);
    setTabOrder(exitBtn, studyBtn);

    Controls::OnSignal(modeCheck, &QRadioButton::clicked, this, boxes, [this] { modeCheckClick(); });
    Controls::OnSignal(modeExam, &QRadioButton::clicked, this, boxes, [this] { modeExamClick(); });
    Controls::OnSignal(modeMistakes, &QRadioButton::clicked, this, boxes, [this] { modeMistakesClick(); });
    // The view does not take ownership of a delegate, so listingBox is made its parent. The
    // callback is a plain function call, not a signal, and therefore wraps itself in Guarded where
    // the other handlers go through OnSignal. Capturing boxes by reference refers to the caller's
    // object, not to the constructor's parameter, so it stays valid after the constructor returns.
    listingBox->setItemDelegate(new TItemToggleDelegate(listingBox, [this, &boxes](int row) {
        Guarded(boxes, [this, row] { listingItemClick(listingBox->item(row)); });
    }));
    Controls::OnSignal(selectAll, &TMouseUpCheckBox::mouseUp, this, boxes, [this] { selectAllMouseUp(); });
    Controls::OnSignal(settingComments, &QCheckBox::clicked, this, boxes, [this] { settingCommentsClick(); });
    Controls::OnSignal(settingTiming, &QCheckBox::clicked, this, boxes, [this] { settingTimingClick(); });
    Controls::OnSignal(settingExtra, &QCheckBox::clicked, this, boxes, [this] { settingExtraClick(); });
    Controls::OnSignal(toExamBtn, &QPushButton::clicked, this, boxes, [this] { toExamBtnClick(); });
    Controls::OnSignal(toHistoryBtn, &QPushButton::clicked, this, boxes, [this] { toHistoryBtnClick(); });
    Controls::OnSignal(exitBtn, &QPushButton::clicked, this, boxes, [this] { exitBtnClick(); });
    Controls::OnSignal(studyBtn, &QPushButton::clicked, this, boxes, [this] { studyBtnClick(); });
}

// The label is created at the first non-empty text. A later empty text only hides it, and the same
// label is used again for the next notice.
void TSelectModeForm::SetSchoolNotice(const QString &text)
{
    if (!schoolNotice && text.isEmpty())
        return;
    if (!schoolNotice) {
        schoolNotice = Controls::Label(this, "schoolNotice", QRect(22, 452, 600, 18), QString(), Skin::Font(12, true),
                                       Skin::DeepBrown);
        schoolNotice->setFocusPolicy(Qt::NoFocus);
    }
    schoolNotice->setText(text);
    schoolNotice->setVisible(!text.isEmpty());
}

// The plan is reset first, because ApplyMode takes the mode and the settings from it. Each showing
// rebuilds the list with its rows unticked.
void TSelectModeForm::FormShow()
{
    m_plan.Reset();
    ApplyMode();
}

// Brings the whole screen in line with the plan. Call it after changing TestMode from code, or the
// list, the captions and the enabled controls stay those of the former mode.
void TSelectModeForm::ApplyMode()
{
    TTestPlan &plan = m_plan;
    const bool mistakes = plan.TestMode == TTestMode::Mistakes;
    if (mistakes)
        m_sel.BuildMistakesCounterPrefix();
    else
        m_sel.BuildCounterPrefix(TTestPlan::MinQuestions);
    // The order matters: UpdateSelectAll compares the selection that FillListing has just loaded,
    // and it already shows the counter text, so the prefix is built before both.
    FillListing();
    UpdateSelectAll();
    if (plan.TestMode == TTestMode::KnowledgeCheck) {
        modeCheck->setChecked(true);
        catQuestionsCounter->show();
        ShowSelectedCount();
    } else if (mistakes) {
        modeMistakes->setChecked(true);
        catQuestionsCounter->show();
        ShowSelectedCount();
    } else {
        // Reached for any mode other than the knowledge check and the mistakes, not for the exam
        // alone.
        modeExam->setChecked(true);
        catQuestionsCounter->hide();
    }
    noMistakesText->setVisible(mistakes && m_sel.Items.isEmpty());
    // Nothing to tick: the select-all box stays off (an empty list would otherwise count as
    // all ticked).
    selectAll->setEnabled(!mistakes || !m_sel.Items.isEmpty());
    if (mistakes && m_sel.Items.isEmpty())
        selectAll->setChecked(false);
    // Only the control is disabled. CountTime stays in the plan as it was and shows again when
    // another mode is chosen.
    settingTiming->setEnabled(!mistakes);
    settingComments->setChecked(plan.CommentErrors);
    settingTiming->setChecked(plan.CountTime);
    settingExtra->setChecked(plan.ExtraQuestions);
    settingExtra->setEnabled(plan.TestMode == TTestMode::Exam);
    listingText->setText(plan.ModeData().ListCaption);
    selectAll->setText(plan.ModeData().SelectAllCaption);
    toHistoryBtn->setEnabled(m_history.HistoryExists());
}

// Fills m_sel first and then makes one row per item in the same order. Row i must stay item i,
// because listingItemClick and SyncItems match them by position; sorting or filtering the widget
// alone would tick the wrong items.
void TSelectModeForm::FillListing()
{
    if (m_plan.TestMode == TTestMode::Mistakes) {
        // The plan keeps the same set of mistakes that the list is built from, so the two agree
        // until the next refill.
        m_plan.OpenMistakes = m_answers.OpenMistakeQuestions();
        m_sel.FillMistakes(m_bank, m_plan.OpenMistakes);
    } else {
        m_sel.FillListing(m_bank, m_plan.TestMode);
        if (m_plan.TestMode == TTestMode::KnowledgeCheck)
            m_sel.SetProgressTips(m_answers.Progress());
    }
    // Comes after the log has been read above, so that a problem met while reading is reported at
    // once.
    ShowRecordProblem();
    selectAll->setChecked(false);
    listingBox->clear();
    for (const TSelection::TItem &it : m_sel.Items) {
        auto *item = new QListWidgetItem(it.Text, listingBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Width 0 keeps a long name from widening the list's contents and bringing up a horizontal
        // scroll bar. The row still fills the view, and the delegate cuts the text to that width.
        item->setSizeHint(QSize(0, 20));
        // A name too long for the list is cut with an ellipsis, before its count; the tool tip
        // holds all of it.
        item->setToolTip(it.ToolTip);
        item->setData(ListingSuffixRole, it.Suffix);
    }
}

// Works out the select-all state anew from the selection and the current total, then copies it to
// the box. Setting the box this way raises no mouseUp, so selectAllMouseUp does not run.
void TSelectModeForm::UpdateSelectAll()
{
    m_sel.UpdateSelectAll(ListCount());
    selectAll->setChecked(m_sel.SelectAll);
    ShowSelectedCount();
}

void TSelectModeForm::ShowSelectedCount()
{
    catQuestionsCounter->setText(m_sel.CounterText());
}

// Copies the ticks from m_sel to the rows, stopping at the shorter of the two. The changes are
// made by the program and bypass the delegate, so listingItemClick is not called for each row.
void TSelectModeForm::SyncItems()
{
    for (int i = 0; i < listingBox->count() && i < m_sel.Items.size(); ++i)
        listingBox->item(i)->setCheckState(m_sel.Items[i].Checked ? Qt::Checked : Qt::Unchecked);
}

void TSelectModeForm::modeCheckClick()
{
    // A radio button emits clicked even when it is already chosen. Without this test a second
    // click would refill the list and lose the learner's ticks; the other two mode handlers test
    // for the same reason.
    if (m_plan.TestMode != TTestMode::KnowledgeCheck) {
        m_plan.TestMode = TTestMode::KnowledgeCheck;
        ApplyMode();
    }
}

void TSelectModeForm::modeExamClick()
{
    if (m_plan.TestMode != TTestMode::Exam) {
        m_plan.TestMode = TTestMode::Exam;
        ApplyMode();
    }
}

void TSelectModeForm::modeMistakesClick()
{
    if (m_plan.TestMode != TTestMode::Mistakes) {
        m_plan.TestMode = TTestMode::Mistakes;
        ApplyMode();
    }
}

// The total follows TestMode, so it fits the list only while the mode is the one the list was
// filled for.
qint32 TSelectModeForm::ListCount() const
{
    // Select-all ticks every question of the bank, or in the practice mode every open mistake.
    return m_plan.TestMode == TTestMode::Mistakes ? m_sel.ListedQuestions() : static_cast<qint32>(m_bank.Questions.size());
}

void TSelectModeForm::ShowRecordProblem()
{
    if (const QString problem = m_answers.TakeProblem(); !problem.isEmpty())
        m_boxes.ShowMessage(problem);
}

// Carries one tick from the widget to m_sel; the item already holds its new state. Afterwards the
// select-all box follows, since one tick can complete the selection or break it.
void TSelectModeForm::listingItemClick(QListWidgetItem *item)
{
    m_sel.ItemClicked(listingBox->row(item), item->checkState() == Qt::Checked, ListCount());
    ShowSelectedCount();
    selectAll->setChecked(m_sel.SelectAll);
}

// Works the other way round from listingItemClick: m_sel changes first, and SyncItems then brings
// the rows after it.
void TSelectModeForm::selectAllMouseUp()
{
    m_sel.SelectAllClicked(selectAll->isChecked(), ListCount());
    ShowSelectedCount();
    SyncItems();
}

// The three settings are written to the plan at once, because ApplyMode reads them back at the
// next mode change and would otherwise undo the click.
void TSelectModeForm::settingCommentsClick()
{
    m_plan.CommentErrors = settingComments->isChecked();
}

void TSelectModeForm::settingTimingClick()
{
    m_plan.CountTime = settingTiming->isChecked();
}

void TSelectModeForm::settingExtraClick()
{
    m_plan.ExtraQuestions = settingExtra->isChecked();
}

// The Testing screen is asked for only when PrepareTest returns true; on false the learner stays
// here.
void TSelectModeForm::toExamBtnClick()
{
    if (m_plan.PrepareTest(m_sel.SelectedCount, m_bank, m_sel.CheckedItems(), m_boxes))
        emit moveRequested(TScreenId::Testing);
}

void TSelectModeForm::toHistoryBtnClick()
{
    emit moveRequested(TScreenId::History);
}

void TSelectModeForm::exitBtnClick()
{
    ExitOnConfirm();
}

QVector<qint32> TSelectModeForm::TickedCategoryIds() const
{
    QVector<qint32> ids;
    if (m_plan.TestMode != TTestMode::KnowledgeCheck)
        return ids;
    // Positions count from 0 and ids from 1, so ticked rows 0 and 4 give the ids 1 and 5. This
    // needs the categories listed in id order without gaps, which is why the other modes return an
    // empty list above.
    for (const qint32 item : m_sel.CheckedItems())
        ids.append(item + 1);
    return ids;
}

// The window works on the same plan as this screen. If a study mode was started, the plan is left
// as the window set it and the Testing screen follows.
void TSelectModeForm::studyBtnClick()
{
    if (!m_study)
        return;
    const TTestMode before = m_plan.TestMode;
    TStudyModesWindow window(m_bank, *m_study, m_plan, TickedCategoryIds(), m_boxes, this);
    window.exec();
    if (window.Outcome() == TStudyModesWindow::TOutcome::Started) {
        emit moveRequested(TScreenId::Testing);
        return;
    }
    // Nothing was started, so the mode goes back to the one the list on screen was filled for;
    // ListCount and the click handlers depend on that match. It is done before the search opens,
    // which may be closed without a choice.
    m_plan.TestMode = before;
    if (window.Outcome() == TStudyModesWindow::TOutcome::Search)
        OpenSearch();
}

// The signal only notes the question. The plan and the screen change after exec() returns, not
// under an open dialog, and of several requests the last one counts.
void TSelectModeForm::OpenSearch()
{
    if (!m_study)
        return;
    TSearchWindow window(m_bank, *m_study, m_boxes, this);
    qint32 chosen = -1;
    connect(&window, &TSearchWindow::practiseRequested, this, [&chosen](qint32 question) { chosen = question; });
    window.exec();
    // The choice is still -1 when the window was closed without one. The upper bound keeps it a
    // valid position: with 800 questions, 799 passes and 800 does not.
    if (chosen < 0 || chosen >= m_bank.Questions.size())
        return;
    // Plans a test of this single question, without regard to the ticks in the list.
    m_plan.PlanPractice(TTestMode::Found, {chosen});
    emit moveRequested(TScreenId::Testing);
}
