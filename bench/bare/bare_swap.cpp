// The anchor of the next-question benchmark (bench/next_question.sh): a bare Qt window of the
// testing screen's size with a question label, four options and a picture, which shows the next
// question of a list on every Return. Every picture of the list is decoded and scaled into its
// box before the window is shown, so that a change is only setting texts and a ready pixmap.
//   bare_swap LIST
// LIST is UTF-8, one line per item: "Q\t" starts a question and gives its text, "A\t" an
// answer, "P\t" the picture's path (none: no picture). "\n" and "\\" in a text stand for a line
// break and a backslash.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QStringList>
#include <QTextStream>
#include <QVector>
#include <QWidget>

#include <array>
#include <cstdio>

namespace {

struct TItem {
    QString Text;
    QStringList Answers;
    QString PicturePath;
    QPixmap Picture;
};

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            ++i;
            out += text[i] == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ReadList(const QString &path, QVector<TItem> &items)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.size() < 2 || line[1] != QLatin1Char('\t'))
            continue;
        const QString value = Unescape(QStringView(line).mid(2));
        if (line[0] == QLatin1Char('Q'))
            items.append(TItem{value, {}, {}, {}});
        else if (items.isEmpty())
            continue;
        else if (line[0] == QLatin1Char('A'))
            items.last().Answers << value;
        else if (line[0] == QLatin1Char('P'))
            items.last().PicturePath = value;
    }
    return !items.isEmpty();
}

class TSwapWindow : public QWidget {
public:
    explicit TSwapWindow(QVector<TItem> items) : m_items(std::move(items))
    {
        setWindowTitle(QStringLiteral("BareSwap"));
        resize(1000, 700);
        m_question = new QLabel(this);
        m_question->setGeometry(48, 295, 460, 70);
        m_question->setWordWrap(true);
        m_question->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont bold = font();
        bold.setPixelSize(15);
        bold.setBold(true);
        m_question->setFont(bold);
        for (int k = 0; k < int(m_options.size()); ++k) {
            m_options[k] = new QRadioButton(this);
            m_options[k]->setGeometry(100, 405 + 35 * k, 880, 30);
        }
        m_picture = new QLabel(this);
        m_picture->setGeometry(QRect(523, 217, 460, 176));
        m_picture->setAlignment(Qt::AlignCenter);
        Show(0);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_shown = (m_shown + 1) % m_items.size();
        Show(m_shown);
    }

private:
    void Show(qsizetype n)
    {
        const TItem &item = m_items[n];
        m_question->setText(item.Text);
        for (int k = 0; k < int(m_options.size()); ++k) {
            QRadioButton *option = m_options[k];
            // An exclusive button unchecks only when exclusiveness is off for the moment.
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
            if (k < item.Answers.size()) {
                option->setText(item.Answers[k]);
                option->show();
            } else {
                option->hide();
            }
        }
        if (item.Picture.isNull())
            m_picture->clear();
        else
            m_picture->setPixmap(item.Picture);
    }

    QVector<TItem> m_items;
    qsizetype m_shown = 0;
    QLabel *m_question;
    std::array<QRadioButton *, 4> m_options;
    QLabel *m_picture;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QVector<TItem> items;
    if (argc != 2 || !ReadList(QString::fromLocal8Bit(argv[1]), items)) {
        std::fprintf(stderr, "usage: bare_swap LIST (a readable list of at least one question)\n");
        return 2;
    }
    const QSize box(460, 176);
    for (TItem &item : items) {
        if (item.PicturePath.isEmpty())
            continue;
        const QPixmap picture(item.PicturePath);
        if (picture.isNull()) {
            std::fprintf(stderr, "bare_swap: cannot read %s\n", qPrintable(item.PicturePath));
            return 1;
        }
        item.Picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    TSwapWindow window(std::move(items));
    window.show();
    return QApplication::exec();
}
