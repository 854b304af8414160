#pragma once
// A grid of text cells with a fixed header row and label column, drawn cell by cell by its
// owner; scroll bars in both directions as needed; the current cell follows the arrows and
// the mouse. A range selected with the mouse has no look of its own.

#include <QAbstractScrollArea>
#include <QStringList>
#include <QVector>
#include <functional>

struct TGridCellState {
    bool Fixed = false;
    bool Focused = false; // the current cell of a grid that has the keyboard focus
};

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);

    using TDrawCell = std::function<void(QPainter &, int col, int row, const QRect &, const TGridCellState &)>;
    TDrawCell DrawCell;

    void SetCells(const QVector<QStringList> &cells); // cells[row][col]
    QString Cell(int col, int row) const;
    int ColCount() const { return m_cols; }
    int RowCount() const { return static_cast<int>(m_cells.size()); }
    void SetColWidth(int w);
    int ColWidth() const { return m_colWidth; }
    int RowHeight() const { return m_rowHeight; }
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCurrent(int col, int row);
    // Where a cell lies in the viewport (after scrolling; fixed cells stay put).
    QRect CellRect(int col, int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void UpdateScrollBars();
    void EnsureVisible(int col, int row);
    int ColumnAt(int x) const;
    int RowAt(int y) const;

    QVector<QStringList> m_cells;
    int m_cols = 0;
    int m_colWidth = 200;
    int m_rowHeight = 24;
    int m_col = 1;
    int m_row = 1;
};
