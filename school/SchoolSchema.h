#pragma once
// The school's database: the schema that `mavoexam-school init` makes in an empty database (or
// brings up to this version), and the roles it relies on. All of it lives in the schema "mavo":
//
//   mavo.meta(version)                      the schema's version, one row
//   mavo.learners(login, full_name, group_name, active, created_at)
//   mavo.instructors(login, full_name, active, created_at)
//   mavo.answers(id uuid, learner, question, is_right, answered_at, mode, device, received_at)
//                                           one row per answer given, appended, never changed
//   mavo.tests(id uuid, learner, started_at, finished_at, mode, status, answered, right_answers,
//              card, category, device, received_at)
//                                           one row per finished test, appended, never changed
//   mavo.progress(learner, question, answers, right_answers, first_at, last_at, last_right)
//                                           per learner and question, kept by a trigger on
//                                           answers, so that a report reads a row per question
//                                           seen rather than every answer
//   mavo.memory(learner, question, stability, difficulty, last_review, first_right, last_right,
//               answers, updated_at)        the memory model's state of each question as the
//                                           learner's trainer computed it from all the answers,
//                                           sent with them; for the chance of passing in reports
//
// Roles: mavo_learners (every learner's login role is a member) and mavo_instructors. Row-level
// security lets a learner add and read only rows whose learner is their own login (and update
// only their own memory rows); nothing lets a learner change or remove an answer or a test, or
// read mavo.learners or mavo.instructors. Instructors read everything and write nothing.
//
// question is the 32-byte key of the question (the trainer's QuestionKey), mode the number of
// the kind of test (TTestMode), status the test's final status (TExamStatus), device a uuid
// per installation and login.

#include "school/SchoolConnection.h"

namespace SchoolSchema {

constexpr int Version = 1;
constexpr const char *LearnersRole = "mavo_learners";
constexpr const char *InstructorsRole = "mavo_instructors";

// Makes the schema and the roles, or upgrades an older version, in one transaction under an
// advisory lock (two inits at once do it once). Does nothing when the version is this one; a
// newer version is refused.
TSchoolError Init(QSqlDatabase &database);
// The version found: 0 when there is no school schema, -1 (with error set) when it cannot be read.
int FoundVersion(QSqlDatabase &database, TSchoolError &error);

} // namespace SchoolSchema
