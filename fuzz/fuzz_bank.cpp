// Loads arbitrary bytes as a question bank file and checks what the rest of the program relies
// on for every file, whatever rules it breaks: every QuestionIndexes entry is a position in
// Questions whose question has that category's (or card's) number, no position is filed twice
// in one kind of list, a marked answer lies inside Answers, and after a conversion error no
// question is filed at all.

#include "core/Errors.h"
#include "bank/ExamBank.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckFiled(const TExamBank &bank, const QVector<TQuestionGroup> &groups, bool categories, bool raised)
{
    std::vector<bool> filed(size_t(bank.Questions.size()), false);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        Require(!raised || groups[g].QuestionIndexes.isEmpty());
        for (qint32 index : groups[g].QuestionIndexes) {
            Require(index >= 0 && index < bank.Questions.size());
            const TQuestion &q = bank.Questions[index];
            Require((categories ? q.CategoryId : q.CardId) == g + 1);
            Require(!filed[size_t(index)]);
            filed[size_t(index)] = true;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TExamBank bank;
    bool raised = false;
    try {
        bank.LoadExamDataFromBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const TMavoError &) {
        raised = true;
    }
    CheckFiled(bank, bank.Categories, true, raised);
    CheckFiled(bank, bank.Cards, false, raised);
    for (const TQuestion &q : bank.Questions) {
        if (q.Answers.isEmpty())
            Require(q.CorrectAnswer == 0);
        else
            Require(q.CorrectAnswer >= 0 && q.CorrectAnswer < q.Answers.size());
    }
    return 0;
}
