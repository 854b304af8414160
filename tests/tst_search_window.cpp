// The search window: results as the learner types, their count and its cap, the selection and
// the buttons it enables, practising a found question, and its favourite mark kept in the study
// record.

#include "bank/ExamBank.h"
#include "exam/Study.h"
#include "records/AnswerRecord.h"
#include "screens/SearchWindow.h"
#include "support/ScriptedBoxes.h"
#include "support/TestUtil.h"
#include "ui/Skin.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// 250 questions «Вопрос N» in 13 tickets of 20 (the last one short) and 4 categories, and
// two in no ticket, one of them with «ё» in its text.
TExamBank SearchBank()
{
    TExamBank bank;
    // The generated questions fill the tickets in order, so ticket t, place p is question (t - 1)
    // * 20 + p, and its index in Questions is one less. Ticket 12, place 5 is question 225 at
    // index 224. Ticket 13 gets only questions 241 to 250.
    bank.LoadExamDataFromBytes(TestUtil::BankXml(250, 4, 13, 20));
    for (const QString &text : {u"Ёлочка у обочины мешает обзору"_s, u"Где ставят знак аварийной остановки?"_s}) {
        TQuestion q;
        // The size is read before the append, so the ids go on without a gap: 251, then 252. No
        // ticket is set, which the window shows as «Вне билетов».
        q.Id = qint32(bank.Questions.size() + 1);
        q.CategoryId = 2;
        q.Text = text;
        q.Answers = {u"Здесь"_s, u"Там"_s};
        bank.Questions << q;
    }
    return bank;
}

// The window over the bank, with its study record in a temporary folder.
struct TSearchFixture {
    // An empty dataDir means the fixture's own temporary folder. A test that needs a prepared
    // folder passes its path and must keep that folder alive longer than the fixture.
    explicit TSearchFixture(const QString &dataDir = QString())
        : Bank(SearchBank()), Keys(QuestionKeys(Bank, QVector<QByteArray>())),
          Dir(dataDir.isEmpty() ? Temp.path() : dataDir), Study(NewStudy()),
          Window(std::make_unique<TSearchWindow>(Bank, *Study, Boxes, nullptr))
    {
        Window->show();
    }
    // Each call builds a separate study over the same folder, so a test can see what was really
    // written there and not just what the window's study holds in memory. The lambda captures the
    // fixture, so no study may outlive it. Its explicit return type makes it return a reference to
    // Keys; a deduced type would be a copy.
    std::unique_ptr<TStudy> NewStudy()
    {
        return std::make_unique<TStudy>(Bank, [this]() -> const QVector<QByteArray> & { return Keys; }, Dir);
    }

    QLineEdit *Edit() const { return TestUtil::Child<QLineEdit>(Window.get(), "searchEdit"); }
    QListWidget *Results() const { return TestUtil::Child<QListWidget>(Window.get(), "searchResults"); }
    QString Count() const { return TestUtil::Child<QLabel>(Window.get(), "searchCount")->text(); }
    QPushButton *Button(const char *name) const { return TestUtil::Child<QPushButton>(Window.get(), name); }
    // Types text into the search line key by key, as the learner does.
    void Type(const QString &text) const
    {
        for (const QChar c : text) {
            // QLineEdit inserts the text carried by the event, so Cyrillic letters need no key
            // code of their own. sendEvent delivers at once, and each character changes the text
            // separately, as in real typing.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Edit(), &press);
        }
    }
    // One text for each row, in list order, so an index into the result is a row number.
    QStringList Accessible() const
    {
        QStringList texts;
        for (int row = 0; row < Results()->count(); ++row)
            texts << Results()->item(row)->data(Qt::AccessibleTextRole).toString();
        return texts;
    }
    // The items keep the question's index in the bank under UserRole, counted from 0, not its id.
    // The result is -1 unless exactly one item is selected.
    qint32 SelectedQuestion() const
    {
        const QList<QListWidgetItem *> selected = Results()->selectedItems();
        return selected.size() == 1 ? selected.front()->data(Qt::UserRole).toInt() : -1;
    }

