#pragma once
// The statistics window: answers per day with the share right, the chance of passing over the
// days it was worked out, and per category the questions known, due, open mistakes and never
// seen, drawn by Qt Charts in the skin; the same figures in a table, for a screen reader.

#include "exam/Study.h"

#include <QDialog>

class QTabWidget;

class QChart;
class QChartView;
class QFont;

class TStatsWindow : public QDialog {
    Q_OBJECT
public:
    TStatsWindow(const TStudy::TStatistics &statistics, QWidget *parent);

    // The table's rows, as the table view shows them: "section | item | figures".
    static QList<QStringList> TableRows(const TStudy::TStatistics &statistics);
    // The answers per day of the last 30 days with answers, as bars, and the share right as a
    // line over them, in the skin (also the school's report window's chart of a learner).
    static QChart *AnswersPerDayChart(const QString &title, const QVector<TDayAnswers> &days);

    // A value axis from 0 in round steps (1, 2 or 5 times a power of ten) over most.
    struct TScale {
        int Top = 1;   // the axis' end
        int Ticks = 2; // the marks on it, both ends included
    };
    static TScale RoundScale(int most);
    // A topic's name within width pixels: its long words shortened with a full stop, the
    // longest first, and elided only if that is not enough.
    static QString ShortName(const QString &name, const QFont &font, int width);
    // The full name and the figures of the topic under the point (the chart view's viewport),
    // or empty.
    QString TopicTipAt(const QPoint &at) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *m_tabs;
    QChartView *m_topics = nullptr;
};
