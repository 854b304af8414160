#pragma once
// What the commands of mavoexam-school share: printing, the exit statuses, the connection.

#include "school/SchoolConnection.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace Tool {

constexpr int Done = 0;
constexpr int Refused = 1;  // the server refused, or a file was not written (the reason printed in Russian)
constexpr int Usage = 2;    // a mistake on the command line, or no connection

void Print(FILE *stream, const QString &text);
// "mavoexam-school: <problem>" on standard error, and the status for a usage mistake.
int UsageError(const QString &problem);
// "mavoexam-school: <problem>" on standard error, and Refused: an output file not written.
int NotWritten(const QString &problem);
// Prints a server's refusal or a lost connection and returns its status: Usage when the server
// could not be reached or the login was refused, else Refused.
int ServerError(const TSchoolError &error);

// The connection named "mavoexam-school" to the server given by --db (or libpq's variables),
// opened; on failure prints why and returns false.
bool Connect(const TSchoolLogin &login, QSqlDatabase &database);

// Reads a command's words into parser, which must have `positional` words besides its options
// (missing: what to say when they are not so); false, with the mistake printed and status
// set, when the words do not fit.
bool ParseArgs(QCommandLineParser &parser, const QStringList &args, int positional, const QString &missing,
               int &status);

// One command: its words after the command's name, and where the server is.
using TCommand = int (*)(const QStringList &args, const TSchoolLogin &login);

int Init(const QStringList &args, const TSchoolLogin &login);
int AddLearner(const QStringList &args, const TSchoolLogin &login);
int AddInstructor(const QStringList &args, const TSchoolLogin &login);
int SetPassword(const QStringList &args, const TSchoolLogin &login);
int Deactivate(const QStringList &args, const TSchoolLogin &login);
int Activate(const QStringList &args, const TSchoolLogin &login);
int List(const QStringList &args, const TSchoolLogin &login);
// The instructors' (ReportCommands.cpp): the learners' report, a learner's portfolio in PDF, the
// report's window.
int Report(const QStringList &args, const TSchoolLogin &login);
int Portfolio(const QStringList &args, const TSchoolLogin &login);
int Gui(const QStringList &args, const TSchoolLogin &login);

} // namespace Tool
