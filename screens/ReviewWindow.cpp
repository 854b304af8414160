#include "screens/ReviewWindow.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "ui/Skin.h"
#include "ui/Widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// Whether an entry of the list is a right answer (bool); Qt::UserRole holds its position in the test.
constexpr int kRightRole = Qt::UserRole + 1;

// An entry of the list on one line: its mark in green or red, then the number and the start of
// the question, cut with an ellipsis. A mistake lies on the colour of a failed result, darker
// while selected; the selected entry has a brown bar at its left.
class TEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), QFontMetrics(option.font).height() + 10);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool right = index.data(kRightRole).toBool();
        const QVariant ground = index.data(Qt::BackgroundRole);
        painter->save();
        if (selected)
            painter->fillRect(option.rect, right ? QColor(0xE6, 0xCF, 0x95) : ground.value<QBrush>().color().darker(112));
        else if (ground.isValid())
            painter->fillRect(option.rect, ground.value<QBrush>());
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, QColor(0xF3, 0xE5, 0xBC));
        if (selected)
            painter->fillRect(QRect(option.rect.topLeft(), QSize(4, option.rect.height())), QColor(0x6E, 0x4A, 0x12));
        painter->setPen(QColor(0xE8, 0xD7, 0xA8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

        const QString text = index.data(Qt::DisplayRole).toString();
        const QString mark = text.left(1);
        const QFontMetrics metrics(option.font);
        const QRect lines = option.rect.adjusted(10, 0, -6, 0);
        painter->setFont(option.font);
        painter->setPen(right ? QColor(0x1E, 0x7A, 0x2E) : QColor(0x9E, 0x17, 0x17));
        painter->drawText(lines, Qt::AlignLeft | Qt::AlignVCenter, mark);
        const int indent = metrics.horizontalAdvance(QStringLiteral("✗ "));
        const QRect rest = lines.adjusted(indent, 0, 0, 0);
        painter->setPen(QColor(Qt::black));
        painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text.mid(2), Qt::ElideRight, rest.width()));
        painter->restore();
    }
};

// The plate of an option: the right one in the colour of a passed result, a wrong choice in
// that of a failed one, the others on the page's cream.
QString PlateStyle(const QColor &ground, const QColor &border)
{
    return QStringLiteral("QFrame#reviewPlate { background: %1; border: 1px solid %2; border-radius: 8px; }")
        .arg(ground.name(), border.name());
}

QLabel *TextLabel(QWidget *parent, const char *name, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setStyleSheet(Skin::LabelStyle(colour));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString CategoryName(const TExamBank &bank, const TQuestion &question)
{
    const qint32 category = question.CategoryId - 1;
    return category >= 0 && category < bank.Categories.size() ? bank.Categories[category].Name : QString();
}
} // namespace

