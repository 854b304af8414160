#include "screens/SearchWindow.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/Boxes.h"
#include "exam/Study.h"
#include "ui/Skin.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// What an item of the results keeps besides its question (Qt::UserRole).
constexpr int kHeaderRole = Qt::UserRole + 1;    // «Билет 12, вопрос 5 · Дорожные знаки»
constexpr int kTextRole = Qt::UserRole + 2;      // the question's text on one line
constexpr int kFavouriteRole = Qt::UserRole + 3; // bool

const QString kStar = QStringLiteral("★");
const QColor kStarColour{0xC2, 0x7C, 0x0E};

// A result in two lines: the place and category in bold, the star of a favourite before them,
// and the question's text below, each cut with an ellipsis at the list's width. The ground is
// the style's, as the list's style sheet gives it.
class TResultDelegate : public QStyledItemDelegate {
public:
    explicit TResultDelegate(QObject *parent)
        : QStyledItemDelegate(parent), m_header(Skin::Font(12, true)), m_text(Skin::Font(12))
    {
    }

    static constexpr int Padding = 6; // above, below and between the lines
    static constexpr int Left = 24;   // room for the star
    static constexpr int Right = 8;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int height = QFontMetrics(m_header).height() + QFontMetrics(m_text).height() + 3 * Padding;
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem ground(option);
        initStyleOption(&ground, index);
        ground.text.clear();
        ground.icon = QIcon();
        const QWidget *widget = ground.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, widget);

        const QFontMetrics header(m_header), text(m_text);
        const QRect lines = option.rect.adjusted(Left, Padding, -Right, -Padding);
        const QRect first(lines.left(), lines.top(), lines.width(), header.height());
        const QRect second(lines.left(), first.bottom() + 1 + Padding, lines.width(), text.height());
        painter->save();
        if (option.state & QStyle::State_Selected) // a brown bar at its left, as in the review's list
            painter->fillRect(QRect(option.rect.topLeft(), QSize(4, option.rect.height() - 1)), QColor(0x6E, 0x4A, 0x12));
        painter->setFont(m_header);
        if (index.data(kFavouriteRole).toBool()) {
            painter->setFont(Skin::Font(15));
            painter->setPen(kStarColour);
            painter->drawText(QRect(option.rect.left(), first.top(), Left, first.height()), Qt::AlignCenter, kStar);
            painter->setFont(m_header);
        }
        painter->setPen(Skin::TextBrown);
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                          header.elidedText(index.data(kHeaderRole).toString(), Qt::ElideRight, first.width()));
        painter->setFont(m_text);
        painter->setPen(QColor(Qt::black));
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          text.elidedText(index.data(kTextRole).toString(), Qt::ElideRight, second.width()));
        painter->restore();
    }

private:
    QFont m_header;
    QFont m_text;
};

QString Heading(const TQuestionSearch::THit &hit)
{
    const QString place = hit.Place.isEmpty() ? QStringLiteral("Вне билетов") : hit.Place;
    QString heading = hit.Category.isEmpty() ? place : place + QStringLiteral(" · ") + hit.Category;
    if (const QString found = hit.FoundText(); !found.isEmpty())
        heading += QStringLiteral(" · ") + found;
    return heading;
}
} // namespace

