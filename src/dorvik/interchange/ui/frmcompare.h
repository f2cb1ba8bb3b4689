// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasediff.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The differences between the open database and another database file, in
// a list beside the database window, read as a change in the direction the
// switch names: what the file has that the open database lacks, or the
// reverse. A filter box, a choice of kind and of change; a double click asks
// for the row to be shown in its page. In the first direction the entries
// that can be taken carry a tick box, and Apply asks for the ticked ones to
// be merged into the open database.
class frmCompare final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCompare)

public:
    frmCompare(const QString &otherFile, const interchange::DatabaseDiff &diff, QWidget *parent = nullptr);

    // Shows diff, from the open database to the file (reversed false) or
    // from the file to the open database; ticks start cleared.
    void setDiff(const interchange::DatabaseDiff &diff, bool reversed);
    const interchange::DatabaseDiff &diff() const { return m_diff; }
    bool reversed() const { return m_reversed; }

    QTableView *list() const { return m_grdDiff; }
    // The rows the filters let through.
    int shownRows() const;
    void showNote(const QString &text);
    // Ticks or clears every row the filters let through that can be taken.
    void tickShown(bool tick);
    // The ticked rows, as indexes into diff().rows.
    QList<int> tickedRows() const;

Q_SIGNALS:
    void rowChosen(const interchange::DiffRow &row);
    // The switch asks for the comparison the other way round.
    void directionChosen(bool reversed);
    void applyRequested(const QList<int> &rows, bool afterPrevious);

private:
    void applyFilter();
    void fill();
    void updateApply();

    QString m_otherName;
    interchange::DatabaseDiff m_diff;
    bool m_reversed = false;
    QComboBox *m_cmbDirection;
    QComboBox *m_cmbPlace;
    QPushButton *m_btnTickShown;
    QPushButton *m_btnUntickShown;
    QPushButton *m_btnApply;
    QLabel *m_lblSummary;
    QLabel *m_lblNote;
    QLineEdit *m_txtFilter;
    QComboBox *m_cmbKind;
    QComboBox *m_cmbChange;
    QTableView *m_grdDiff;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_filter;
};
