#pragma once
// The question bank read on a thread of its own while the program sets up its windows: the
// start screen takes it when it needs it, with the same result and the same error as reading it
// there and then.

#include "bank/ExamBank.h"

#include <QString>

#include <exception>
#include <future>

class TBankLoad {
public:
    // Starts reading fileName (TExamBank::LoadExamData) on another thread.
    explicit TBankLoad(const QString &fileName);
    // Waits for the reading if it is still going on.
    ~TBankLoad();
    TBankLoad(const TBankLoad &) = delete;
    TBankLoad &operator=(const TBankLoad &) = delete;

    // Waits for the reading and adds what it read to bank's lists, as LoadExamData would have;
    // then throws the reading's error, if it had one. Once only.
    void Into(TExamBank &bank);

private:
    struct TResult {
        TExamBank Bank;
        std::exception_ptr Error;
    };
    std::future<TResult> m_result;
};
