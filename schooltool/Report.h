#pragma once
// The learners' report of mavoexam-school: the bank it is measured against, and its rows as an
// aligned text table, as CSV and as an HTML page; the portfolio and the window use the same
// bank and the same wording of the figures.

#include "bank/ExamBank.h"
#include "school/SchoolReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Report {

// The bank of --bank, else of MAVOEXAM_DATA (the trainer's launcher honours it too), else none.
class TBankOption {
public:
    // dir: --bank's value, empty when absent. False, with the problem in Russian, when a bank
    // was named but cannot be read.
    bool Load(const QString &dir, QString &problem);
    // Null when no bank was named.
    const SchoolReport::TReportBank *Bank() const { return m_report.get(); }
    QString Path() const { return m_path; }

private:
    TExamBank m_bank;
    std::unique_ptr<SchoolReport::TReportBank> m_report;
    QString m_path;
};

// The figures of a row as the report words them, each once (text, HTML, the window).
QString SharePercent(qint64 part, qint64 whole); // «87 %», «—» when whole is 0
QString ChancePercent(double chance);            // «72 %», «—» when below 0
QString Moment(const QDateTime &when);           // «14.12.2026 18:05» local time, «—» when null
QString TestsText(qint32 passed, qint32 failed); // «3 / 1»

// An aligned table, one line per learner under a header; numbers to the right.
QString Text(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank);
// RFC 4180: a header line, then a line per learner, fields quoted when they hold a comma, a
// quote or a line break (quotes doubled), lines ended by CRLF; UTF-8 without a byte-order mark.
// Numbers as plain numbers (percentages whole), times as «yyyy-MM-dd HH:mm» local time.
QByteArray Csv(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank);
// A page that needs nothing else: a heading, when and what it was made of, the table; every
// text from the server escaped.
QByteArray Html(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank,
                const QString &group, const QDateTime &made);

// Writes bytes to a file in one piece (a temporary file renamed over it), never through a link
// and never over a device or another file that is not a regular one; false with the problem in
// Russian.
bool WriteFile(const QString &path, const QByteArray &bytes, QString &problem);

} // namespace Report
