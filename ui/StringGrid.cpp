/*
 * Shows a table of texts with a fixed header row and label column, leaving the look of the cells
 * to the owner's DrawCell. SetCells puts the texts into one model, which serves them as body data
 * and header data, one row and one column off from grid coordinates. Body, headers and corner are
 * painted by different Qt objects, but each hands grid coordinates to PaintCell. m_colWidth and
 * m_rowHeight measure a cell without its line; ApplySizes gives them to the headers one pixel
 * larger.
 */
#include "ui/StringGrid.h"

#include "ui/Skin.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

// The texts of the whole grid. The model's cells are the body (grid row r, column c is model
// row r - 1, column c - 1); the header row and the label column are its header data.
class TStringGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The widest row sets the column count and shorter rows read as empty at their end: rows of 3
    // and 5 texts give 5 grid columns, so columnCount is 4. The reset makes the view drop its
    // current index, which is why SetCells sets one again.
    void Set(const QVector<QStringList> &cells, const QVector<QStringList> &spoken)
    {
        beginResetModel();
        m_cells = cells;
        m_spoken = spoken;
        m_cols = 0;
        for (const QStringList &row : m_cells)
            m_cols = std::max(m_cols, static_cast<int>(row.size()));
        endResetModel();
    }

    void SetRowToolTips(const QStringList &tips) { m_tips = tips; }
    QString RowToolTip(int row) const { return m_tips.value(row); }

    int GridCols() const { return m_cols; }
    int GridRows() const { return static_cast<int>(m_cells.size()); }

    static QString At(const QVector<QStringList> &texts, int col, int row)
    {
        // One range check serves ragged rows, a spoken table left empty and an index outside the
        // grid: they give a null string instead of an access past the end.
        if (row < 0 || row >= texts.size() || col < 0 || col >= texts[row].size())
            return QString();
        return texts[row][col];
    }
    QString Cell(int col, int row) const { return At(m_cells, col, row); }
    QString Spoken(int col, int row) const
    {
        const QString spoken = At(m_spoken, col, row);
        return spoken.isEmpty() ? Cell(col, row) : spoken;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(0, GridRows() - 1);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(0, m_cols - 1);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        return Text(index.column() + 1, index.row() + 1, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Section 2 of the top header is grid cell (3, 0), section 2 of the left one (0, 3). The
        // corner (0, 0) can't be reached through data or headerData; Cell and Spoken still give
        // its text.
        return orientation == Qt::Horizontal ? Text(section + 1, 0, role) : Text(0, section + 1, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QVariant Text(int col, int row, int role) const
    {
        if (role == Qt::DisplayRole)
            return Cell(col, row);
        if (role == Qt::AccessibleTextRole)
            return Spoken(col, row);
        if (role == Qt::ToolTipRole) {
            const QString tip = RowToolTip(row);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        return {};
    }

    QVector<QStringList> m_cells;
    QVector<QStringList> m_spoken;
    QStringList m_tips;
    int m_cols = 0;
};

// The header row or the label column: its sections are the fixed cells, painted by the grid.
class TStringGridHeader : public QHeaderView {
public:
    TStringGridHeader(Qt::Orientation orientation, TStringGrid *grid) : QHeaderView(orientation, grid), m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setHighlightSections(false);
        setSectionsClickable(false);
        setFocusPolicy(Qt::NoFocus);
    }

    int Thickness = 25; // the other grid dimension of a fixed cell, its line included

    QSize sizeHint() const override
    {
        return orientation() == Qt::Horizontal ? QSize(length(), Thickness) : QSize(Thickness, length());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class isn't called, so the style's header look isn't drawn.
        // sectionViewportPosition already takes the scrolling into account.
        QPainter p(viewport());
        p.fillRect(event->rect(), Skin::GridGround);
        const bool across = orientation() == Qt::Horizontal;
        for (int i = 0; i < count(); ++i) {
            const int at = sectionViewportPosition(i);
            const QRect rect = across ? QRect(at, 0, sectionSize(i), viewport()->height())
                                      : QRect(0, at, viewport()->width(), sectionSize(i));
            if (rect.intersects(event->rect()))
                paintSection(&p, rect, i);
        }
    }
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        const bool across = orientation() == Qt::Horizontal;
        m_grid->PaintCell(*p, across ? logicalIndex + 1 : 0, across ? 0 : logicalIndex + 1, rect, false);
    }
    // A click on a fixed cell gives the grid the focus, as one on any other cell does.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_grid->setFocus(Qt::MouseFocusReason);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

private:
    TStringGrid *m_grid;
};

namespace {

// The body's cells, painted by the grid; the current cell of a focused grid is marked.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view sets State_HasFocus for the current index while it has the focus. Index row 0,
        // column 0 becomes grid cell (1, 1).
        m_grid->PaintCell(*p, index.column() + 1, index.row() + 1, option.rect,
                          option.state.testFlag(QStyle::State_HasFocus));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(m_grid->ColWidth() + 1, m_grid->RowHeight() + 1);
    }

private:
    TStringGrid *m_grid;
};

} // namespace

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new TStringGridModel(this)),
      m_top(new TStringGridHeader(Qt::Horizontal, this)), m_left(new TStringGridHeader(Qt::Vertical, this))
{
    setHorizontalHeader(m_top);
    setVerticalHeader(m_left);
    setModel(m_model);
    setItemDelegate(new TStringGridDelegate(this));
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next widget instead of going from cell to cell; the arrow keys
    // do that.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The corner cell is the view's corner button, painted as the grid's first fixed cell.
    for (QAbstractButton *button : findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        // QTableView has no public access to this button, so it is looked for among the direct
        // children. If there is none, m_corner stays null and CellRect falls back to the contents
        // corner.
        m_corner = button;
        button->installEventFilter(this);
        button->setFocusPolicy(Qt::NoFocus);
    }
    ApplySizes();
    // While the view's base was being built, an active accessibility bridge may have asked for
    // this widget's interface and been given a plain scroll area's, which would then stay in
    // the cache. Drop it: the next question gets the table with its cells.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *early = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    }
}

