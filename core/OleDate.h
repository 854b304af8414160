#pragma once
// Dates and clock times as the history keeps and shows them.

#include <QDate>
#include <QString>

// Day zero of the OLE Automation date that a history record keeps: the days since 1899-12-30,
// the fraction being the time of day.
inline QDate OleDateEpoch() { return QDate(1899, 12, 30); }

// Minutes, seconds or hours of a clock time as two digits ("07").
inline QString TwoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
