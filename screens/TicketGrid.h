#pragma once
// The tickets at a glance in the learning modes' window: one cell per ticket of the bank,
// coloured by its last result (TicketResults), its errors and date in the tool tip; a screen
// reader reads it as the table it is, a name per cell. A click or Enter on a cell asks for
// that ticket.

#include "exam/TicketResults.h"

#include <QTableWidget>

class TTicketGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Columns = 5;
    static constexpr int CellWidth = 64; // at least; the columns share the grid's width
    static constexpr int CellHeight = 28;

    // names: the tickets' names, in bank order.
    TTicketGrid(const QStringList &names, QWidget *parent);
    void Show(const QVector<TicketResults::TResult> &results);
    // The ticket (position in the bank's Cards) of a cell, -1 for an empty cell.
    int Ticket(int row, int column) const;
    // The fill of a ticket's cell, and of its mark in the legend.
    static QColor StateColour(TicketResults::TState state);

signals:
    void ticketChosen(int card);

private:
    QStringList m_names;
};
