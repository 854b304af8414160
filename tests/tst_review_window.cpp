// The review of a finished test: the mistakes listed first, the opened question with its
// picture, the learner's answer and the right one marked in their colours, the explanation, and
// items that name no question of the bank left out.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "screens/ReviewWindow.h"
#include "support/TestUtil.h"
#include "ui/Skin.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Six questions «Вопрос N» (id N) in two categories, each with three answers («Верный ответ N»
// first and right), the explanation «Пояснение N», and a bank folder for their pictures.
struct TReviewFixture {
    TReviewFixture() : Folder(Dir.path()) { Bank.LoadExamDataFromBytes(TestUtil::BankXml(6, 2, 1)); }

    // Question id's picture: a solid one of that size, or bytes that are no picture.
    void WritePicture(qint32 id, const QString &kind, QSize size) const
    {
        QVERIFY(QDir().mkpath(Dir.path() + u"/pictures"_s));
        const QString path = Folder.PictureFile(id);
        if (kind == u"broken") {
            QVERIFY(TestUtil::WriteFile(path, QByteArray("\xff\xd8\xff\xe0 not really a picture")));
        } else if (kind == u"picture") {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            QVERIFY(image.save(path, "JPG"));
        }
    }
    TReviewWindow *Open(const QVector<TReviewItem> &items)
    {
        Window = std::make_unique<TReviewWindow>(Bank, Folder, u"Проверка знаний"_s, items, nullptr);
        Window->show();
        return Window.get();
    }
    QListWidget *List() const { return TestUtil::Child<QListWidget>(Window.get(), "reviewList"); }
    QString Text(const char *name) const { return TestUtil::Child<QLabel>(Window.get(), name)->text(); }
    bool Shown(const char *name) const { return TestUtil::Child<QWidget>(Window.get(), name)->isVisible(); }
    // The options' labels in their order.
    QList<QLabel *> Options() const
    {
        QList<QLabel *> labels;
        for (int k = 1; QLabel *label = Window->findChild<QLabel *>(u"reviewOption"_s + QString::number(k)); ++k)
            labels << label;
        return labels;
    }

    QTemporaryDir Dir;
    TBankFolder Folder;
    TExamBank Bank;
    std::unique_ptr<TReviewWindow> Window;
};

// The ground of the plate that an option's label is on, left of its number.
QColor PlateGround(const QLabel *option)
{
    QWidget *plate = option->parentWidget();
    return plate->grab().toImage().pixelColor(4, plate->height() / 2);
}
} // namespace

class TestReviewWindow : public QObject {
    Q_OBJECT
private slots:
    void listsMistakesFirst();
    void addedQuestionsMarked();
    void opened_data();
    void opened();
    void opensTheSelected();
};

void TestReviewWindow::listsMistakesFirst()
{
    TReviewFixture f;
    // Two items name no question of the bank: left out, and the others keep their numbers.
    f.Open({{0, 1, true}, {1, 2, false}, {99, 1, false}, {2, 1, true}, {3, 3, false}, {-1, 1, true}});
    QCOMPARE(f.Window->windowTitle(), u"Разбор теста"_s);
    QCOMPARE(f.Text("reviewTitle"), u"Разбор: Проверка знаний — правильно 2 из 4"_s);
    QStringList shown, spoken;
    for (int row = 0; row < f.List()->count(); ++row) {
        shown << f.List()->item(row)->text();
        spoken << f.List()->item(row)->data(Qt::AccessibleTextRole).toString();
    }
    QCOMPARE(shown, (QStringList{u"✗ 2. Вопрос 2"_s, u"✗ 5. Вопрос 4"_s, u"✓ 1. Вопрос 1"_s, u"✓ 4. Вопрос 3"_s}));
    QCOMPARE(spoken, (QStringList{u"Вопрос 2: ошибка. Вопрос 2"_s, u"Вопрос 5: ошибка. Вопрос 4"_s,
                                  u"Вопрос 1: верно. Вопрос 1"_s, u"Вопрос 4: верно. Вопрос 3"_s}));
    // The mistakes in the colour of a failed result, the right answers on the list's own ground.
    const QColor failed = Skin::ResultColour(TResultMeaning::Failed);
    const QImage list = f.List()->viewport()->grab().toImage();
    for (int row = 0; row < f.List()->count(); ++row) {
        const QRect rect = f.List()->visualItemRect(f.List()->item(row));
        const QColor ground = list.pixelColor((QPointF(rect.right() - 2, rect.center().y()) * list.devicePixelRatio()).toPoint());
        if (row == 0) // selected: the selection's ground; the mark still says it
            continue;
        QVERIFY2((ground == failed) == (row < 2), qPrintable(u"row %1: %2"_s.arg(row).arg(ground.name())));
    }
    // The first mistake is open.
    QCOMPARE(f.List()->currentRow(), 0);
    QCOMPARE(f.Text("reviewQuestion"), u"Вопрос 2"_s);
    QCOMPARE(f.Text("reviewInfo"), u"Вопрос 2 из 6 · Категория 2"_s);
}