TSearchWindow::TSearchWindow(const TExamBank &bank, TStudy &study, IBoxes &boxes, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_bank(bank), m_study(study), m_boxes(boxes), m_search(bank)
{
    setObjectName(QStringLiteral("searchWindow"));
    setWindowTitle(QStringLiteral("Поиск вопросов"));
    const QString brown = Skin::TextBrown.name();

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setAccessibleName(QStringLiteral("Строка поиска"));
    m_edit->setPlaceholderText(QStringLiteral("Слова из вопроса, ответа или пояснения, или номер: 12 5"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setFont(Skin::Font(14));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: #FFF9E8; border: 1px solid #8C6A2A;"
                                         " border-radius: 6px; padding: 4px 8px; }"
                                         " QLineEdit:focus { border: 2px solid #6E4A12; padding: 3px 7px; }")
                              .arg(brown));
    m_edit->installEventFilter(this);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("searchCount"));
    m_count->setFont(Skin::Font(12, true));
    m_count->setStyleSheet(Skin::LabelStyle(Skin::TextBrown));

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setAccessibleName(QStringLiteral("Найденные вопросы"));
    m_results->setItemDelegate(new TResultDelegate(m_results));
    m_results->setUniformItemSizes(true);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setStyleSheet(QStringLiteral("QListWidget { background: #FBF4DE; border: 1px solid #8C6A2A; }"
                                            " QListWidget::item { border-bottom: 1px solid #E8D7A8; }"
                                            " QListWidget::item:hover { background: #F3E5BC; }"
                                            " QListWidget::item:selected { background: #E6CF95; }"));

    m_favourite = new QPushButton(QStringLiteral("В избранное"), this);
    m_favourite->setObjectName(QStringLiteral("favouriteToggleBtn"));
    m_favourite->setToolTip(QStringLiteral("Отметить вопрос или снять отметку (Ctrl+D)"));
    m_practise = new QPushButton(Controls::ResourceIcon(QStringLiteral(":/pictures/btn_answer.png")),
                                 QStringLiteral("Тренировать"), this);
    m_practise->setObjectName(QStringLiteral("practiseBtn"));
    m_practise->setToolTip(QStringLiteral("Ответить на этот вопрос (Enter)"));
    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("closeBtn"));
    for (QPushButton *button : {m_favourite, m_practise, m_close}) {
        button->setFont(Skin::Font(13, true));
        button->setMinimumHeight(32);
        button->setCursor(Qt::PointingHandCursor);
    }
    // The caption changes with the question; the button keeps the width of the longer one.
    m_favourite->setMinimumWidth(QFontMetrics(m_favourite->font()).horizontalAdvance(QStringLiteral("Убрать из избранного")) + 36);
    m_practise->setMinimumWidth(140);
    m_close->setMinimumWidth(110);
    // Enter anywhere but on another button practises the selected question.
    m_practise->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_favourite);
    buttons->addStretch(1);
    buttons->addWidget(m_practise);
    buttons->addSpacing(8);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(m_edit);
    layout->addWidget(m_count);
    layout->addWidget(m_results, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &query) { Guarded(m_boxes, [&] { Search(query); }); });
    connect(m_results, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    // Enter on a result reaches the default button; a double click is the list's own.
    connect(m_results, &QListWidget::itemDoubleClicked, this, [this] { Guarded(m_boxes, [this] { Practise(); }); });
    Controls::OnSignal(m_practise, &QPushButton::clicked, this, m_boxes, [this] { Practise(); });
    Controls::OnSignal(m_favourite, &QPushButton::clicked, this, m_boxes, [this] { ToggleFavourite(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    Controls::OnSignal(toggle, &QShortcut::activated, this, m_boxes, [this] { ToggleFavourite(); });

    Search(QString());
    setMinimumSize(560, 380);
    resize(720, 520);
    m_edit->setFocus(Qt::OtherFocusReason);
}

QString TSearchWindow::CountText(const QString &query, qsizetype found)
{
    if (query.trimmed().isEmpty())
        return QStringLiteral("Введите слова из вопроса или его номер, например 12 5");
    if (found == 0)
        return QStringLiteral("Ничего не найдено");
    if (found > MaxListed)
        return QStringLiteral("Найдено: %1, показаны первые %2").arg(found).arg(MaxListed);
    return QStringLiteral("Найдено: %1").arg(found);
}

void TSearchWindow::Search(const QString &query)
{
    const QVector<TQuestionSearch::THit> hits = m_search.Find(query);
    m_count->setText(CountText(query, hits.size()));
    m_results->setUpdatesEnabled(false);
    m_results->clear();
    const qsizetype listed = std::min(hits.size(), MaxListed);
    for (qsizetype i = 0; i < listed; ++i) {
        const TQuestionSearch::THit &hit = hits[i];
        if (hit.QuestionIndex < 0 || hit.QuestionIndex >= m_bank.Questions.size())
            continue;
        const QString text = ShownText(m_bank.Questions[hit.QuestionIndex].Text.simplified(),
                                       TBankFolder::MaxShownQuestionChars);
        const QString heading = Heading(hit);
        auto *item = new QListWidgetItem(heading + QLatin1Char('\n') + text);
        item->setData(Qt::UserRole, hit.QuestionIndex);
        item->setData(kHeaderRole, heading);
        item->setData(kTextRole, text);
        // Rich text, so that the tip wraps a long question into lines.
        item->setToolTip(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        MarkFavourite(item, m_study.IsFavourite(hit.QuestionIndex));
        m_results->addItem(item);
    }
    m_results->setUpdatesEnabled(true);
    if (m_results->count() > 0)
        m_results->setCurrentRow(0);
    SelectionChanged();
}

void TSearchWindow::MarkFavourite(QListWidgetItem *item, bool favourite) const
{
    item->setData(kFavouriteRole, favourite);
    const QString heading = item->data(kHeaderRole).toString().replace(QStringLiteral(" · "), QStringLiteral(". "));
    item->setData(Qt::AccessibleTextRole, QStringLiteral("%1.%2 %3")
                                               .arg(heading, favourite ? QStringLiteral(" В избранном.") : QString(),
                                                    item->data(kTextRole).toString()));
}

qint32 TSearchWindow::Selected() const
{
    const QListWidgetItem *item = m_results->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void TSearchWindow::SelectionChanged()
{
    const qint32 question = Selected();
    m_practise->setEnabled(question >= 0);
    m_favourite->setEnabled(question >= 0);
    m_favourite->setText(question >= 0 && m_study.IsFavourite(question) ? QStringLiteral("Убрать из избранного")
                                                                       : QStringLiteral("В избранное"));
}

void TSearchWindow::Practise()
{
    const qint32 question = Selected();
    if (question < 0)
        return;
    emit practiseRequested(question);
    accept();
}

void TSearchWindow::ToggleFavourite()
{
    const qint32 question = Selected();
    if (question < 0)
        return;
    if (!m_study.SetFavourite(question, !m_study.IsFavourite(question))) {
        const QString problem = m_study.TakeProblem();
        if (!problem.isEmpty())
            m_boxes.ShowMessage(problem);
    }
    // Copies of a question share its mark: every item is shown anew.
    for (int row = 0; row < m_results->count(); ++row) {
        QListWidgetItem *item = m_results->item(row);
        MarkFavourite(item, m_study.IsFavourite(item->data(Qt::UserRole).toInt()));
    }
    SelectionChanged();
}

bool TSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows in the search line move through the results, as in the list itself.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(m_results, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
