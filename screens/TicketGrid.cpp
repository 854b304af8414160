#include "screens/TicketGrid.h"

#include "ui/Skin.h"

#include <QHeaderView>
#include <QKeyEvent>

QColor TTicketGrid::StateColour(TicketResults::TState state)
{
    switch (state) {
    case TicketResults::TState::Passed: return Skin::ResultColour(TResultMeaning::Passed);
    case TicketResults::TState::Failed: return Skin::ResultColour(TResultMeaning::Failed);
    case TicketResults::TState::NotTried: break;
    }
    return QColor(0xEF, 0xE1, 0xB8); // a ticket not tried: a shade darker than the plate it is on
}

TTicketGrid::TTicketGrid(const QStringList &names, QWidget *parent) : QTableWidget(parent), m_names(names)
{
    setObjectName(QStringLiteral("ticketGrid"));
    setAccessibleName(QStringLiteral("Билеты"));
    setAccessibleDescription(QStringLiteral("Последний результат каждого билета; Enter начинает выбранный билет"));
    const int rows = int((names.size() + Columns - 1) / Columns);
    setRowCount(rows);
    setColumnCount(Columns);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The columns share the grid's width; the rows keep their height, and more of them scroll.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(CellHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::PointingHandCursor);
    setFont(Skin::Font(12, true));
    // The focused cell gets a frame; its fill stays the colour of its result.
    setStyleSheet(QStringLiteral("QTableWidget { background: #FBF4DE; gridline-color: #C4AD6B; border: 1px solid #C4AD6B; }"
                                 "QTableWidget::item { color: #463413; }"
                                 "QTableWidget::item:selected { border: 2px solid #8C6A2A; color: #463413; }"));
    for (int n = 0; n < names.size(); ++n) {
        auto *item = new QTableWidgetItem(QString::number(n + 1));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(n / Columns, n % Columns, item);
    }
    for (int n = int(names.size()); n < rows * Columns; ++n) {
        auto *item = new QTableWidgetItem;
        item->setFlags(Qt::NoItemFlags);
        setItem(n / Columns, n % Columns, item);
    }
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (const int card = Ticket(row, column); card >= 0)
            emit ticketChosen(card);
    });
    connect(this, &QTableWidget::cellActivated, this, [this](int row, int column) {
        if (const int card = Ticket(row, column); card >= 0)
            emit ticketChosen(card);
    });
    setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    Show({});
}

int TTicketGrid::Ticket(int row, int column) const
{
    const int n = row * Columns + column;
    return row >= 0 && column >= 0 && column < Columns && n < m_names.size() ? n : -1;
}

void TTicketGrid::Show(const QVector<TicketResults::TResult> &results)
{
    for (int n = 0; n < m_names.size(); ++n) {
        QTableWidgetItem *cell = item(n / Columns, n % Columns);
        const TicketResults::TResult result = n < results.size() ? results[n] : TicketResults::TResult{};
        const QString text = TicketResults::Describe(m_names[n], result);
        cell->setBackground(StateColour(result.State));
        cell->setToolTip(text);
        cell->setData(Qt::AccessibleTextRole, text);
    }
}
