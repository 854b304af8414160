#pragma once
// Finding questions of the bank in use by their words or by their place: the texts of every
// question, its answers and its explanation, folded once (letter case, «ё» as «е», runs of spaces), searched as
// the learner types; «12 5», «Билет 12 вопрос 5» name a ticket's question, «Билет 12» a ticket.

#include "bank/ExamBank.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TQuestionSearch {
public:
    // Folds the texts of bank's questions; the bank must outlive the search and not change.
    explicit TQuestionSearch(const TExamBank &bank);

    struct THit {
        qint32 QuestionIndex = -1; // position in the bank's Questions
        QString Place;             // «Билет 12, вопрос 5»; empty for a question in no ticket
        QString Category;          // the category's name; empty when it has none
        qint32 Answer = 0;         // the answer (from 1) that holds a word the question's text has not; 0: none
        bool InComment = false;    // a word is only in the explanation
        bool Typo = false;         // a word is found only with one letter wrong, missing or extra
        // Where the words were found, when not all in the question's text: «в ответе 2»,
        // «в пояснении», «с опечаткой»; empty when they all are.
        QString FoundText() const;
    };

    // The questions the query finds, in the order of the tickets and their places (questions in
    // no ticket last, in the bank's order). Words: questions whose text, answers or explanation
    // hold every word, each anywhere; a word of five letters or more is also found with one
    // letter wrong, missing or extra, and such questions come after those found exactly. A
    // ticket and a place: that question alone; a ticket: its questions. An empty query, or a
    // place that does not exist, finds nothing.
    QVector<THit> Find(const QString &query) const;

    // Lower case, «ё» as «е», every run of white space as one space, none at the ends.
    static QString Fold(const QString &text);
    // Whether a and b differ by at most one letter changed, left out or added.
    static bool WithinOneEdit(QStringView a, QStringView b);

private:
    struct TEntry {
        qint32 QuestionIndex;
        QStringList Parts;             // folded: the question's text, its answers, its explanation
        QVector<QStringList> Words;    // each part's words, for the search with one letter off
    };
    THit Hit(qint32 questionIndex) const;
    // Whether a word of the query is in some word of the part with one letter off.
    static bool NearlyIn(const QString &word, const QStringList &words);

    const TExamBank &m_bank;
    QVector<TEntry> m_entries;       // in the order results are given
    QVector<qint32> m_placeInTicket; // by question index: 1-based place in its ticket, 0 for none
    QVector<qint32> m_ticketOf;      // by question index: position of its ticket in Cards, -1 for none
};
