/*
 * Turns a typed query into a list of question hits, with no index beyond folded copies of the
 * bank's texts. The constructor fixes the order of results and stores folded parts and their
 * words; Find folds the query the same way, so that plain substring tests can compare the two.
 * Find tries the query as a ticket and place, then as a ticket, and only then as words, where
 * exact search comes before the search with one letter off. Hit reads names from the bank at the
 * time of the search, which is why the bank must stay unchanged.
 */
#include "exam/QuestionSearch.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// «12 5», «12, 5», «билет 12 вопрос 5», «билет 12, вопрос 5» (folded), or «билет 12».
const QRegularExpression kPlace(QStringLiteral(R"(^(?:билет\s*)?(\d{1,6})[\s,.]+(?:вопрос\s*)?(\d{1,6})$)"));
// A bare «12» matches neither pattern and is searched as a word. Six digits at most keep the
// number conversions from overflowing.
const QRegularExpression kTicket(QStringLiteral(R"(^билет\s*(\d{1,6})$)"));

// The shortest word that a letter off still finds.
constexpr qsizetype kNearWord = 5;

// The runs of letters and digits of a folded text.
QStringList WordsOf(const QString &folded)
{
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end, so that a word ending the text is closed too.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool inWord = i < folded.size() && folded[i].isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            words << folded.mid(start, i - start);
            start = -1;
        }
    }
    return words;
}

// The number is the ticket's position in Cards counted from 1, not its name; 0 or a number past
// the last ticket gives null.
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
    // A space is only remembered here and written before the next visible character, so one at the
    // end is never written: « Ёлка  5 » becomes «елка 5».
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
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
            // A question that several tickets hold keeps its first ticket and place, and gets one
            // entry.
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
        // The order of Parts is a rule Find relies on: 0 is the text, 1 and up are the answers
        // under their own numbers, the last is the explanation.
        TEntry entry{q, {Fold(question.Text)}, {}};
        for (const QString &answer : question.Answers)
            entry.Parts << Fold(answer);
        entry.Parts << Fold(question.Comment);
        // Words runs parallel to Parts, so one index serves both.
        for (const QString &part : entry.Parts)
            entry.Words << WordsOf(part);
        m_entries.append(std::move(entry));
    }
}

TQuestionSearch::THit TQuestionSearch::Hit(qint32 questionIndex) const
{
    const TQuestion &question = m_bank.Questions[questionIndex];
    THit hit;
    hit.QuestionIndex = questionIndex;
    if (m_ticketOf[questionIndex] >= 0)
        hit.Place = QStringLiteral("%1, вопрос %2").arg(m_bank.Cards[m_ticketOf[questionIndex]].Name).arg(m_placeInTicket[questionIndex]);
    // Category ids count from 1, so id 1 is at position 0; an id out of range leaves the name
    // empty.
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
        // A query shaped like a place ends here even when nothing is there; it never falls through
        // to the word search.
        return hits;
    }
    if (const QRegularExpressionMatch ticket = kTicket.match(folded); ticket.hasMatch()) {
        if (const TCard *card = Ticket(m_bank, ticket.captured(1)))
            for (const qint32 q : card->QuestionIndexes)
                if (q >= 0 && q < m_bank.Questions.size())
                    hits << Hit(q);
        return hits;
    }
    const QStringList words = folded.split(QLatin1Char(' '));
    QVector<THit> nearly; // found with a letter off, after the others
    for (const TEntry &entry : m_entries) {
        const qsizetype comment = entry.Parts.size() - 1;
        qint32 answer = 0;
        bool inComment = false, typo = false, found = true;
        for (const QString &word : words) {
            // The first part holding the word wins, so an answer is reported only when the text
            // lacks the word, and the explanation only when the answers lack it too.
            qsizetype part = -1;
            for (qsizetype i = 0; i < entry.Parts.size() && part < 0; ++i)
                if (entry.Parts[i].contains(word))
                    part = i;
            // Tried only after no part holds the word exactly, so an exact match in the
            // explanation beats a near one in the text.
            if (part < 0 && word.size() >= kNearWord) {
                for (qsizetype i = 0; i < entry.Parts.size() && part < 0; ++i)
                    if (NearlyIn(word, entry.Words[i]))
                        part = i;
                typo = typo || part >= 0;
            }
            if (part < 0) {
                found = false;
                break;
            }
            // With three answers Parts has five items and comment is 4: a word found in part 2
            // sets Answer to 2. A later word in another answer does not change it.
            if (part == comment)
                inComment = true;
            else if (part > 0 && answer == 0)
                answer = static_cast<qint32>(part);
        }
        if (!found)
            continue;
        THit hit = Hit(entry.QuestionIndex);
        hit.Answer = answer;
        hit.InComment = inComment;
        hit.Typo = typo;
        (typo ? nearly : hits) << hit;
    }
    return hits + nearly;
}

QString TQuestionSearch::THit::FoundText() const
{
    // Answer 2, InComment and Typo together give «найдено в ответе 2 и в пояснении, с опечаткой»;
    // Typo alone gives «найдено с опечаткой».
    QStringList where;
    if (Answer > 0)
        where << QStringLiteral("в ответе %1").arg(Answer);
    if (InComment)
        where << QStringLiteral("в пояснении");
    QString text = where.join(QStringLiteral(" и "));
    if (Typo)
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("с опечаткой");
    return text.isEmpty() ? text : QStringLiteral("найдено ") + text;
}

bool TQuestionSearch::WithinOneEdit(QStringView a, QStringView b)
{
    // From here a is the shorter one, so a missing letter and an extra one are the same case.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    // Skips the common beginning; after the first difference the rests must be equal. For «знк»
    // and «знак» i stops at 2, and «к» equals «к». Two neighbouring letters swapped count as two
    // edits and fail.
    qsizetype i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (i == a.size())
        return true; // equal, or one letter added at the end
    if (a.size() == b.size())
        return a.mid(i + 1) == b.mid(i + 1);   // one letter changed
    return a.mid(i) == b.mid(i + 1);            // one letter added in b
}

bool TQuestionSearch::NearlyIn(const QString &word, const QStringList &words)
{
    // A word's beginning of about the query word's length: «перекрсток» finds «перекрестках».
    const qsizetype n = word.size();
    // The length test must come first: query words reach here with five letters or more, so a word
    // that passes it has at least four, and w[0] and w[1] exist.
    for (const QString &w : words) {
        // One letter off at the start keeps the second letters, or moves one onto the other's
        // first; anywhere else it keeps the first.
        if (w.size() < n - 1 || (w[0] != word[0] && w[1] != word[1] && w[0] != word[1] && w[1] != word[0]))
            continue;
        // One edit changes the length by one at most, so three beginnings are enough. For
        // «перекрстка» (10 letters) the beginnings of 9 and 10 letters of «перекрестках» fail, and
        // the one of 11, «перекрестка», matches.
        for (qsizetype length = n - 1; length <= n + 1; ++length) {
            if (length <= w.size() && WithinOneEdit(word, QStringView(w).left(length)))
                return true;
        }
    }
    return false;
}
