#include "bank/BankLoad.h"

#include <utility>

TBankLoad::TBankLoad(const QString &fileName)
    : m_result(std::async(std::launch::async, [fileName] {
          TResult result;
          try {
              result.Bank.LoadExamData(fileName);
          } catch (...) {
              result.Error = std::current_exception();
          }
          return result;
      }))
{
}

TBankLoad::~TBankLoad()
{
    if (m_result.valid())
        m_result.wait();
}

namespace {
template <typename T>
void Append(QVector<T> &to, QVector<T> &&from)
{
    if (to.isEmpty())
        to = std::move(from);
    else
        to += from;
}
} // namespace

void TBankLoad::Into(TExamBank &bank)
{
    TResult result = m_result.get();
    Append(bank.Questions, std::move(result.Bank.Questions));
    Append(bank.Categories, std::move(result.Bank.Categories));
    Append(bank.Cards, std::move(result.Bank.Cards));
    if (result.Error)
        std::rethrow_exception(result.Error);
}
