#pragma once
// The question bank as text, one line per entry, and the small steps around loading one, for the
// bank tests: a dump to compare whole banks, the rules every loaded bank keeps, and loading
// bytes with the raised message caught.

#include "core/Errors.h"
#include "bank/ExamBank.h"
#include "support/TestUtil.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>
#include <initializer_list>

namespace BankDump {

using namespace Qt::StringLiterals;

// Shows a text with its control characters visible, in double quotes.
inline QString Shown(const QString &text)
{
    QString out = u"\""_s;
    for (const QChar c : text) {
        if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c.unicode() < 32 || c.unicode() == 127)
            out += u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

inline QString Shown(const QVector<qint32> &numbers)
{
    QStringList parts;
    for (qint32 n : numbers)
        parts << QString::number(n);
    return u'[' + parts.join(u' ') + u']';
}

inline QString QuestionLine(const TQuestion &q)
{
    QStringList answers;
    for (const QString &a : q.Answers)
        answers << Shown(a);
    return u"Q %1 %2 %3 %4 [%5] %6 %7"_s.arg(q.Id).arg(q.CategoryId).arg(q.CardId).arg(Shown(q.Text),
                                                                                     answers.join(u' '))
        .arg(q.CorrectAnswer)
        .arg(Shown(q.Comment));
}

// The whole bank, one line per entry:
//   counts <questions> <categories> <cards>
//   Q <Id> <CategoryId> <CardId> "<Text>" ["<answer>" ...] <CorrectAnswer> "<Comment>"
//   C <Id> "<Name>" [<QuestionIndexes>]      (categories)
//   K <Id> "<Name>" [<QuestionIndexes>]      (cards)
inline QString Dump(const TExamBank &bank)
{
    QStringList lines;
    lines << u"counts %1 %2 %3"_s.arg(bank.Questions.size()).arg(bank.Categories.size()).arg(bank.Cards.size());
    for (const TQuestion &q : bank.Questions)
        lines << QuestionLine(q);
    for (const TCategory &c : bank.Categories)
        lines << u"C %1 %2 %3"_s.arg(c.Id).arg(Shown(c.Name), Shown(c.QuestionIndexes));
    for (const TCard &c : bank.Cards)
        lines << u"K %1 %2 %3"_s.arg(c.Id).arg(Shown(c.Name), Shown(c.QuestionIndexes));
    return lines.join(u'\n');
}

inline QString Lines(std::initializer_list<QString> lines)
{
    return QStringList(lines).join(u'\n');
}

// What the other parts of the program rely on, for any file: every QuestionIndexes entry is a position in Questions whose question names that category or card,
// no position appears twice, and a marked answer is inside Answers. Empty when all hold.
inline QString Inconsistency(const TExamBank &bank)
{
    QVector<int> filedInCategory(bank.Questions.size()), filedInCard(bank.Questions.size());
    const auto check = [&](const QVector<TQuestionGroup> &groups, bool categories, QVector<int> &filed) -> QString {
        const QString kind = categories ? u"category"_s : u"card"_s;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            for (qint32 index : groups[g].QuestionIndexes) {
                if (index < 0 || index >= bank.Questions.size())
                    return u"%1 %2 lists position %3 outside Questions"_s.arg(kind).arg(g).arg(index);
                const TQuestion &q = bank.Questions[index];
                if ((categories ? q.CategoryId : q.CardId) != g + 1)
                    return u"%1 %2 lists question %3 of another %1"_s.arg(kind).arg(g).arg(index);
                if (++filed[index] > 1)
                    return u"question %1 is filed twice by %2"_s.arg(index).arg(kind);
            }
        }
        return QString();
    };
    QString problem = check(bank.Categories, true, filedInCategory);
    if (problem.isEmpty())
        problem = check(bank.Cards, false, filedInCard);
    if (!problem.isEmpty())
        return problem;
    for (qsizetype i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &q = bank.Questions[i];
        if (q.Answers.isEmpty() ? q.CorrectAnswer != 0 : (q.CorrectAnswer < 0 || q.CorrectAnswer >= q.Answers.size()))
            return u"question %1 marks answer %2 of %3"_s.arg(i).arg(q.CorrectAnswer).arg(q.Answers.size());
    }
    return QString();
}

// Loads the bytes into the bank; returns the raised error's message, or an empty string when
// nothing was raised.
inline QString Load(TExamBank &bank, const QByteArray &bytes)
{
    try {
        bank.LoadExamDataFromBytes(bytes);
    } catch (const TMavoError &e) {
        return e.message();
    }
    return QString();
}

inline QString Message(const QString &value)
{
    return u"'"_s + value + u"' is not a valid integer value"_s;
}

// The current row's xml loads without an error to the current row's dump, and the bank is
// consistent.
inline void LoadsCleanlyTo()
{
    QFETCH(QString, xml);
    QFETCH(QString, dump);
    TExamBank bank;
    QCOMPARE(Load(bank, TestUtil::Cp1251(xml)), QString());
    QCOMPARE(Dump(bank), dump);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

} // namespace BankDump
