// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasediff.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The differences between the open database and another database file, in
// a list beside the database window: a filter box, a choice of kind and of
// change. A double click asks for the row to be shown in its page.
class frmCompare final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCompare)

public:
    frmCompare(const QString &otherFile, const interchange::DatabaseDiff &diff, QWidget *parent = nullptr);

    QTableView *list() const { return m_grdDiff; }
    // The rows the filters let through.
    int shownRows() const;
    void showNote(const QString &text);

Q_SIGNALS:
    void rowChosen(const interchange::DiffRow &row);

private:
    void applyFilter();

    interchange::DatabaseDiff m_diff;
    QLabel *m_lblSummary;
    QLabel *m_lblNote;
    QLineEdit *m_txtFilter;
    QComboBox *m_cmbKind;
    QComboBox *m_cmbChange;
    QTableView *m_grdDiff;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_filter;
};
