/*
 * Builds the dialog where a study mode is picked, with one plate per mode on the left and, when
 * they apply, plates for the tickets and the window size on the right. The click handlers that
 * start a mode share one path: they check that there is something to ask, fill the test plan, then
 * set the outcome and accept the dialog, so the plan must be complete by then. Search accepts with
 * an outcome of its own and leaves the plan alone. The texts and the state of the buttons come
 * from a single refresh, which also runs after the recorded answers are erased.
 */
#include "screens/StudyModes.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/Boxes.h"
#include "exam/Draws.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"
#include "screens/StatsWindow.h"
#include "records/ScaleSetting.h"
#include "screens/TicketGrid.h"
#include "ui/Skin.h"
#include "ui/Widgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <limits>

namespace {
// Every width below is derived from this one or from the grid's cells, so a change to a margin in
// the layouts has to be made in these sums too.
constexpr int WindowWidth = 560;
// The text's width is what is left after the window's side margins of 16, the plate's of 14 and
// its border of 1 on each side: 560 - 32 - 28 - 2 = 498.
constexpr int PlateTextWidth = WindowWidth - 2 * 16 - 2 * 14 - 2;
constexpr int GridGap = 12;
// From the inside out: the cells, 2 for the grid's own edge, the plate's margins of 14 on both
// sides, and 2 for its border. Code that needs the width inside the plate subtracts the last two
// again.
constexpr int GridPlateWidth = TTicketGrid::Columns * TTicketGrid::CellWidth + 2 + 2 * 14 + 2;

// A plate of the column beside the modes (the tickets, the size): its frame, its ground and its
// title, with the layout that its rows go into.
QFrame *SidePlate(QWidget *parent, const QString &titleText, QVBoxLayout *&layout)
{
    auto *plate = new QFrame(parent);
    // The style sheet selects by this name. A rule for QFrame would also put the border round the
    // labels inside, since QLabel is a QFrame.
    plate->setObjectName(QStringLiteral("modePlate"));
    plate->setFixedWidth(GridPlateWidth);
    // Fixed in height as well, so that the plate keeps the height of its rows and the stretch
    // under the plates takes up the rest of the column.
    plate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    plate->setStyleSheet(QStringLiteral("#modePlate { background: #FBF4DE; border: 1px solid #C4AD6B; border-radius: 8px; }"));
    // Handed back through the reference so that the caller can add its rows under the title. The
    // plate owns the layout.
    layout = new QVBoxLayout(plate);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    auto *title = new QLabel(titleText, plate);
    title->setFont(Skin::Font(15, true));
    layout->addWidget(title);
    return plate;
}
constexpr int GridRowsShown = 12; // more rows scroll
// The largest of the program's windows at 100 %: the testing and the history screens.
const QSize LargestWindow(1000, 700);

// One mode: its name, what it does, and a row of its own controls, on a plate of the skin.
QFrame *ModePlate(QWidget *parent, const QString &name, const QString &about, QLayout *controls)
{
    auto *plate = new QFrame(parent);
    plate->setObjectName(QStringLiteral("modePlate"));
    // Fixed in height, so that spare room in the column does not pull the plates apart inside.
    plate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    plate->setStyleSheet(QStringLiteral("#modePlate { background: #FBF4DE; border: 1px solid #C4AD6B; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(plate);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    auto *title = new QLabel(name, plate);
    title->setFont(Skin::Font(15, true));
    auto *text = new QLabel(about, plate);
    text->setFont(Skin::Font(12));
    text->setWordWrap(true);
    // Of a fixed width, so that its height is that of its lines, with no gap under the title.
    text->setFixedWidth(PlateTextWidth);
    layout->addWidget(title);
    layout->addWidget(text);
    // The controls are made as children of the dialog. Adding their row to the plate's layout
    // makes them children of the plate, so callers need not know the plate beforehand.
    layout->addLayout(controls);
    return plate;
}

// Makes a button with an object name and, where given, a name for a screen reader. Several plates
// show the same «Начать», which read aloud without its plate would not say what it starts.
QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QString &accessible = QString())
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(28);
    // Left unset when empty, so that a screen reader falls back on the button's own text.
    if (!accessible.isEmpty())
        button->setAccessibleName(accessible);
    return button;
}
} // namespace

