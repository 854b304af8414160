#pragma once
// The school's people: learners and instructors, each a PostgreSQL login role (a SCRAM password)
// in this school's learners' or instructors' group role (SchoolSchema), with a row in mavo.learners or
// mavo.instructors. Run by the school's administrator (a role that may create roles).

#include "school/SchoolConnection.h"

#include <QVector>

namespace SchoolAdmin {

struct TPerson {
    QString Login;
    QString Name;
    QString Group; // learners only
    bool Active = true;
    bool Instructor = false;
};

// A new password: 12 characters drawn by the system's generator from letters and digits that
// cannot be mistaken for one another when read aloud or copied from paper.
QString NewPassword();

// Each in one transaction. password: the one given, or (empty) a new one, returned through it.
TSchoolError AddLearner(QSqlDatabase &database, const QString &login, const QString &name, const QString &group,
                        QString &password);
TSchoolError AddInstructor(QSqlDatabase &database, const QString &login, const QString &name, QString &password);
TSchoolError SetPassword(QSqlDatabase &database, const QString &login, QString &password);
// The login can no longer connect and its open sessions end; everything it sent stays.
TSchoolError Deactivate(QSqlDatabase &database, const QString &login);
// The login can connect again.
TSchoolError Activate(QSqlDatabase &database, const QString &login);
// Learners, then instructors, each by login.
TSchoolError List(QSqlDatabase &database, QVector<TPerson> &people);

} // namespace SchoolAdmin
