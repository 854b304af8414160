/*
 * Turns the learner's ticks into SessionQuestions, the ordered list of bank positions that a test
 * asks. PrepareTest is the gate: it checks the tick count, lets AssembleQuestions pick the
 * assembler for TestMode, and checks the size of the result. The assemblers fill the list or
 * return false, and on false the list is emptied, so a failed assembly can't leave half a test
 * behind. PlanPractice goes round all of this and takes a finished list. The random draws start
 * from one generator, m_rng, so a seeded plan can be repeated.
 */
#include "exam/TestPlan.h"

#include "core/Boxes.h"
#include "exam/Draws.h"

#include <QRandomGenerator>

#include <chrono>

TTestPlan::TTestPlan()
    : m_rng(static_cast<quint64>(std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
    Reset();
}

void TTestPlan::Reset()
{
    // Only the mistakes mode survives a reset; the exam and the other learning modes fall back to
    // the knowledge check. SessionQuestions and OpenMistakes are left as they are.
    TestMode = TestMode == TTestMode::Mistakes ? TTestMode::Mistakes : TTestMode::KnowledgeCheck;
    CommentErrors = true;
    CountTime = false;
    ExtraQuestions = false;
    Marathon.reset();
}

void TTestPlan::PlanPractice(TTestMode mode, QVector<qint32> questions)
{
    TestMode = mode;
    CountTime = false;
    ExtraQuestions = false;
    SessionQuestions = std::move(questions);
    // A state left from an earlier marathon must not follow the plan into another mode. In the
    // marathon mode it is kept, whether it was set before this call or is set after it.
    if (mode != TTestMode::Marathon)
        Marathon.reset();
}

QString TTestPlan::ModeName(TTestMode mode)
{
    switch (mode) {
    case TTestMode::Exam: return QStringLiteral("Экзамен");
    case TTestMode::Mistakes: return QStringLiteral("Работа над ошибками");
    case TTestMode::Marathon: return QStringLiteral("Марафон");
    case TTestMode::TicketHint: return QStringLiteral("Билет с подсказкой");
    case TTestMode::Favourites: return QStringLiteral("Избранное");
    case TTestMode::Found: return QStringLiteral("Вопрос из поиска");
    case TTestMode::Repetition: return QStringLiteral("Повторение");
    // Leaves the switch for the return below, which also gives a name to a value outside the
    // enumeration.
    case TTestMode::KnowledgeCheck: break;
    }
    return QStringLiteral("Проверка знаний");
}

TExamModeData TTestPlan::ModeData(TTestMode mode)
{
    switch (mode) {
    case TTestMode::Exam:
        return {QStringLiteral("Выберите экзаменационные билеты:"), QStringLiteral("Отметить все билеты")};
    case TTestMode::Mistakes:
        return {QStringLiteral("Выберите категории с ошибками:"), QStringLiteral("Отметить все категории")};
    default: break;
    }
    return {QStringLiteral("Выберите категории вопросов:"), QStringLiteral("Отметить все категории")};
}

qint32 TTestPlan::Pick(qint32 n)
{
    // Both ends are included, so n = 20 gives 0 to 19. With n = 0 the range would be 0 to -1,
    // which the distribution does not allow; callers check for an empty list first.
    std::uniform_int_distribution<qint32> dist(0, n - 1);
    return dist(m_rng);
}

QString TTestPlan::SelectionTooSmallText()
{
    return QStringLiteral("Минимальное число вопросов в выбранных билетах или категориях должно быть не менее ")
        + QString::number(MinQuestions);
}

QString TTestPlan::AssemblyTooSmallText()
{
    return QStringLiteral("Ошибка выборки данных! Минимальное число выбранных вопросов должно быть не менее ")
        + QString::number(MinQuestions);
}

bool TTestPlan::PrepareTest(qint32 selectedCount, const TExamBank &bank,
                            const QVector<qint32> &checkedItems, IBoxes &boxes)
{
    // The mistakes mode has its own lower limit: one open mistake is enough for a practice. The
    // tick count is not looked at, because a ticked category says nothing about how many mistakes
    // it holds.
    if (TestMode == TTestMode::Mistakes) {
        AssembleQuestions(bank, checkedItems, boxes);
        if (SessionQuestions.size() < MinMistakes) {
            boxes.ShowMessage(QStringLiteral("Отметьте хотя бы одну категорию с ошибками."));
            return false;
        }
        return true;
    }
    if (selectedCount < MinQuestions) {
        boxes.ShowMessage(SelectionTooSmallText());
        return false;
    }
    AssembleQuestions(bank, checkedItems, boxes);
    // A failed assembly has emptied the list, so it is caught here too. When the assembler has
    // already shown a box with the details, this general message comes after it.
    if (SessionQuestions.size() < MinQuestions) {
        boxes.ShowMessage(AssemblyTooSmallText());
        return false;
    }
    // The list holds at least MinQuestions by now, so this concerns longer cards: one of 25
    // questions gets the note and the exam still starts, under the ordinary rules.
    if (ExtraQuestions && TestMode == TTestMode::Exam && !ExtraRulesApply())
        boxes.ShowMessage(ExtraRulesNotApplicableText(SessionQuestions.size()));
    return true;
}

QString TTestPlan::ExtraRulesNotApplicableText(qsizetype cardQuestions)
{
    return QStringLiteral("В выбранном билете ") + QString::number(cardQuestions)
        + QStringLiteral(" вопросов. Дополнительные вопросы за ошибки задаются только в билете из ")
        + QString::number(MinQuestions)
        + QStringLiteral(" вопросов, поэтому этот экзамен пройдёт по обычным правилам: три ошибки — экзамен не сдан.");
}

void TTestPlan::AssembleQuestions(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes)
{
    SessionQuestions.clear();
    // Modes other than the exam and the mistakes are assembled as a knowledge check.
    const bool ok = TestMode == TTestMode::Exam       ? AssembleExam(bank, checkedItems, boxes)
                   : TestMode == TTestMode::Mistakes ? AssembleMistakes(bank, checkedItems)
                                                     : AssembleKnowledgeCheck(bank, checkedItems, boxes);
    if (!ok)
        SessionQuestions.clear();
}

bool TTestPlan::AssembleKnowledgeCheck(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes)
{
    // The pool: the ticked categories' questions in list order. An entry that is not a
    // position in Questions can never be asked, and could be confused with the "taken" mark,
    // so it is left out.
    QVector<qint32> pool;
    for (qint32 item : checkedItems) {
        if (item < 0 || item >= bank.Categories.size())
            continue;
        for (qint32 q : bank.Categories[item].QuestionIndexes)
            if (q >= 0 && q < bank.Questions.size())
                pool.append(q);
    }
    if (pool.size() < MinQuestions) {
        boxes.ShowMessage(QStringLiteral("Ошибка данных: в выбранных категориях содержится ")
                          + QString::number(pool.size())
                          + QStringLiteral(" вопросов (допустимый минимум - ")
                          + QString::number(MinQuestions) + QStringLiteral(")."));
        return false;
    }
    // Repeated uniform picks over the whole pool; a taken entry is marked -1 and a pick that
    // lands on it is repeated. The pool holds at least 20 valid entries, so this ends.
    const qint32 poolSize = static_cast<qint32>(pool.size());
    SessionQuestions.resize(MinQuestions);
    for (qint32 place = 0; place < MinQuestions; ++place) {
        // With the pool 7, 3, 9 a pick of 1 takes question 3 and leaves 7, -1, 9; the next pick of
        // 1 is thrown away and drawn again. In the smallest pool of 20 the last place has one free
        // entry left, so it needs about 20 picks on average.
        for (;;) {
            const qint32 k = Pick(poolSize);
            if (pool[k] == -1)
                continue;
            SessionQuestions[place] = pool[k];
            pool[k] = -1;
            break;
        }
    }
    return true;
}

bool TTestPlan::AssembleExam(const TExamBank &bank, const QVector<qint32> &checkedItems, IBoxes &boxes)
{
    QVector<qint32> ticked;
    for (qint32 item : checkedItems)
        if (item >= 0 && item < bank.Cards.size())
            ticked.append(item);
    if (ticked.isEmpty())
        return false; // no card to draw from: the selection message follows
    // One card is drawn from all the ticked ones, each with the same chance; questions of
    // different cards are never mixed.
    const qint32 p = ticked[Pick(static_cast<qint32>(ticked.size()))];
    const TCard &card = bank.Cards[p];
    QVector<qint32> questions;
    // The card's own order is kept and nothing is cut off, so a card with more than MinQuestions
    // valid questions gives a longer exam.
    for (qint32 q : card.QuestionIndexes)
        if (q >= 0 && q < bank.Questions.size())
            questions.append(q);
    if (questions.size() < MinQuestions) {
        boxes.ShowMessage(QStringLiteral("Ошибка данных: в выбранном вопросе №") + QString::number(p)
                          + QStringLiteral(" содержится ") + QString::number(questions.size())
                          + QStringLiteral(" вопросов (допустимый минимум - ")
                          + QString::number(MinQuestions) + QStringLiteral(")."));
        return false;
    }
    SessionQuestions = questions;
    return true;
}

bool TTestPlan::AssembleMistakes(const TExamBank &bank, const QVector<qint32> &checkedItems)
{
    // The open mistakes of the ticked categories, then up to 20 of them in random order.
    QVector<qint32> pool;
    for (qint32 q : OpenMistakes) {
        if (q < 0 || q >= bank.Questions.size())
            continue;
        // CategoryId counts from 1 and the ticked items from 0: a question of category 3 belongs
        // to the tick at position 2.
        if (checkedItems.contains(bank.Questions[q].CategoryId - 1))
            pool.append(q);
    }
    // The plan's generator seeds the draw, so that a seeded plan draws the same every time.
    QRandomGenerator random(static_cast<quint32>(m_rng()));
    // MinQuestions is the upper limit here, unlike in the other modes. Fewer mistakes give a
    // shorter practice, and none at all gives false without a box, since PrepareTest shows the
    // message.
    SessionQuestions = DrawMistakes(pool, MinQuestions, &random);
    return !SessionQuestions.isEmpty();
}
