#include "history/StringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kLine = 1; // grid line width
}

TStringGrid::TStringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    viewport()->setAutoFillBackground(true);
}

void TStringGrid::SetCells(const QVector<QStringList> &cells)
{
    m_cells = cells;
    m_cols = 0;
    for (const QStringList &row : m_cells)
        m_cols = std::max(m_cols, static_cast<int>(row.size()));
    m_col = m_cols > 1 ? 1 : 0;
    m_row = RowCount() > 1 ? 1 : 0;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString TStringGrid::Cell(int col, int row) const
{
    if (row < 0 || row >= m_cells.size() || col < 0 || col >= m_cells[row].size())
        return QString();
    return m_cells[row][col];
}

void TStringGrid::SetColWidth(int w)
{
    m_colWidth = w;
    UpdateScrollBars();
}

void TStringGrid::SetCurrent(int col, int row)
{
    if (m_cols < 2 || RowCount() < 2)
        return;
    m_col = std::clamp(col, 1, m_cols - 1);
    m_row = std::clamp(row, 1, RowCount() - 1);
    EnsureVisible(m_col, m_row);
    viewport()->update();
}

QRect TStringGrid::CellRect(int col, int row) const
{
    const int stepX = m_colWidth + kLine;
    const int stepY = m_rowHeight + kLine;
    const int x = col == 0 ? 0 : col * stepX - horizontalScrollBar()->value();
    const int y = row == 0 ? 0 : row * stepY - verticalScrollBar()->value();
    return QRect(x, y, m_colWidth, m_rowHeight);
}

void TStringGrid::UpdateScrollBars()
{
    const int contentW = m_cols * (m_colWidth + kLine);
    const int contentH = RowCount() * (m_rowHeight + kLine);
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentW - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setSingleStep(m_colWidth / 4);
    verticalScrollBar()->setRange(0, std::max(0, contentH - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

void TStringGrid::EnsureVisible(int col, int row)
{
    const QSize vp = viewport()->size();
    const int stepX = m_colWidth + kLine;
    const int stepY = m_rowHeight + kLine;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    const int left = col * stepX;
    if (left - h->value() < stepX)
        h->setValue(left - stepX);
    else if (left + m_colWidth - h->value() > vp.width())
        h->setValue(left + m_colWidth - vp.width());
    const int top = row * stepY;
    if (top - v->value() < stepY)
        v->setValue(top - stepY);
    else if (top + m_rowHeight - v->value() > vp.height())
        v->setValue(top + m_rowHeight - vp.height());
}

int TStringGrid::ColumnAt(int x) const
{
    const int stepX = m_colWidth + kLine;
    if (x < stepX)
        return 0;
    return (x + horizontalScrollBar()->value()) / stepX;
}

int TStringGrid::RowAt(int y) const
{
    const int stepY = m_rowHeight + kLine;
    if (y < stepY)
        return 0;
    return (y + verticalScrollBar()->value()) / stepY;
}

void TStringGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QColor line(0x8C, 0x6A, 0x2A);
    p.fillRect(viewport()->rect(), QColor(0xFB, 0xF4, 0xDE));
    if (!DrawCell || m_cols == 0)
        return;
    const QSize vp = viewport()->size();
    const int stepX = m_colWidth + kLine;
    const int stepY = m_rowHeight + kLine;
    const int firstCol = std::max(1, horizontalScrollBar()->value() / stepX);
    const int firstRow = std::max(1, verticalScrollBar()->value() / stepY);
    auto drawOne = [&](int c, int r) {
        const QRect rect = CellRect(c, r);
        TGridCellState state;
        state.Fixed = c == 0 || r == 0;
        state.Focused = !state.Fixed && hasFocus() && c == m_col && r == m_row;
        p.save();
        p.setClipRect(rect);
        DrawCell(p, c, r, rect, state);
        p.restore();
        p.setPen(line);
        p.drawLine(rect.right() + 1, rect.top(), rect.right() + 1, rect.bottom() + 1);
        p.drawLine(rect.left(), rect.bottom() + 1, rect.right() + 1, rect.bottom() + 1);
    };
    // Scrolling cells first, then the fixed row and column over them.
    p.save();
    p.setClipRect(QRect(stepX, stepY, vp.width(), vp.height()));
    for (int r = firstRow; r < RowCount(); ++r) {
        if (CellRect(0, r).top() > vp.height())
            break;
        for (int c = firstCol; c < m_cols; ++c) {
            if (CellRect(c, 0).left() > vp.width())
                break;
            drawOne(c, r);
        }
    }
    p.restore();
    p.save();
    p.setClipRect(QRect(stepX, 0, vp.width(), stepY));
    for (int c = firstCol; c < m_cols && CellRect(c, 0).left() <= vp.width(); ++c)
        drawOne(c, 0);
    p.restore();
    p.save();
    p.setClipRect(QRect(0, stepY, stepX, vp.height()));
    for (int r = firstRow; r < RowCount() && CellRect(0, r).top() <= vp.height(); ++r)
        drawOne(0, r);
    p.restore();
    drawOne(0, 0);
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    const int c = ColumnAt(event->position().toPoint().x());
    const int r = RowAt(event->position().toPoint().y());
    setFocus(Qt::MouseFocusReason);
    if (c >= 1 && r >= 1 && c < m_cols && r < RowCount())
        SetCurrent(c, r);
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    int c = m_col;
    int r = m_row;
    switch (event->key()) {
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Home: c = 1; break;
    case Qt::Key_End: c = m_cols - 1; break;
    case Qt::Key_PageUp: r -= std::max(1, viewport()->height() / (m_rowHeight + kLine) - 1); break;
    case Qt::Key_PageDown: r += std::max(1, viewport()->height() / (m_rowHeight + kLine) - 1); break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SetCurrent(c, r);
}

void TStringGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TStringGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
