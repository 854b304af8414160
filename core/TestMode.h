#pragma once
// The kinds of test, with the numbers they are stored under in the record of answers.

#include <QtGlobal>

enum class TTestMode : qint32 {
    KnowledgeCheck = 1, // "Проверка знаний": 20 questions from the ticked categories
    Exam = 2,           // "Экзамен": every question of one card drawn from the ticked ones
    Mistakes = 3,       // "Работа над ошибками": up to 20 open mistakes of the ticked categories,
                        // practice only: no verdict, no countdown, not one of the stored tests
};