    // Members are built in this order and destroyed in reverse, and the constructor relies on it:
    // Bank comes before the Keys made from it, Dir may take its path from Temp, and Study needs
    // Bank, Keys and Dir. Window comes last, so it goes first, while the study and the boxes
    // passed to it still exist, and the temporary folder is removed after everything else.
    QTemporaryDir Temp;
    TExamBank Bank;
    QVector<QByteArray> Keys;
    QString Dir;
    TScriptedBoxes Boxes;
    std::unique_ptr<TStudy> Study;
    std::unique_ptr<TSearchWindow> Window;
};
} // namespace

// Every test builds its own fixture, so no search text, selection or favourite mark carries over
// from one test or data row to the next.
class TestSearchWindow : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void selection();
    void practises_data();
    void practises();
    void escapeCloses();
    void favourite_data();
    void favourite();
    void favouriteNotKept();
};

void TestSearchWindow::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("count");
    // The values must have exactly the column's type, hence the qsizetype casts in the rows: a
    // plain 0 would be an int, which QTest rejects.
    QTest::addColumn<qsizetype>("rows");
    QTest::addColumn<QString>("first"); // the first item's accessible text
    QTest::newRow("nothing typed") << QString() << u"Введите слова из вопроса или его номер, например 12 5"_s
                                   << qsizetype(0) << QString();
    QTest::newRow("«е» finds «ё»") << u"елочка"_s << u"Найдено: 1"_s << qsizetype(1)
                                   << u"Вне билетов. Категория 2. Ёлочка у обочины мешает обзору"_s;
    // The words come in the opposite order to the question's text and in another letter case, and
    // must still match.
    QTest::newRow("two words, each anywhere") << u"обзору ЁЛОЧКА"_s << u"Найдено: 1"_s << qsizetype(1)
                                              << u"Вне билетов. Категория 2. Ёлочка у обочины мешает обзору"_s;
    QTest::newRow("a ticket and a place") << u"12 5"_s << u"Найдено: 1"_s << qsizetype(1)
                                          << u"Билет 12, вопрос 5. Категория 1. Вопрос 225"_s;
    // Place 10 of ticket 13 is 12 * 20 + 10 = 250, the last question that has a ticket.
    QTest::newRow("the place in words") << u"Билет 13 вопрос 10"_s << u"Найдено: 1"_s << qsizetype(1)
                                        << u"Билет 13, вопрос 10. Категория 2. Вопрос 250"_s;
    QTest::newRow("a whole ticket") << u"билет 13"_s << u"Найдено: 10"_s << qsizetype(10)
                                    << u"Билет 13, вопрос 1. Категория 1. Вопрос 241"_s;
    // The count tells all the matches while the list stops at 200. The two questions outside the
    // tickets do not have the word, so 250 of the 252 are found.
    QTest::newRow("more than are listed") << u"вопрос"_s << u"Найдено: 250, показаны первые 200"_s << qsizetype(200)
                                          << u"Билет 1, вопрос 1. Категория 1. Вопрос 1"_s;
    QTest::newRow("no such question") << u"жираф"_s << u"Ничего не найдено"_s << qsizetype(0) << QString();
    // The bank has 13 tickets, so a well-formed ticket and place can still find nothing.
    QTest::newRow("no such place") << u"40 1"_s << u"Ничего не найдено"_s << qsizetype(0) << QString();
}

void TestSearchWindow::typing()
{
    QFETCH(QString, typed);
    QFETCH(QString, count);
    QFETCH(qsizetype, rows);
    QFETCH(QString, first);
    TSearchFixture f;
    // Something found before, so that every row shows the list replaced, not just filled.
    f.Type(u"вопрос 1"_s);
    QVERIFY(f.Results()->count() > 0);
    // For the row with nothing typed this is the last change of the text, so clearing alone has to
    // empty the list and bring back the hint.
    f.Edit()->clear();
    f.Type(typed);

    QCOMPARE(f.Count(), count);
    QCOMPARE(f.Results()->count(), rows);
    if (rows > 0)
        QCOMPARE(f.Accessible().front(), first);
    // The first result is selected at once; the buttons act on it.
    QCOMPARE(f.Results()->currentRow(), rows > 0 ? 0 : -1);
    QCOMPARE(f.Button("practiseBtn")->isEnabled(), rows > 0);
    QCOMPARE(f.Button("favouriteToggleBtn")->isEnabled(), rows > 0);
    QVERIFY(f.Boxes.Log.isEmpty());
}

