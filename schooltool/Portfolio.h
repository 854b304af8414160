#pragma once
// A learner's portfolio for the school's files: who, where and when, the figures of the whole
// record, the answers per day, every test with its result and the progress per category of the
// bank, as a PDF written by Qt's own writer (no printer, no display needed).

#include "school/SchoolReport.h"

#include <QDateTime>
#include <QString>

namespace Portfolio {

// The portfolio as a page of Qt's rich text (what the PDF shows). withBank: the categories and
// the chance of passing were worked out against a bank.
QString Html(const SchoolReport::TPortfolio &portfolio, bool withBank, const QDateTime &made);

// Writes the PDF (A4, pages as many as it takes); false with the problem in Russian.
bool WritePdf(const SchoolReport::TPortfolio &portfolio, bool withBank, const QDateTime &made, const QString &path,
              QString &problem);

} // namespace Portfolio
