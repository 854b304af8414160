/*
 * Answers a typed query with questions of the bank. The constructor does the costly part once: it
 * folds each question with its answers into one string, lays these out in result order and notes
 * each question's ticket and place. Find folds the query the same way, tries it as a ticket and
 * place, then as a ticket, and only then as words. Hits carry indexes into the bank, which is held
 * by reference.
 */
#include "exam/QuestionSearch.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// «12 5», «12, 5», «билет 12 вопрос 5», «билет 12, вопрос 5» (folded), or «билет 12».
const QRegularExpression kPlace(QStringLiteral(R"(^(?:билет\s*)?(\d{1,6})[\s,.]+(?:вопрос\s*)?(\d{1,6})$)"));
// Both patterns are in lower case, so they match folded text only. Six digits at most keep the
// number within range of the conversion. A bare «12» fits neither pattern and is searched as a
// word.
const QRegularExpression kTicket(QStringLiteral(R"(^билет\s*(\d{1,6})$)"));

// The number is the 1-based position in Cards, not the card's name; «0» or a number past the last
// card gives null.
const TCard *Ticket(const TExamBank &bank, const QString &number)
{
    const qsizetype n = number.toLongLong();
    return n >= 1 && n <= bank.Cards.size() ? &bank.Cards[n - 1] : nullptr;
}
} // namespace

QString TQuestionSearch::Fold(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: «  А  Б » becomes «а б».
            space = !folded.isEmpty();
            continue;
        }
        if (space)
            folded += QLatin1Char(' ');
        space = false;
        const QChar lower = c.toLower();
        folded += lower == QChar(0x0451) ? QChar(0x0435) : lower; // ё → е
    }
    return folded;
}

TQuestionSearch::TQuestionSearch(const TExamBank &bank)
    : m_bank(bank), m_placeInTicket(bank.Questions.size(), 0), m_ticketOf(bank.Questions.size(), -1)
{
    QVector<bool> placed(bank.Questions.size(), false);
    QVector<qint32> order;
    order.reserve(bank.Questions.size());
    for (qsizetype c = 0; c < bank.Cards.size(); ++c) {
        const TCard &card = bank.Cards[c];
        for (qsizetype k = 0; k < card.QuestionIndexes.size(); ++k) {
            const qint32 q = card.QuestionIndexes[k];
            // A question that stands in several tickets keeps the first one and gets a single
            // entry, so a word search lists it once.
            if (q < 0 || q >= bank.Questions.size() || placed[q])
                continue;
            placed[q] = true;
            m_placeInTicket[q] = static_cast<qint32>(k + 1);
            m_ticketOf[q] = static_cast<qint32>(c);
            order << q;
        }
    }
    for (qint32 q = 0; q < bank.Questions.size(); ++q)
        if (!placed[q])
            order << q;
    m_entries.reserve(order.size());
    for (const qint32 q : order) {
        const TQuestion &question = bank.Questions[q];
        QString text = Fold(question.Text);
        // Folded words never hold a line break, so a word cannot match across the end of one text
        // and the start of the next.
        for (const QString &answer : question.Answers)
            text += QLatin1Char('\n') + Fold(answer);
        m_entries.append(TEntry{q, text});
    }
}

TQuestionSearch::THit TQuestionSearch::Hit(qint32 questionIndex) const
{
    const TQuestion &question = m_bank.Questions[questionIndex];
    THit hit;
    hit.QuestionIndex = questionIndex;
    if (m_ticketOf[questionIndex] >= 0)
        hit.Place = QStringLiteral("%1, вопрос %2").arg(m_bank.Cards[m_ticketOf[questionIndex]].Name).arg(m_placeInTicket[questionIndex]);
    // CategoryId counts from 1, so category 1 is Categories[0].
    if (question.CategoryId >= 1 && question.CategoryId <= m_bank.Categories.size())
        hit.Category = m_bank.Categories[question.CategoryId - 1].Name;
    return hit;
}

QVector<TQuestionSearch::THit> TQuestionSearch::Find(const QString &query) const
{
    QVector<THit> hits;
    const QString folded = Fold(query);
    if (folded.isEmpty())
        return hits;
    if (const QRegularExpressionMatch place = kPlace.match(folded); place.hasMatch()) {
        const TCard *card = Ticket(m_bank, place.captured(1));
        const qsizetype k = place.captured(2).toLongLong();
        if (card && k >= 1 && k <= card->QuestionIndexes.size()) {
            const qint32 q = card->QuestionIndexes[k - 1];
            if (q >= 0 && q < m_bank.Questions.size())
                hits << Hit(q);
        }
        // A query in the form of a place ends here even when nothing was found; it does not fall
        // through to the word search.
        return hits;
    }
    if (const QRegularExpressionMatch ticket = kTicket.match(folded); ticket.hasMatch()) {
        if (const TCard *card = Ticket(m_bank, ticket.captured(1)))
            for (const qint32 q : card->QuestionIndexes)
                if (q >= 0 && q < m_bank.Questions.size())
                    hits << Hit(q);
        return hits;
    }
    // Folding left single spaces and none at the ends, so no word is empty; an empty one would
    // match every entry.
    const QStringList words = folded.split(QLatin1Char(' '));
    for (const TEntry &entry : m_entries) {
        if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return entry.Folded.contains(w); }))
            hits << Hit(entry.QuestionIndex);
    }
    return hits;
}
