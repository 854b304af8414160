#include "records/AnswerRecord.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/FileRead.h"

#include <QCryptographicHash>

// How a question is known in the record of answers (its key), and the record's figures over
// a bank: the open mistakes and the progress per category.

namespace {

void AddNumber(QByteArray &into, quint32 number)
{
    for (int shift = 0; shift < 32; shift += 8)
        into.append(char((number >> shift) & 0xff));
}

void AddBytes(QByteArray &into, const QByteArray &bytes)
{
    AddNumber(into, quint32(bytes.size()));
    into.append(bytes);
}

// The answers' count, then the question's text and each answer's, each with its length in
// front: no two lists of texts give the same bytes, nor one the beginning of another's.
QByteArray TextBytes(const TQuestion &question)
{
    QByteArray bytes;
    AddNumber(bytes, quint32(question.Answers.size()));
    AddBytes(bytes, question.Text.toUtf8());
    for (const QString &answer : question.Answers)
        AddBytes(bytes, answer.toUtf8());
    return bytes;
}

} // namespace

QByteArray TextKey(const TQuestion &question)
{
    return QCryptographicHash::hash(TextBytes(question), QCryptographicHash::Sha256);
}

QByteArray QuestionKey(const TQuestion &question, const QByteArray &pictureDigest)
{
    QByteArray bytes = TextBytes(question);
    AddBytes(bytes, pictureDigest);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray QuestionKey(const TQuestion &question, const TBankFolder &folder)
{
    return QuestionKey(question, PictureDigest(folder.PictureFile(question.Id)));
}

QByteArray PictureDigest(const QString &file)
{
    const TFileRead read = ReadRegularFile(file, TBankFolder::MaxPictureFileBytes);
    if (read.Status != TReadStatus::Ok)
        return {};
    return QCryptographicHash::hash(read.Bytes, QCryptographicHash::Sha256);
}

QVector<QByteArray> QuestionKeys(const TExamBank &bank, const TBankFolder &folder)
{
    QVector<QByteArray> keys;
    keys.reserve(bank.Questions.size());
    for (const TQuestion &question : bank.Questions)
        keys.append(QuestionKey(question, folder));
    return keys;
}

QVector<QByteArray> QuestionKeys(const TExamBank &bank, const QVector<QByteArray> &pictureDigests)
{
    QVector<QByteArray> keys;
    keys.reserve(bank.Questions.size());
    for (qsizetype i = 0; i < bank.Questions.size(); ++i)
        keys.append(QuestionKey(bank.Questions[i], pictureDigests.value(i)));
    return keys;
}

QVector<bool> FirstCopies(const QVector<QByteArray> &keys)
{
    QVector<bool> first(keys.size(), false);
    QSet<QByteArray> seen;
    seen.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!seen.contains(keys[i])) {
            seen.insert(keys[i]);
            first[i] = true;
        }
    }
    return first;
}

QVector<qint32> OpenMistakeQuestions(const QVector<QByteArray> &keys, const QHash<QByteArray, TQuestionState> &states)
{
    // A question the bank holds twice is one mistake, at its first place.
    const QVector<bool> first = FirstCopies(keys);
    QVector<qint32> positions;
    for (qint32 i = 0; i < keys.size(); ++i) {
        const auto found = states.constFind(keys[i]);
        if (first[i] && found != states.constEnd() && found->OpenMistake)
            positions.append(i);
    }
    return positions;
}

QVector<TCategoryProgress> CategoryProgress(const TExamBank &bank, const QVector<QByteArray> &keys,
                                            const QHash<QByteArray, TQuestionState> &states)
{
    QVector<TCategoryProgress> progress;
    progress.reserve(bank.Categories.size());
    for (const TCategory &category : bank.Categories) {
        TCategoryProgress entry;
        entry.Id = category.Id;
        // A question the category holds twice counts once.
        QSet<QByteArray> counted;
        for (const qint32 index : category.QuestionIndexes) {
            if (index < 0 || index >= keys.size() || counted.contains(keys[index]))
                continue;
            counted.insert(keys[index]);
            const TQuestionState state = states.value(keys[index]);
            ++entry.Questions;
            entry.EverRight += state.EverRight ? 1 : 0;
            entry.NeverAnswered += state.Answers == 0 ? 1 : 0;
            entry.OpenMistakes += state.OpenMistake ? 1 : 0;
        }
        progress.append(entry);
    }
    return progress;
}