// The added questions of the exam as held today say so in the list, to a screen reader and over
// the question opened.
void TestReviewWindow::addedQuestionsMarked()
{
    TReviewFixture f;
    f.Open({{0, 1, true, false}, {1, 2, false, true}, {2, 1, true, true}});
    QStringList shown, spoken;
    for (int row = 0; row < f.List()->count(); ++row) {
        shown << f.List()->item(row)->text();
        spoken << f.List()->item(row)->data(Qt::AccessibleTextRole).toString();
    }
    QCOMPARE(shown, (QStringList{u"✗ 2 (доп.). Вопрос 2"_s, u"✓ 1. Вопрос 1"_s, u"✓ 3 (доп.). Вопрос 3"_s}));
    QCOMPARE(spoken, (QStringList{u"Вопрос 2, дополнительный: ошибка. Вопрос 2"_s, u"Вопрос 1: верно. Вопрос 1"_s,
                                  u"Вопрос 3, дополнительный: верно. Вопрос 3"_s}));
    QCOMPARE(f.Text("reviewInfo"), u"Вопрос 2 из 3 · дополнительный · Категория 2"_s);
}

void TestReviewWindow::opened_data()
{
    QTest::addColumn<qint32>("chosen");
    QTest::addColumn<bool>("right");
    QTest::addColumn<qint32>("correct"); // the question's CorrectAnswer
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("shownSize"); // empty: no picture shown
    QTest::addColumn<QStringList>("names"); // the options' accessible names
    QTest::addColumn<QString>("grounds");   // per option: r right, w wrong choice, . neither
    const QString plain1 = u"Верный ответ 1"_s, plain2 = u"Неверный ответ 1"_s, plain3 = u"Ещё один неверный ответ 1"_s;
    const QString keep = u"Пояснение 1"_s;
    QTest::newRow("a wrong answer, a picture wider than its room")
        << 2 << false << 0 << keep << u"picture"_s << QSize(800, 300) << QSize(400, 150)
        << QStringList{plain1 + u" — правильный ответ"_s, plain2 + u" — Ваш ответ"_s, plain3} << u"rw."_s;
    QTest::newRow("the right answer, a small picture at its own size")
        << 1 << true << 0 << keep << u"picture"_s << QSize(200, 100) << QSize(200, 100)
        << QStringList{plain1 + u" — Ваш ответ, правильный ответ"_s, plain2, plain3} << u"r.."_s;
    QTest::newRow("the right answer, a picture taller than its room")
        << 1 << true << 0 << keep << u"picture"_s << QSize(300, 600) << QSize(150, 300)
        << QStringList{plain1 + u" — Ваш ответ, правильный ответ"_s, plain2, plain3} << u"r.."_s;
    QTest::newRow("no answer given, no picture")
        << 0 << false << 0 << keep << u"none"_s << QSize() << QSize()
        << QStringList{plain1 + u" — правильный ответ"_s, plain2, plain3} << u"r.."_s;
    QTest::newRow("a file that is no picture")
        << 3 << false << 0 << keep << u"broken"_s << QSize() << QSize()
        << QStringList{plain1 + u" — правильный ответ"_s, plain2, plain3 + u" — Ваш ответ"_s} << u"r.w"_s;
    QTest::newRow("the right answer beyond the options")
        << 3 << false << 7 << keep << u"none"_s << QSize() << QSize()
        << QStringList{plain1, plain2, plain3 + u" — Ваш ответ"_s} << u"..w"_s;
    QTest::newRow("the choice beyond the options")
        << 9 << false << 1 << keep << u"none"_s << QSize() << QSize()
        << QStringList{plain1, plain2 + u" — правильный ответ"_s, plain3} << u".r."_s;
    QTest::newRow("no explanation")
        << 2 << false << 0 << u"  "_s << u"none"_s << QSize() << QSize()
        << QStringList{plain1 + u" — правильный ответ"_s, plain2 + u" — Ваш ответ"_s, plain3} << u"rw."_s;
}

