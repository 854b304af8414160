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
//   mavo.summary(learner, memories, updated_at)
//                                           each learner's memories in one bytea, kept by
//                                           triggers on mavo.memory, for the reports of every
//                                           learner
//   mavo.set_aside(kind, learner, row_data, set_at)
//                                           rows of an older version that could not be true
//                                           (a time out of the program's era, a mode that does
//                                           not exist…), moved here by the upgrade
//   mavo.conflicts(learner, id, holder, kind, seen_at)
//                                           an answer or test sent with an id that another
//                                           login holds: for the administrator to look at
//
// Roles: each school's own, mavo_<oid>_learners and mavo_<oid>_instructors after its database's
// oid (their names in mavo.meta): a school's people are members of its roles alone, and only they
// may connect to its database (CONNECT is taken from PUBLIC), so that several schools share a
// cluster without seeing one another. Row-level security lets a learner read only rows whose
// learner is their own login; learners write only through the functions mavo.send_answers,
// mavo.send_tests and mavo.send_memory (SECURITY DEFINER, a fixed search_path), which take at
// most 1000 rows a call and 50,000 answers a day, check every value and say of each row whether
// the server holds it for this login. Nothing lets a learner change, remove or lock an answer or
// a test, or read mavo.learners or mavo.instructors. Instructors read everything and write
// nothing. Every login has a statement timeout, a lock timeout, an idle-in-transaction timeout
// and a connection limit in this database (mavo.limit_login).
//
// Every table holds only values that can be true (CHECK constraints): times from 2020 on and no
// later than an hour after the server received them, modes and statuses of the known sets,
// counts within bounds, memories with a finite stability and a difficulty from 1 to 10.
//
// question is the 32-byte key of the question (the trainer's QuestionKey), mode the number of
// the kind of test (TTestMode), status the test's final status (TExamStatus), device a uuid
// per installation and login.

#include "school/SchoolConnection.h"

namespace SchoolSchema {

constexpr int Version = 2;

// Makes the schema and the roles, or upgrades an older version, in one transaction under an
// advisory lock (two inits at once do it once). Does nothing when the version is this one; a
// newer version is refused.
// target: the version to reach (an older one only for the tests of the upgrade).
TSchoolError Init(QSqlDatabase &database, int target = Version);
// This school's group roles (kept in mavo.meta): the learners' and the instructors'.
TSchoolError Roles(QSqlDatabase &database, QString &learners, QString &instructors);
// The version found: 0 when there is no school schema, -1 (with error set) when it cannot be read.
int FoundVersion(QSqlDatabase &database, TSchoolError &error);

} // namespace SchoolSchema