TStudyModesWindow::TStudyModesWindow(const TExamBank &bank, TStudy &study, TTestPlan &plan, QVector<qint32> categoryIds,
                                     IBoxes &boxes, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_bank(bank), m_study(study), m_plan(plan), m_categoryIds(std::move(categoryIds)), m_boxes(boxes)
{
    // The style sheet below selects by this name, which keeps the ground to this window. Style
    // sheets pass down to child windows, and the statistics window is a child of this one.
    setObjectName(QStringLiteral("studyModesWindow"));
    setWindowTitle(QStringLiteral("Учебные режимы"));
    setStyleSheet(QStringLiteral("QDialog#studyModesWindow { background: #F5E9C8; }"));
    // The modes on the left, as they always stood; the tickets at a glance to their right.
    auto *content = new QWidget(this);
    // A widget of its own rather than the dialog's layout, because only FitScreen decides whether
    // it stands in the window directly or inside a scroll area.
    content->setObjectName(QStringLiteral("studyModesContent"));
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(16, 16, 16, 12);
    columns->setSpacing(GridGap);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    columns->addLayout(layout);

    auto *repetitionRow = new QVBoxLayout;
    // Filled by Refresh with a varying number of lines. The fixed width below makes the height
    // follow from the wrapped text.
    readinessText = new QLabel(this);
    readinessText->setObjectName(QStringLiteral("readinessText"));
    readinessText->setFont(Skin::Font(12));
    readinessText->setWordWrap(true);
    readinessText->setFixedWidth(PlateTextWidth);
    auto *repetitionButtons = new QHBoxLayout;
    repetitionState = new QLabel(this);
    repetitionState->setObjectName(QStringLiteral("repetitionState"));
    repetitionState->setFont(Skin::Font(12, true));
    repetitionBtn = Button(this, "repetitionBtn", QStringLiteral("Начать"), QStringLiteral("Начать повторение"));
    statsBtn = Button(this, "statsBtn", QStringLiteral("Статистика…"), QStringLiteral("Статистика"));
    repetitionButtons->addWidget(repetitionState, 1);
    repetitionButtons->addWidget(statsBtn);
    repetitionButtons->addWidget(repetitionBtn);
    repetitionRow->addWidget(readinessText);
    repetitionRow->addLayout(repetitionButtons);
    layout->addWidget(ModePlate(this, QStringLiteral("Повторение"),
                                QStringLiteral("Вопросы, которые пора повторить сегодня, и открытые ошибки — сначала "
                                               "самые забытые, до 20 за раз."),
                                repetitionRow));

    auto *marathonRow = new QHBoxLayout;
    marathonState = new QLabel(this);
    marathonState->setObjectName(QStringLiteral("marathonState"));
    marathonState->setFont(Skin::Font(12, true));
    marathonGoOnBtn = Button(this, "marathonGoOnBtn", QStringLiteral("Продолжить"), QStringLiteral("Продолжить марафон"));
    marathonNewBtn = Button(this, "marathonNewBtn", QStringLiteral("Начать"), QStringLiteral("Начать марафон"));
    marathonRow->addWidget(marathonState, 1);
    marathonRow->addWidget(marathonGoOnBtn);
    marathonRow->addWidget(marathonNewBtn);
    layout->addWidget(ModePlate(this, QStringLiteral("Марафон"),
                                QStringLiteral("Все вопросы отмеченных категорий (или всего банка) по одному разу, в случайном "
                                               "порядке. Можно остановиться в любой момент и продолжить позже — "
                                               "даже после перезапуска программы."),
                                marathonRow));

    auto *ticketRow = new QHBoxLayout;
    ticketChoice = new QComboBox(this);
    ticketChoice->setObjectName(QStringLiteral("ticketChoice"));
    ticketChoice->setAccessibleName(QStringLiteral("Билет"));
    // One entry per ticket in the bank's order, with none left out: ticketClick takes the index in
    // this box as the index in the bank's Cards.
    for (const TCard &card : bank.Cards)
        ticketChoice->addItem(ShownText(card.Name, TBankFolder::MaxShownOptionChars));
    ticketBtn = Button(this, "ticketBtn", QStringLiteral("Начать"), QStringLiteral("Начать билет с подсказкой"));
    ticketRow->addWidget(ticketChoice, 1);
    ticketRow->addWidget(ticketBtn);
    layout->addWidget(ModePlate(this, QStringLiteral("Билет с подсказкой"),
                                QStringLiteral("Выбранный билет по порядку. После каждого ответа сразу отмечается "
                                               "правильный, а к ошибке показывается пояснение."),
                                ticketRow));

    auto *favouritesRow = new QHBoxLayout;
    favouritesState = new QLabel(this);
    favouritesState->setObjectName(QStringLiteral("favouritesState"));
    favouritesState->setFont(Skin::Font(12, true));
    favouritesCount = new QComboBox(this);
    favouritesCount->setObjectName(QStringLiteral("favouritesCount"));
    favouritesCount->setAccessibleName(QStringLiteral("Сколько вопросов из избранного"));
    // favouritesClick goes by the index, not the text: the first entry caps the number of
    // questions, the second takes them all. Keep the order.
    favouritesCount->addItems({QStringLiteral("до 20 вопросов"), QStringLiteral("все")});
    favouritesBtn = Button(this, "favouritesBtn", QStringLiteral("Начать"), QStringLiteral("Тренировать избранное"));
    favouritesRow->addWidget(favouritesState, 1);
    favouritesRow->addWidget(favouritesCount);
    favouritesRow->addWidget(favouritesBtn);
    layout->addWidget(ModePlate(this, QStringLiteral("Избранное"),
                                QStringLiteral("Вопросы, отмеченные звёздочкой «В избранное» на экране теста (или Ctrl+D), "
                                               "в случайном порядке. Очистка истории избранное не удаляет."),
                                favouritesRow));

    auto *searchRow = new QHBoxLayout;
    searchBtn = Button(this, "searchBtn", QStringLiteral("Найти вопрос…"), QStringLiteral("Поиск"));
    searchRow->addStretch(1);
    searchRow->addWidget(searchBtn);
    layout->addWidget(ModePlate(this, QStringLiteral("Поиск"),
                                QStringLiteral("По словам вопроса, ответов и пояснения, даже с опечаткой в длинном слове, или по номеру "
                                               "(«12 5» — билет 12, вопрос 5). "
                                               "Найденный вопрос можно сразу решить или добавить в избранное. "
                                               "На экране выбора режима — Ctrl+F."),
                                searchRow));

    auto *closeRow = new QHBoxLayout;
    auto *closeBtn = Button(this, "closeBtn", QStringLiteral("Закрыть"));
    eraseAnswersBtn = Button(this, "eraseAnswersBtn", QStringLiteral("Стереть записанные ответы…"));
    eraseAnswersBtn->setToolTip(QStringLiteral("Начать запись ответов заново; тесты «Моей истории» и избранное останутся"));
    closeRow->addWidget(eraseAnswersBtn);
    closeRow->addStretch(1);
    closeRow->addWidget(closeBtn);
    layout->addLayout(closeRow);

    Controls::OnSignal(repetitionBtn, &QPushButton::clicked, this, boxes, [this] { repetitionClick(); });
    Controls::OnSignal(statsBtn, &QPushButton::clicked, this, boxes, [this] { statsClick(); });
    Controls::OnSignal(marathonGoOnBtn, &QPushButton::clicked, this, boxes, [this] { marathonGoOnClick(); });
    Controls::OnSignal(marathonNewBtn, &QPushButton::clicked, this, boxes, [this] { marathonNewClick(); });
    Controls::OnSignal(ticketBtn, &QPushButton::clicked, this, boxes, [this] { ticketClick(); });
    Controls::OnSignal(favouritesBtn, &QPushButton::clicked, this, boxes, [this] { favouritesClick(); });
    Controls::OnSignal(searchBtn, &QPushButton::clicked, this, boxes, [this] { searchClick(); });
    Controls::OnSignal(eraseAnswersBtn, &QPushButton::clicked, this, boxes, [this] { eraseAnswersClick(); });
    // Closing rejects the dialog and leaves m_outcome as it was. Only Start and searchClick set
    // it, and both accept.
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *rightColumn = new QWidget(content);
    auto *right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    // A bank without tickets gets no grid, which is why Refresh tests ticketGrid before it fills
    // it.
    if (!bank.Cards.isEmpty())
        right->addWidget(TicketsPlate());
    // The size is kept in the settings folder. With no such folder a choice could not be saved, so
    // it is not offered.
    if (!m_study.SettingsDir().isEmpty())
        right->addWidget(ScalePlate());
    right->addStretch(1);
    // After the plates, because it fills their controls, and before FitScreen, because the
    // readiness text it sets decides how tall the content is when measured.
    Refresh();
    // The stretch counts as one item, so more than one means that at least one plate was added.
    if (right->count() > 1) {
        FitScreen(content, layout, rightColumn);
    } else {
        // With no plate the column is dropped, and FitScreen then leaves out its width and the gap
        // before it.
        delete rightColumn;
        FitScreen(content, layout, nullptr);
    }
    // The keyboard starts at the marathon, whatever the other modes offer today.
    (marathonGoOnBtn->isHidden() ? marathonNewBtn : marathonGoOnBtn)->setFocus();
}

QFrame *TStudyModesWindow::TicketsPlate()
{
    // SidePlate sets this pointer to the layout under the plate's title.
    QVBoxLayout *layout = nullptr;
    QFrame *plate = SidePlate(this, QStringLiteral("Билеты"), layout);
    auto *about = new QLabel(QStringLiteral("Последний результат каждого билета в любом режиме; ошибки и дата — в подсказке. "
                                            "Щелчок по билету начинает его."),
                             plate);
    about->setFont(Skin::Font(12));
    about->setWordWrap(true);
    about->setFixedWidth(GridPlateWidth - 2 * 14 - 2); // its height that of its lines, as on the modes' plates
    auto *modeRow = new QHBoxLayout;
    auto *modeLabel = new QLabel(QStringLiteral("Начать:"), plate);
    modeLabel->setFont(Skin::Font(12));
    ticketGridMode = new QComboBox(plate);
    ticketGridMode->setObjectName(QStringLiteral("ticketGridMode"));
    ticketGridMode->setAccessibleName(QStringLiteral("Как начать билет по щелчку"));
    // ticketGridClick takes index 1 as the exam and anything else as the ticket with hints, so the
    // order of these entries matters.
    ticketGridMode->addItems({QStringLiteral("с подсказкой"), QStringLiteral("как экзамен")});
    modeLabel->setBuddy(ticketGridMode);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(ticketGridMode, 1);
    // In the order of the bank's Cards, because the ticket that the grid reports is used as an
    // index into them.
    QStringList names;
    for (const TCard &card : m_bank.Cards)
        names.append(ShownText(card.Name, TBankFolder::MaxShownOptionChars));
    ticketGrid = new TTicketGrid(names, plate);
    // A small bank gets a grid no taller than its rows. With 15 rows the grid is 12 cells high,
    // plus 2 for its edge, and the last 3 are reached by scrolling.
    const int rows = qMin(ticketGrid->rowCount(), GridRowsShown);
    ticketGrid->setFixedSize(GridPlateWidth - 2 * 14 - 2, rows * TTicketGrid::CellHeight + 2);
    auto *legend = new QLabel(plate);
    legend->setObjectName(QStringLiteral("ticketLegend"));
    legend->setFont(Skin::Font(12));
    legend->setTextFormat(Qt::RichText);
    // The coloured mark is four hard spaces with a background, since plain spaces would be run
    // together in rich text. Both values go in by one arg call, so a percent sign in the text is
    // not taken for a placeholder.
    const auto mark = [](const QColor &colour, const QString &text) {
        return QStringLiteral("<span style=\"background:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span>&nbsp;%2").arg(colour.name(), text);
    };
    using TicketResults::TState;
    legend->setText(mark(TTicketGrid::StateColour(TState::Passed), TicketResults::StateText(TState::Passed))
                    + QStringLiteral("&nbsp;&nbsp; ")
                    + mark(TTicketGrid::StateColour(TState::Failed), TicketResults::StateText(TState::Failed))
                    + QStringLiteral("&nbsp;&nbsp; ")
                    + mark(TTicketGrid::StateColour(TState::NotTried), TicketResults::StateText(TState::NotTried)));
    // A screen reader cannot tell the coloured spaces apart, so the legend is put in words here
    // and has to be changed along with the states' colours.
    legend->setAccessibleName(QStringLiteral("Зелёный — сдан, красный — не сдан, без цвета — не решался"));
    layout->addWidget(about);
    layout->addLayout(modeRow);
    layout->addWidget(ticketGrid);
    layout->addWidget(legend);
    // The ticket is kept first; the guarded handler then starts it.
    connect(ticketGrid, &TTicketGrid::ticketChosen, this, [this](int card) { m_gridCard = card; });
    // Qt calls the slots of a signal in the order they were connected, so the connection that
    // stores m_gridCard has to stay ahead of this one.
    Controls::OnSignal(ticketGrid, &TTicketGrid::ticketChosen, this, m_boxes, [this] { ticketGridClick(m_gridCard); });
    return plate;
}

// Places the finished content in the window, once: it creates the dialog's only layout. The right
// column goes beside the modes, under them, or is null when there is none.
void TStudyModesWindow::FitScreen(QWidget *content, QVBoxLayout *modes, QWidget *rightColumn)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A screen smaller than the window (a larger size chosen on a small screen): the tickets go
    // under the modes when the two columns are too wide for it, and the whole scrolls, in a
    // window as large as the screen leaves room for.
    const QSize room = ScreenRoom();
    // The modes' 560 already hold the outer margins, so the second column adds only the gap and
    // its plate. If the plate were 300 wide, the sum would be 872, too wide for a room of 800, and
    // the column would move under the modes.
    int width = WindowWidth + (rightColumn ? GridGap + GridPlateWidth : 0);
    if (rightColumn && width > room.width()) {
        // The last item of the modes' layout is the row with the closing button, so inserting at
        // count - 1 keeps that row at the bottom.
        modes->insertWidget(modes->count() - 1, rightColumn); // above «Закрыть»
        width = WindowWidth;
    } else if (rightColumn) {
        content->layout()->addWidget(rightColumn);
    }
    // Set before the height is asked for, and after the column has found its place, so that the
    // size hint is that of the final arrangement.
    content->setFixedWidth(width);
    const QSize need(width, content->sizeHint().height());
    if (need.width() <= room.width() && need.height() <= room.height()) {
        outer->addWidget(content);
        // Only the width is fixed. The height stays with the layout, as a later Refresh may give
        // the readiness text more or fewer lines.
        setFixedWidth(width);
        return;
    }
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("studyModesScroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Without this the scroll area and the widgets in it would paint their own ground over the
    // dialog's.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    area->setWidget(content);
    // The content may grow in height with the area, but its fixed width holds. On a screen
    // narrower than that width the horizontal bar appears.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(area);
    // The vertical bar takes its width from the content's side, so it is added to the window as
    // far as the screen allows. With a bar of 16, content of 560 gets a window of 576.
    const int bar = area->verticalScrollBar()->sizeHint().width();
    setFixedSize(qMin(need.width() + bar, room.width()), qMin(need.height(), room.height()));
}

QSize TStudyModesWindow::ScreenRoom() const
{
    // The available geometry leaves out what the desktop keeps for itself, such as a taskbar. If
    // no screen is known, 1024 by 768 is assumed, which leaves 1016 by 728.
    return (screen() ? screen()->availableGeometry().size() : QSize(1024, 768)) - QSize(8, 40);
}

QFrame *TStudyModesWindow::ScalePlate()
{
    QVBoxLayout *layout = nullptr;
    QFrame *plate = SidePlate(this, QStringLiteral("Крупнее"), layout);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Размер всех окон программы:"), plate);
    label->setFont(Skin::Font(12));
    scaleChoice = new QComboBox(plate);
    scaleChoice->setObjectName(QStringLiteral("scaleChoice"));
    scaleChoice->setAccessibleName(QStringLiteral("Крупнее: размер всех окон программы"));
    // Two sizes are kept apart: the one saved in the settings, which the list shows, and the one
    // this run was started with, read from the environment. They differ when a new size was saved
    // but the program has not been restarted.
    m_scaleShown = ScaleSetting::Read(m_study.SettingsDir());
    m_scaleAtStart = ScaleSetting::InEffect(qgetenv(ScaleSetting::Variable));
    // A size at which the testing screen would not fit this screen is not offered: its buttons
    // would be out of reach.
    auto *items = qobject_cast<QStandardItemModel *>(scaleChoice->model());
    for (const int percent : ScaleSetting::Choices) {
        // The percentage goes along as the entry's data, and scaleChosen reads it from there, so
        // the wording of the entry can change freely.
        scaleChoice->addItem(ScaleSetting::Text(percent), percent);
        if (items && !ScaleSetting::Fits(percent, m_scaleAtStart, LargestWindow, ScreenRoom())) {
            QStandardItem *item = items->item(scaleChoice->count() - 1);
            item->setEnabled(false);
            item->setToolTip(QStringLiteral("В этом размере окно теста не поместится на экран"));
        }
    }
    // Greyed in the list, as the skin greys what cannot be chosen.
    scaleChoice->setStyleSheet(QStringLiteral("QComboBox::item:disabled { color: %1; }").arg(Skin::DisabledText.name()));
    // The entries were added in the order of Choices, so an index there is also an index in the
    // box. A saved size that is not among them gives -1, and nothing is selected.
    scaleChoice->setCurrentIndex(int(ScaleSetting::Choices.indexOf(m_scaleShown)));
    label->setBuddy(scaleChoice);
    row->addWidget(label, 1);
    row->addWidget(scaleChoice);
    scaleNote = new QLabel(QStringLiteral("Новый размер — со следующего запуска программы."), plate);
    scaleNote->setObjectName(QStringLiteral("scaleNote"));
    scaleNote->setFont(Skin::Font(12, true));
    scaleNote->setWordWrap(true);
    scaleNote->setFixedWidth(GridPlateWidth - 2 * 14 - 2);
    // Shown at once if a size saved earlier still waits for a restart.
    scaleNote->setVisible(m_scaleShown != m_scaleAtStart);
    layout->addLayout(row);
    layout->addWidget(scaleNote);
    // activated comes only from the user's choice, not from setCurrentIndex, so setting the index
    // in code does not write the settings again.
    Controls::OnSignal(scaleChoice, &QComboBox::activated, this, m_boxes, [this] { scaleChosen(); });
    return plate;
}

void TStudyModesWindow::scaleChosen()
{
    const int percent = scaleChoice->currentData().toInt();
    // Saved at the moment of choice, with no button to confirm it. If that fails, the user is told
    // which folder was meant and the note is left as it was.
    if (!ScaleSetting::Write(m_study.SettingsDir(), percent)) {
        m_boxes.ShowMessage(QStringLiteral("Размер окон не сохранён: файл настроек в папке «%1» недоступен.")
                                .arg(QDir::toNativeSeparators(m_study.SettingsDir())));
        // Greyed in the list, as the skin greys what cannot be chosen.
    scaleChoice->setStyleSheet(QStringLiteral("QComboBox::item:disabled { color: %1; }").arg(Skin::DisabledText.name()));
    scaleChoice->setCurrentIndex(int(ScaleSetting::Choices.indexOf(m_scaleShown)));
        return;
    }
    // The size on screen now is the one this start was made with.
    scaleNote->setVisible(percent != m_scaleAtStart);
}

QString TStudyModesWindow::MarathonText(const std::optional<TMarathonState> &saved) const
{
    // A kept marathon shows its progress: position 30 in an order of 400 with 4 errors gives
    // «Пройдено 30 из 400, ошибок 4».
    if (saved)
        return QStringLiteral("Пройдено %1 из %2, ошибок %3").arg(saved->Position()).arg(saved->Order.size()).arg(saved->Errors());
    // With none kept, this counts what a new one would ask. An empty list of categories stands for
    // the whole bank.
    const qint64 questions = m_study.MarathonQuestions(m_categoryIds).size();
    return QStringLiteral("%1 (%2)").arg(Readiness::QuestionsText(questions),
                                         m_categoryIds.isEmpty() ? QStringLiteral("весь банк")
                                                                 : QStringLiteral("отмеченные категории"));
}

void TStudyModesWindow::Refresh()
{
    // One moment for both the summary and the questions due, so that the two cannot disagree about
    // what is due.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Readiness::TSummary summary = m_study.Summary(now);
    QStringList readiness{Readiness::HeadlineText(summary), Readiness::EvidenceText(summary)};
    QStringList weakest;
    // The Russian locale writes a decimal comma, and one digit is kept: 1.5 expected errors appear
    // as «1,5» after the topic's name.
    for (const Readiness::TWeakCategory &c : summary.Weakest)
        weakest << QStringLiteral("%1 (%2)").arg(c.Name, QLocale(QLocale::Russian).toString(c.ExpectedErrors, 'f', 1));
    if (!weakest.isEmpty())
        readiness << QStringLiteral("Больше всего ошибок ждите в темах (в скобках — ошибок за экзамен в среднем): ")
                + weakest.join(QStringLiteral(", "));
    if (!summary.NextStep.isEmpty())
        readiness << summary.NextStep;
    readinessText->setText(readiness.join(QLatin1Char('\n')));
    // All the due questions are fetched, so that the label gives the full number. repetitionClick
    // takes its share from the front of this same list.
    m_repetition = m_study.RepetitionQuestions(now, std::numeric_limits<qint32>::max());
    repetitionState->setText(m_repetition.isEmpty() ? QStringLiteral("Сегодня повторять нечего")
                                                    : QStringLiteral("К повторению: ") + Readiness::QuestionsText(m_repetition.size()));
    repetitionBtn->setEnabled(!m_repetition.isEmpty());
    bool changed = false;
    const std::optional<TMarathonState> saved = m_study.SavedMarathon(&changed);
    if (changed) // said once: the marathon kept no longer fits this bank and is forgotten
        m_boxes.ShowMessage(QStringLiteral("Банк вопросов изменился с прошлого марафона. Марафон начнётся заново."));
    marathonState->setText(MarathonText(saved));
    // The constructor reads this state to choose which button gets the focus.
    marathonGoOnBtn->setVisible(saved.has_value());
    marathonNewBtn->setText(saved ? QStringLiteral("Начать заново") : QStringLiteral("Начать"));
    marathonNewBtn->setEnabled(!m_bank.Questions.isEmpty());
    ticketBtn->setEnabled(!m_bank.Cards.isEmpty());
    if (ticketGrid)
        ticketGrid->Show(m_study.TicketResults());
    const qsizetype favourites = m_study.FavouriteQuestions().size();
    favouritesState->setText(favourites == 0 ? QStringLiteral("Пока ничего не отмечено")
                                             : QStringLiteral("Отмечено: ") + Readiness::QuestionsText(favourites));
    favouritesBtn->setEnabled(favourites > 0);
    favouritesCount->setEnabled(favourites > 0);
    // Asked after the other calls to m_study here, so that a problem met while fetching the
    // figures can be told as well.
    if (const QString problem = m_study.TakeProblem(); !problem.isEmpty())
        m_boxes.ShowMessage(problem);
}

void TStudyModesWindow::Start()
{
    // Set before accept, which closes the dialog, so that the outcome is in place for whoever
    // reacts to that.
    m_outcome = TOutcome::Started;
    accept();
}

void TStudyModesWindow::repetitionClick()
{
    if (m_repetition.isEmpty())
        return;
    // The list as of the last Refresh, cut from the front to keep its order. mid stops at the end
    // of a shorter list, so 7 due questions make a run of 7.
    m_plan.PlanPractice(TTestMode::Repetition, m_repetition.mid(0, TTestPlan::MinQuestions));
    Start();
}

void TStudyModesWindow::statsClick()
{
    // The figures are worked out once, when the window opens. It runs modally on the stack, so it
    // is gone when exec returns.
    TStatsWindow window(m_study.Statistics(QDateTime::currentDateTime()), this);
    window.exec();
}

void TStudyModesWindow::marathonGoOnClick()
{
    // Read again rather than kept from Refresh. If the marathon is no longer there, the refresh
    // hides this button and nothing is started.
    std::optional<TMarathonState> saved = m_study.SavedMarathon();
    if (!saved) {
        Refresh();
        return;
    }
    m_plan.PlanPractice(TTestMode::Marathon, saved->Order);
    // Moved only after PlanPractice has read the order from it. The other way round the plan would
    // be given an emptied state.
    m_plan.Marathon = std::move(saved);
    Start();
}

void TStudyModesWindow::marathonNewClick()
{
    // The question comes only if there is a place to lose. Any answer but yes returns before
    // NewMarathon is called.
    if (m_study.SavedMarathon()
        && m_boxes.AskYesNo(QStringLiteral("Начать марафон заново? Место, где Вы остановились, будет забыто.")) != mrYes)
        return;
    // The random numbers come from the plan's own Pick, passed in as a function.
    TMarathonState state = m_study.NewMarathon(m_categoryIds, [this](qint32 n) { return m_plan.Pick(n); });
    // With no questions to ask, the dialog stays open and the plan is untouched.
    if (state.Order.isEmpty())
        return;
    m_plan.PlanPractice(TTestMode::Marathon, state.Order);
    m_plan.Marathon = std::move(state);
    Start();
}

void TStudyModesWindow::ticketClick()
{
    // An empty box gives the index -1, which StartTicket turns away.
    StartTicket(ticketChoice->currentIndex());
}

void TStudyModesWindow::ticketGridClick(int card)
{
    if (ticketGridMode->currentIndex() == 1)
        StartExam(card);
    else
        StartTicket(card);
}

void TStudyModesWindow::StartExam(int card)
{
    if (card < 0 || card >= m_bank.Cards.size())
        return;
    // As the selection screen starts an exam on one ticket ticked, with its settings.
    const TTestMode before = m_plan.TestMode;
    // PrepareTest is not told the mode, so it has to stand in the plan before the call. The former
    // mode is put back if the test cannot be prepared, as the dialog then stays open.
    m_plan.TestMode = TTestMode::Exam;
    m_plan.Marathon.reset();
    // Asks for as many questions as the ticket has, with this ticket as the only one chosen, so
    // the whole ticket is taken. It is given the message boxes, so no message is added here when
    // it fails.
    if (!m_plan.PrepareTest(qint32(m_bank.Cards[card].QuestionIndexes.size()), m_bank, {card}, m_boxes)) {
        m_plan.TestMode = before;
        return;
    }
    Start();
}

void TStudyModesWindow::StartTicket(int card)
{
    if (card < 0 || card >= m_bank.Cards.size())
        return;
    // The ticket's questions in their order in it.
    QVector<qint32> questions;
    // CardId counts from 1 and card from 0: card 11, the twelfth ticket, collects the questions
    // with CardId 12. Going through the bank from the start keeps their order.
    for (qint32 i = 0; i < m_bank.Questions.size(); ++i) {
        if (m_bank.Questions[i].CardId == card + 1)
            questions.append(i);
    }
    // A ticket can be listed in the bank and yet have no question pointing to it. The user is
    // told, and the dialog stays open.
    if (questions.isEmpty()) {
        m_boxes.ShowMessage(QStringLiteral("В этом билете нет вопросов."));
        return;
    }
    m_plan.PlanPractice(TTestMode::TicketHint, questions);
    Start();
}

void TStudyModesWindow::favouritesClick()
{
    const QVector<qint32> favourites = m_study.FavouriteQuestions();
    if (favourites.isEmpty())
        return;
    // The first entry caps the run at MinQuestions, the same limit as for the repetition. The
    // second passes the full number of favourites.
    const int count = favouritesCount->currentIndex() == 0 ? TTestPlan::MinQuestions : int(favourites.size());
    m_plan.PlanPractice(TTestMode::Favourites,
                        DrawMistakes(favourites, count, nullptr));
    Start();
}

void TStudyModesWindow::searchClick()
{
    // No plan is made here. The outcome alone tells that the search was asked for.
    m_outcome = TOutcome::Search;
    accept();
}

void TStudyModesWindow::eraseAnswersClick()
{
    // The box is set to answer no by default, because what is erased cannot be brought back.
    // Anything but yes leaves all as it is.
    if (m_boxes.AskYesNoDefaultNo(EraseAnswersQuestion()) != mrYes)
        return;
    if (const QString problem = m_study.EraseAnswers(); !problem.isEmpty())
        m_boxes.ShowMessage(problem);
    else
        m_boxes.ShowMessage(QStringLiteral("Записанные ответы стёрты."));
    // Runs after a failure too, so that the window shows what is recorded now and not the figures
    // from before the attempt.
    Refresh();
}

QString TStudyModesWindow::EraseAnswersQuestion()
{
    // Lists both what goes and what stays, so it has to be kept in step with what EraseAnswers
    // removes.
    return QStringLiteral("Стереть все записанные ответы?\n\n"
                          "Пропадут ответы на каждый вопрос, открытые ошибки, память вопросов для «Повторения», "
                          "вероятность сдать экзамен по дням, место марафона и итоги билетов, кроме тестов «Моей истории». Тесты «Моей "
                          "истории» и избранное останутся.\n\nВернуть стёртое будет нельзя.");
}
