#pragma once
// The statistics window: answers per day with the share right, the chance of passing over the
// days it was worked out, and per category the questions known, due, open mistakes and never
// seen, drawn by Qt Charts in the skin; the same figures in a table, for a screen reader.

#include "exam/Study.h"

#include <QDialog>

class QTabWidget;

class QChart;

class TStatsWindow : public QDialog {
    Q_OBJECT
public:
    TStatsWindow(const TStudy::TStatistics &statistics, QWidget *parent);

    // The table's rows, as the table view shows them: "section | item | figures".
    static QList<QStringList> TableRows(const TStudy::TStatistics &statistics);
    // The answers per day of the last 30 days with answers, as bars, and the share right as a
    // line over them, in the skin (also the school's report window's chart of a learner).
    static QChart *AnswersPerDayChart(const QString &title, const QVector<TDayAnswers> &days);

private:
    QTabWidget *m_tabs;
};
