// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/databasecheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The list of Check Database: each problem with its severity, where it is,
// what is wrong and its fix. The window only shows a report and says what
// the user asked for; CheckCommands does the work and hands it the next
// report.
class frmCheckDatabase final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCheckDatabase)

public:
    explicit frmCheckDatabase(QWidget *parent = nullptr);

    void showReport(const dbcheck::Report &report);
    const dbcheck::Report &report() const { return m_report; }
    // The problem of the current row; none when no row is current.
    const dbcheck::Problem *currentProblem() const;
    void selectProblem(int index);
    // A line under the list: what the last fix did, or why going to a
    // place did not work.
    void showNote(const QString &text);

    QTableWidget *list() const { return m_gridProblems; }

Q_SIGNALS:
    void fixRequested(const dbcheck::Problem &problem);
    void fixAllSafeRequested();
    void refreshRequested();
    void goToRequested(const dbcheck::Problem &problem);

private:
    void updateButtons();

    dbcheck::Report m_report;
    QLabel *m_lblSummary;
    QTableWidget *m_gridProblems;
    QLabel *m_lblNote;
    QPushButton *m_cmdFix;
    QPushButton *m_cmdFixAllSafe;
    QPushButton *m_cmdRefresh;
    QPushButton *m_cmdClose;
};
