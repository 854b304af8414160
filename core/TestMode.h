#pragma once
// The kinds of test, with the numbers they are stored under in the record of answers.

#include <QtGlobal>

enum class TTestMode : qint32 {
    KnowledgeCheck = 1, // "Проверка знаний": 20 questions from the ticked categories
    Exam = 2,           // "Экзамен": every question of one card drawn from the ticked ones
    Mistakes = 3,       // "Работа над ошибками": up to 20 open mistakes of the ticked categories,
                        // practice only: no verdict, no countdown, not one of the stored tests
    // The learning modes, all practice like the work on mistakes:
    Marathon = 4,   // "Марафон": every question of the ticked categories once, kept across runs
    TicketHint = 5, // "Билет с подсказкой": a chosen ticket, the right answer shown after each answer
    Favourites = 6, // "Избранное": the questions the learner marked
    Found = 7,      // one question found by the search
    Repetition = 8, // "Повторение": what the memory model says is due today, and the open mistakes
};

// True for the modes that are practice: no verdict, no countdown, no stored test.
constexpr bool IsPractice(TTestMode mode)
{
    return static_cast<qint32>(mode) >= static_cast<qint32>(TTestMode::Mistakes);
}