void TestSearchWindow::selection()
{
    TSearchFixture f;
    f.Type(u"Билет 3"_s);
    QCOMPARE(f.Count(), u"Найдено: 20"_s);
    // Ticket 3 starts at index (3 - 1) * 20 = 40; two presses of Down lead to 42.
    QCOMPARE(f.SelectedQuestion(), 40);
    // The arrows in the search line move through the list, the text stays.
    QTest::keyClick(f.Edit(), Qt::Key_Down);
    QTest::keyClick(f.Edit(), Qt::Key_Down);
    QCOMPARE(f.SelectedQuestion(), 42);
    QCOMPARE(f.Edit()->text(), u"Билет 3"_s);

    // The buttons must follow the selection, not the mere presence of results: the list is still
    // full here. Enter must then neither ask for practice nor close the window.
    f.Results()->clearSelection();
    QCOMPARE(f.SelectedQuestion(), -1);
    QVERIFY(!f.Button("practiseBtn")->isEnabled());
    QVERIFY(!f.Button("favouriteToggleBtn")->isEnabled());
    QSignalSpy practised(f.Window.get(), &TSearchWindow::practiseRequested);
    QTest::keyClick(f.Edit(), Qt::Key_Return);
    QCOMPARE(practised.count(), 0);
    QVERIFY(f.Window->isVisible());

    QListWidgetItem *fifth = f.Results()->item(4);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself. Row 4 of ticket 3 is index 40 + 4 = 44.
    QTest::mouseClick(f.Results()->viewport(), Qt::LeftButton, {}, f.Results()->visualItemRect(fifth).center());
    QCOMPARE(f.SelectedQuestion(), 44);
    QVERIFY(f.Button("practiseBtn")->isEnabled());
    QVERIFY(f.Button("favouriteToggleBtn")->isEnabled());
}

void TestSearchWindow::practises_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the button") << u"button"_s;
    QTest::newRow("Enter in the search line") << u"enter in line"_s;
    QTest::newRow("Enter in the list") << u"enter in list"_s;
    QTest::newRow("a double click") << u"double click"_s;
}

void TestSearchWindow::practises()
{
    QFETCH(QString, how);
    TSearchFixture f;
    f.Type(u"Билет 12"_s);
    QTest::keyClick(f.Edit(), Qt::Key_Down); // the second result: not merely the first one
    // The spies record only what is emitted after they are made, so they have to stand before the
    // action.
    QSignalSpy practised(f.Window.get(), &TSearchWindow::practiseRequested);
    QSignalSpy accepted(f.Window.get(), &QDialog::accepted);
    if (how == u"button") {
        QTest::mouseClick(f.Button("practiseBtn"), Qt::LeftButton);
    } else if (how == u"enter in line") {
        QTest::keyClick(f.Edit(), Qt::Key_Return);
    } else if (how == u"enter in list") {
        f.Results()->setFocus();
        QTest::keyClick(f.Results(), Qt::Key_Return);
    } else {
        // As the platform gives it: the first click, then the second one as a double click.
        const QPoint at = f.Results()->visualItemRect(f.Results()->item(1)).center();
        QTest::mouseClick(f.Results()->viewport(), Qt::LeftButton, {}, at);
        // A single click only selects; practice starts with the double click.
        QCOMPARE(practised.count(), 0);
        QTest::mouseDClick(f.Results()->viewport(), Qt::LeftButton, {}, at);
    }
    // Exactly one signal, so an Enter or a double click handled in two places would fail here. The
    // argument is the question's index: ticket 12 starts at 220, and its second result is 221.
    QCOMPARE(practised.count(), 1);
    QCOMPARE(practised.front().front().toInt(), 221);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(f.Window->result(), int(QDialog::Accepted));
    QVERIFY(!f.Window->isVisible());
}