void TStringGrid::ApplySizes()
{
    m_top->setDefaultSectionSize(m_colWidth + 1);
    m_left->setDefaultSectionSize(m_rowHeight + 1);
    // Thickness must be set before updateGeometries, which lays the headers out by their size
    // hints. The top header is one row high and the left one is one column wide, so the two sizes
    // cross over: 25 and 201 at the initial values.
    m_top->Thickness = m_rowHeight + 1;
    m_left->Thickness = m_colWidth + 1;
    m_top->resizeSections(QHeaderView::Fixed);
    updateGeometries();
    viewport()->update();
}

void TStringGrid::SetCells(const QVector<QStringList> &cells, const QVector<QStringList> &spoken)
{
    m_model->Set(cells, spoken);
    // A reset model forgets the sizes of its sections: every one takes the grid's again.
    for (int c = 0; c < m_top->count(); ++c)
        m_top->resizeSection(c, m_colWidth + 1);
    for (int r = 0; r < m_left->count(); ++r)
        m_left->resizeSection(r, m_rowHeight + 1);
    // A grid with just a header row or a label column has no body cell to make current.
    // setCurrentIndex may scroll the view to the cell, so the scroll bars go back to 0 after it.
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0)
        setCurrentIndex(m_model->index(0, 0));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TStringGrid::SetRowToolTips(const QStringList &tips)
{
    m_model->SetRowToolTips(tips);
}

QString TStringGrid::RowToolTip(int row) const
{
    return m_model->RowToolTip(row);
}

QString TStringGrid::Cell(int col, int row) const
{
    return m_model->Cell(col, row);
}

QString TStringGrid::SpokenCell(int col, int row) const
{
    return m_model->Spoken(col, row);
}

int TStringGrid::ColCount() const
{
    return m_model->GridCols();
}

int TStringGrid::RowCount() const
{
    return m_model->GridRows();
}

void TStringGrid::SetColWidth(int w)
{
    m_colWidth = w;
    ApplySizes();
}

int TStringGrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : (ColCount() > 1 ? 1 : 0);
}

int TStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : (RowCount() > 1 ? 1 : 0);
}

void TStringGrid::SetCurrent(int col, int row)
{
    // std::clamp needs a low bound not above the high one, which fails with 1 column or row (1 >
    // 0). In a grid of 5 columns and 4 rows, SetCurrent(9, 0) is brought to (4, 1) and becomes
    // model index row 0, column 3.
    if (ColCount() < 2 || RowCount() < 2)
        return;
    col = std::clamp(col, 1, ColCount() - 1);
    row = std::clamp(row, 1, RowCount() - 1);
    setCurrentIndex(m_model->index(row - 1, col - 1));
}

QRect TStringGrid::CellRect(int col, int row) const
{
    // The size leaves out the lines. Section and cell positions count from the header or the
    // viewport, so that widget's own position is added to get coordinates in the grid widget.
    const QSize size(m_colWidth, m_rowHeight);
    if (col == 0 && row == 0)
        return QRect(m_corner ? m_corner->pos() : contentsRect().topLeft(), size);
    if (row == 0)
        return QRect(m_top->pos() + QPoint(m_top->sectionViewportPosition(col - 1), 0), size);
    if (col == 0)
        return QRect(m_left->pos() + QPoint(0, m_left->sectionViewportPosition(row - 1)), size);
    return QRect(viewport()->pos() + QPoint(columnViewportPosition(col - 1), rowViewportPosition(row - 1)), size);
}

void TStringGrid::PaintCell(QPainter &p, int col, int row, const QRect &rect, bool focused) const
{
    // With a column width of 200 and a row height of 24, a rect of 201 by 25 at (0, 0) gives a
    // cell from 0 to 199 and 0 to 23. The lines then go to x = 200 and y = 24, since right() and
    // bottom() are the last pixels inside.
    const QRect cell(rect.topLeft(), QSize(m_colWidth, m_rowHeight));
    if (DrawCell) {
        TGridCellState state;
        state.Fixed = col == 0 || row == 0;
        state.Focused = !state.Fixed && focused;
        // The clip is intersected so that one set by the view still holds. The restore must come
        // before the lines: they lie outside the cell and this clip would cut them off.
        p.save();
        p.setClipRect(cell, Qt::IntersectClip);
        DrawCell(p, col, row, cell, state);
        p.restore();
    }
    p.setPen(Skin::GridLine);
    p.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
    p.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
}

void TStringGrid::paintEvent(QPaintEvent *event)
{
    {
        // This painter must end before the base class opens its own on the same viewport, hence
        // the block. The fill covers the ground beyond the last cells.
        QPainter p(viewport());
        p.fillRect(event->rect(), Skin::GridGround);
    }
    QTableView::paintEvent(event);
}

bool TStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the event from the button, so it neither paints its own look nor reacts
    // to the press.
    if (watched == m_corner && m_corner) {
        if (event->type() == QEvent::Paint) {
            QPainter p(m_corner);
            p.fillRect(m_corner->rect(), Skin::GridGround);
            if (RowCount() > 0 && ColCount() > 0)
                PaintCell(p, 0, 0, m_corner->rect(), false);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}