TReviewWindow::TReviewWindow(const TExamBank &bank, const TBankFolder &folder, const QString &title,
                             const QVector<TReviewItem> &items, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_bank(bank), m_folder(folder), m_items(items)
{
    setObjectName(QStringLiteral("reviewWindow"));
    setWindowTitle(QStringLiteral("Разбор теста"));
    const QVector<qsizetype> order = ListOrder(m_items, m_bank.Questions.size());
    qsizetype right = 0;
    for (const qsizetype position : order)
        right += m_items[position].Right ? 1 : 0;

    auto *heading = new QLabel(QStringLiteral("Разбор: %1 — правильно %2 из %3").arg(title).arg(right).arg(order.size()), this);
    heading->setObjectName(QStringLiteral("reviewTitle"));
    heading->setFont(Skin::Font(17, true));
    heading->setStyleSheet(Skin::LabelStyle(Skin::TextBrown));
    heading->setWordWrap(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("reviewList"));
    m_list->setAccessibleName(QStringLiteral("Вопросы теста"));
    m_list->setFont(Skin::Font(12, true));
    m_list->setFixedWidth(290);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new TEntryDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: #FBF4DE; border: 1px solid #8C6A2A; }"));
    const QColor failed = Skin::ResultColour(TResultMeaning::Failed);
    for (const qsizetype position : order) {
        const TReviewItem &item = m_items[position];
        const QString text = ShownText(m_bank.Questions[item.Question].Text.simplified(), TBankFolder::MaxShownQuestionChars);
        // An added question of the exam as held today says so after its number.
        const QString number = QString::number(position + 1) + (item.Added ? QStringLiteral(" (доп.)") : QString());
        auto *entry = new QListWidgetItem(QStringLiteral("%1 %2. %3").arg(item.Right ? QStringLiteral("✓") : QStringLiteral("✗"), number, text), m_list);
        entry->setData(Qt::UserRole, qint64(position));
        entry->setData(kRightRole, item.Right);
        entry->setData(Qt::AccessibleTextRole, QStringLiteral("Вопрос %1%2: %3. %4")
                                                   .arg(QString::number(position + 1),
                                                        item.Added ? QStringLiteral(", дополнительный") : QString(),
                                                        item.Right ? QStringLiteral("верно") : QStringLiteral("ошибка"), text));
        entry->setToolTip(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        if (!item.Right)
            entry->setBackground(failed);
    }

    // The opened question, on a page that scrolls when its texts are long.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("reviewPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#reviewPage { background: #FBF4DE; }"));
    m_info = TextLabel(page, "reviewInfo", Skin::Font(12, true), Skin::DeepBrown);
    m_picture = new QLabel(page);
    m_picture->setObjectName(QStringLiteral("reviewPicture"));
    m_picture->setAccessibleName(QStringLiteral("Рисунок к вопросу"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setProperty("picture", true);
    m_question = TextLabel(page, "reviewQuestion", Skin::Font(15, true), Skin::TextBrown);
    m_options = new QWidget(page);
    m_options->setObjectName(QStringLiteral("reviewOptions"));
    m_optionRows = new QVBoxLayout(m_options);
    m_optionRows->setContentsMargins(0, 0, 0, 0);
    m_optionRows->setSpacing(6);
    m_commentTitle = TextLabel(page, "reviewCommentTitle", Skin::Font(14, true), Skin::TextBrown);
    m_commentTitle->setText(QStringLiteral("Пояснение"));
    m_comment = TextLabel(page, "reviewComment", Skin::Font(13), Skin::TextBrown);
    m_comment->setStyleSheet(Skin::NoticeStyle() + QStringLiteral(" QLabel { padding: 8px 10px; }"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 12, 16, 16);
    pageLayout->setSpacing(10);
    pageLayout->addWidget(m_info);
    pageLayout->addWidget(m_picture);
    pageLayout->addWidget(m_question);
    pageLayout->addWidget(m_options);
    pageLayout->addSpacing(4);
    pageLayout->addWidget(m_commentTitle);
    pageLayout->addWidget(m_comment);
    pageLayout->addStretch(1);

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("reviewArea"));
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setStyleSheet(QStringLiteral("QScrollArea#reviewArea { border: 1px solid #8C6A2A; background: #FBF4DE; }"));
    m_area->setWidget(page);

    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("closeBtn"));
    m_close->setFont(Skin::Font(13, true));
    m_close->setMinimumSize(110, 32);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoDefault(false);

    auto *hint = new QLabel(QStringLiteral("Сначала вопросы с ошибками, затем отвеченные верно"), this);
    hint->setObjectName(QStringLiteral("reviewHint"));
    hint->setFont(Skin::Font(11));
    hint->setStyleSheet(Skin::LabelStyle(Skin::DeepBrown));

    auto *middle = new QHBoxLayout;
    middle->setSpacing(10);
    middle->addWidget(m_list);
    middle->addWidget(m_area, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (const QListWidgetItem *entry = m_list->item(row))
            Open(entry->data(Qt::UserRole).toLongLong());
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumSize(720, 460);
    resize(900, 600);
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
    } else {
        m_info->setText(QStringLiteral("В этом тесте нет вопросов для разбора."));
        for (QWidget *widget : QList<QWidget *>{m_picture, m_question, m_options, m_commentTitle, m_comment})
            widget->hide();
    }
    m_list->setFocus(Qt::OtherFocusReason);
}

QPixmap TReviewWindow::Fitted(const QPixmap &picture, qreal devicePixelRatio)
{
    const QSize room(PictureWidth, PictureHeight);
    if (picture.width() <= room.width() && picture.height() <= room.height())
        return picture;
    QPixmap fitted = picture.scaled(room * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(devicePixelRatio);
    return fitted;
}

QVector<qsizetype> TReviewWindow::ListOrder(const QVector<TReviewItem> &items, qsizetype questions)
{
    QVector<qsizetype> wrong, right;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].Question < 0 || items[i].Question >= questions)
            continue;
        (items[i].Right ? right : wrong).append(i);
    }
    return wrong + right;
}

void TReviewWindow::Open(qsizetype position)
{
    if (position < 0 || position >= m_items.size())
        return;
    const TReviewItem &item = m_items[position];
    const TQuestion &question = m_bank.Questions[item.Question];
    const QString category = CategoryName(m_bank, question);
    m_info->setText(QStringLiteral("Вопрос %1 из %2").arg(position + 1).arg(m_items.size())
                    + (item.Added ? QStringLiteral(" · дополнительный") : QString())
                    + (category.isEmpty() ? QString() : QStringLiteral(" · ") + category));

    const QPixmap picture = Controls::LoadPixmap(m_folder.PictureFile(question.Id));
    if (picture.isNull()) {
        m_picture->clear();
        m_picture->hide();
    } else {
        m_picture->setPixmap(Fitted(picture, devicePixelRatioF()));
        m_picture->show();
    }
    m_question->setText(ShownText(question.Text, TBankFolder::MaxShownQuestionChars));
    ShowOptions(item);
    const QString comment = ShownText(question.Comment.trimmed(), TBankFolder::MaxShownCommentChars);
    m_comment->setText(comment);
    m_comment->setVisible(!comment.isEmpty());
    m_commentTitle->setVisible(!comment.isEmpty());
    m_area->verticalScrollBar()->setValue(0);
}

void TReviewWindow::ShowOptions(const TReviewItem &item)
{
    const TQuestion &question = m_bank.Questions[item.Question];
    for (QWidget *plate : m_options->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete plate;
    const qsizetype rightIndex = question.CorrectAnswer; // out of range: no option is marked right
    const QColor passed = Skin::ResultColour(TResultMeaning::Passed);
    const QColor failed = Skin::ResultColour(TResultMeaning::Failed);
    for (qsizetype k = 0; k < question.Answers.size(); ++k) {
        const bool chosen = item.Chosen == k + 1;
        const bool right = k == rightIndex;
        auto *plate = new QFrame(m_options);
        plate->setObjectName(QStringLiteral("reviewPlate"));
        if (right)
            plate->setStyleSheet(PlateStyle(passed, passed.darker(150)));
        else if (chosen)
            plate->setStyleSheet(PlateStyle(failed, failed.darker(150)));
        else
            plate->setStyleSheet(PlateStyle(Skin::Cream, Skin::LightGolden));
        const QString number = QString::number(k + 1);
        QLabel *digit = TextLabel(plate, "reviewNumber", Skin::Font(13, true), Skin::TextBrown);
        digit->setText(number + QLatin1Char('.'));
        digit->setWordWrap(false);
        digit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        digit->setMinimumWidth(QFontMetrics(digit->font()).horizontalAdvance(QStringLiteral("5.")) + 4);
        const QString text = ShownText(question.Answers[k], TBankFolder::MaxShownOptionChars);
        QLabel *label = TextLabel(plate, "", Skin::Font(13, chosen || right), QColor(Qt::black));
        label->setObjectName(QStringLiteral("reviewOption") + number);
        label->setText(text);
        QString mark, spoken;
        if (chosen && right) {
            mark = QStringLiteral("Ваш ответ — правильный");
            spoken = QStringLiteral(" — Ваш ответ, правильный ответ");
        } else if (chosen) {
            mark = QStringLiteral("Ваш ответ");
            spoken = QStringLiteral(" — Ваш ответ");
        } else if (right) {
            mark = QStringLiteral("Правильный ответ");
            spoken = QStringLiteral(" — правильный ответ");
        }
        label->setAccessibleName(text + spoken);
        auto *row = new QHBoxLayout(plate);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(6);
        row->addWidget(digit, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        if (!mark.isEmpty()) {
            QLabel *badge = TextLabel(plate, "", Skin::Font(12, true), right ? passed.darker(260) : failed.darker(220));
            badge->setObjectName(QStringLiteral("reviewMark") + number);
            badge->setText(mark);
            badge->setWordWrap(false);
            row->addWidget(badge, 0, Qt::AlignTop | Qt::AlignRight);
        }
        m_optionRows->addWidget(plate);
    }
}