void TestSearchWindow::escapeCloses()
{
    TSearchFixture f;
    f.Type(u"12 5"_s);
    QSignalSpy practised(f.Window.get(), &TSearchWindow::practiseRequested);
    QTest::keyClick(f.Edit(), Qt::Key_Escape);
    QVERIFY(!f.Window->isVisible());
    // Rejected is also the result of a dialog that was never closed, so the visibility check above
    // is what proves that Escape closed it.
    QCOMPARE(f.Window->result(), int(QDialog::Rejected));
    QCOMPARE(practised.count(), 0);
}

void TestSearchWindow::favourite_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the button") << u"button"_s;
    QTest::newRow("Ctrl+D in the search line") << u"keys in line"_s;
    QTest::newRow("Ctrl+D in the list") << u"keys in list"_s;
}

void TestSearchWindow::favourite()
{
    QFETCH(QString, how);
    TSearchFixture f;
    // Called once to mark and once to unmark, by the same means each time. The cast is there
    // because the two branches of the conditional have no common pointer type without it.
    const auto toggle = [&] {
        if (how == u"button") {
            QTest::mouseClick(f.Button("favouriteToggleBtn"), Qt::LeftButton);
        } else {
            QWidget *target = how == u"keys in line" ? static_cast<QWidget *>(f.Edit()) : f.Results();
            target->setFocus();
            QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
        }
    };
    // Shortcuts reach the active window only.
    f.Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.Window.get()));
    f.Type(u"12 5"_s);
    QPushButton *button = f.Button("favouriteToggleBtn");
    QCOMPARE(button->text(), u"В избранное"_s);
    toggle();
    QCOMPARE(button->text(), u"Убрать из избранного"_s);
    // The row already in the list is updated in place, with no new search.
    QVERIFY(f.Accessible().front().contains(u"В избранном"_s));
    QCOMPARE(f.Edit()->text(), u"12 5"_s); // Ctrl+D does not touch the search line

    // Kept: another study over the same folder knows it, and a new search shows it.
    QVERIFY(f.NewStudy()->IsFavourite(224));
    QVERIFY(!f.NewStudy()->IsFavourite(223));
    f.Edit()->clear();
    f.Type(u"Билет 12"_s);
    QCOMPARE(f.Accessible()[4], u"Билет 12, вопрос 5. Категория 1. В избранном. Вопрос 225"_s);
    QVERIFY(!f.Accessible()[3].contains(u"В избранном"_s));
    QCOMPARE(button->text(), u"В избранное"_s); // the first result is selected: not marked
    // Selecting row 4 makes the button's text follow the question, and the next toggle acts on
    // this row and not on the first.
    f.Results()->setCurrentRow(4);
    QCOMPARE(button->text(), u"Убрать из избранного"_s);

    toggle();
    QCOMPARE(button->text(), u"В избранное"_s);
    QVERIFY(!f.Accessible()[4].contains(u"В избранном"_s));
    QVERIFY(!f.NewStudy()->IsFavourite(224));
    QVERIFY(f.Boxes.Log.isEmpty());
}

void TestSearchWindow::favouriteNotKept()
{
    // A folder where the study record's file should be: nothing can be kept.
    QTemporaryDir dir;
    // mkpath makes a directory under the record's file name, and a directory cannot be opened for
    // writing as a file. The folder is declared before the fixture, so it outlives the study that
    // uses it.
    QVERIFY(QDir(dir.path()).mkpath(TStudyRecord::FileName()));
    TSearchFixture f(dir.path());
    f.Type(u"12 5"_s);
    QTest::mouseClick(f.Button("favouriteToggleBtn"), Qt::LeftButton);
    // One failed toggle gives one message, and the button and the row stay unmarked, so the window
    // never shows a favourite that was not kept.
    QCOMPARE(f.Boxes.Log.size(), 1);
    QVERIFY2(f.Boxes.Log.front().startsWith(u"msg: Избранное и место в марафоне не сохраняются"_s), qPrintable(f.Boxes.Log.front()));
    QCOMPARE(f.Button("favouriteToggleBtn")->text(), u"В избранное"_s);
    QVERIFY(!f.Accessible().front().contains(u"В избранном"_s));
    QVERIFY(f.Window->isVisible());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The skin has to be applied after the application exists and before the tests make their
    // windows, which is why main is written out here. qExec returns the number of failures, so the
    // exit code is zero only when all tests pass.
    Skin::Apply(app);
    TestSearchWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_search_window.moc"
