#pragma once
// A grid of text cells with a fixed header row and label column, on Qt's model/view: the
// cells are a table model, the header row and the label column are the view's two headers,
// and the owner paints every cell through DrawCell (the body's item delegate, the headers and
// the corner all call it). Scroll bars in both directions as needed; the current cell follows
// the arrows and the mouse. A range selected with the mouse has no look of its own.
//
// Cells are addressed as (col, row) of the whole grid: row 0 is the header row, column 0 the
// label column. Each cell has a spoken text besides the shown one, which the accessibility
// tree reports as the cell's name, so that a screen reader tells what the colour shows.

#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>

class QAbstractButton;
class TStringGridModel;
class TStringGridHeader;

struct TGridCellState {
    bool Fixed = false;
    bool Focused = false; // the current cell of a grid that has the keyboard focus
};

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);

    using TDrawCell = std::function<void(QPainter &, int col, int row, const QRect &, const TGridCellState &)>;
    TDrawCell DrawCell;

    // cells[row][col]; spoken, when given, has the same shape: what the accessibility tree
    // reports for each cell (the shown text where it is missing).
    void SetCells(const QVector<QStringList> &cells, const QVector<QStringList> &spoken = {});
    // The tool tip of each row (row 0 the header), shown over its label and its cells.
    void SetRowToolTips(const QStringList &tips);
    QString RowToolTip(int row) const;
    QString Cell(int col, int row) const;
    QString SpokenCell(int col, int row) const;
    int ColCount() const;
    int RowCount() const;
    void SetColWidth(int w);
    int ColWidth() const { return m_colWidth; }
    int RowHeight() const { return m_rowHeight; }
    // The current cell; (1, 1) when the grid has test columns.
    int Col() const;
    int Row() const;
    void SetCurrent(int col, int row);
    // Where a cell lies in the grid widget, after scrolling (the fixed cells stay put); the
    // part in view is clipped to the header or the viewport it lies in.
    QRect CellRect(int col, int row) const;

    // Paints one cell of the grid and its two lines (right and bottom) into rect, which
    // holds the cell and its lines.
    void PaintCell(QPainter &p, int col, int row, const QRect &rect, bool focused) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplySizes();

    TStringGridModel *m_model;
    TStringGridHeader *m_top;
    TStringGridHeader *m_left;
    QAbstractButton *m_corner = nullptr;
    int m_colWidth = 200;
    int m_rowHeight = 24;
};