void TestReviewWindow::opened()
{
    QFETCH(qint32, chosen);
    QFETCH(bool, right);
    QFETCH(qint32, correct);
    QFETCH(QString, comment);
    QFETCH(QString, picture);
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, shownSize);
    QFETCH(QStringList, names);
    QFETCH(QString, grounds);
    TReviewFixture f;
    f.Bank.Questions[0].CorrectAnswer = correct;
    f.Bank.Questions[0].Comment = comment;
    f.WritePicture(1, picture, pictureSize);
    f.Open({{0, chosen, right}});

    QCOMPARE(f.Text("reviewQuestion"), u"Вопрос 1"_s);
    auto *shownPicture = TestUtil::Child<QLabel>(f.Window.get(), "reviewPicture");
    QCOMPARE(shownPicture->isVisible(), !shownSize.isEmpty());
    if (!shownSize.isEmpty())
        QCOMPARE(shownPicture->pixmap().deviceIndependentSize().toSize(), shownSize);
    QCOMPARE(shownPicture->accessibleName(), u"Рисунок к вопросу"_s);

    const QList<QLabel *> options = f.Options();
    QStringList got;
    for (const QLabel *option : options)
        got << option->accessibleName();
    QCOMPARE(got, names);
    for (qsizetype k = 0; k < options.size(); ++k) {
        QVERIFY(options[k]->isVisible());
        const QColor expected = grounds[k] == u'r' ? Skin::ResultColour(TResultMeaning::Passed)
                              : grounds[k] == u'w' ? Skin::ResultColour(TResultMeaning::Failed)
                                                   : Skin::Cream;
        QCOMPARE(PlateGround(options[k]).name(), expected.name());
    }

    const bool explained = !comment.trimmed().isEmpty();
    QCOMPARE(f.Shown("reviewComment"), explained);
    QCOMPARE(f.Shown("reviewCommentTitle"), explained);
    if (explained)
        QCOMPARE(f.Text("reviewComment"), comment);
}

void TestReviewWindow::opensTheSelected()
{
    TReviewFixture f;
    f.WritePicture(2, u"picture"_s, QSize(300, 120));
    f.Bank.Questions[4].Answers = {u"Только так"_s, u"Иначе"_s};
    f.Open({{1, 3, false}, {4, 2, false}, {0, 1, true}});
    QCOMPARE(f.Options().size(), 3);
    QVERIFY(f.Shown("reviewPicture"));

    // Another question: its own options, none of the last one's left over, no picture.
    f.List()->setCurrentRow(1);
    QCOMPARE(f.Text("reviewQuestion"), u"Вопрос 5"_s);
    QCOMPARE(f.Options().size(), 2);
    QCOMPARE(TestUtil::Child<QWidget>(f.Window.get(), "reviewOptions")->findChildren<QLabel *>(QRegularExpression(u"^reviewOption"_s)).size(), 2);
    QCOMPARE(f.Options()[1]->accessibleName(), u"Иначе — Ваш ответ"_s);
    QVERIFY(!f.Shown("reviewPicture"));
    QCOMPARE(f.Text("reviewComment"), u"Пояснение 5"_s);

    // The arrows of the list open the next one.
    QTest::keyClick(f.List(), Qt::Key_Down);
    QCOMPARE(f.Text("reviewQuestion"), u"Вопрос 1"_s);
    QCOMPARE(f.Options()[0]->accessibleName(), u"Верный ответ 1 — Ваш ответ, правильный ответ"_s);

    QTest::keyClick(f.List(), Qt::Key_Escape);
    QVERIFY(!f.Window->isVisible());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::Apply(app);
    TestReviewWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_review_window.moc"
