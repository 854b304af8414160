#pragma once
// The learners' report in a window of the program's skin: a table that sorts by any column,
// and under it the answers per day and the share right of the learner chosen in it, drawn by
// Qt Charts. Reads the server when made (Load) and when asked to again.

#include "school/SchoolReport.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QWidget>

class QChartView;
class QLabel;
class QSortFilterProxyModel;
class QTableView;

// The report's rows for a view: each figure shown as the text report words it, sorted by its
// value (Qt::UserRole).
class TReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TReportModel(bool withBank, qsizetype bankQuestions, QObject *parent);
    void SetRows(QVector<SchoolReport::TLearnerRow> rows);
    const SchoolReport::TLearnerRow &Row(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_withBank;
    qsizetype m_bankQuestions;
    QVector<SchoolReport::TLearnerRow> m_rows;
};

class TReportWindow : public QWidget {
    Q_OBJECT
public:
    // database: open for the window's life.
    TReportWindow(QSqlDatabase database, SchoolReport::TFilter filter, const SchoolReport::TReportBank *bank,
                  qint64 utcOffsetMs, QWidget *parent = nullptr);
    // Reads the report from the server; the error, if any (the table keeps what it had).
    TSchoolError Load();

private:
    void ShowLearner();
    QSqlDatabase m_database;
    SchoolReport::TFilter m_filter;
    const SchoolReport::TReportBank *m_bank;
    qint64 m_utcOffsetMs;
    TReportModel *m_model;
    QSortFilterProxyModel *m_sorted;
    QTableView *m_table;
    QLabel *m_summary;
    QLabel *m_learner;
    QChartView *m_chart;
};
