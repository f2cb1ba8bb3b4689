// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/transponderupdate.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// "Update Transponders": what a newer satellite list would change, one row
// a change, each with a check box (all checked at first); transponders the
// list lacks but channels are on are shown as warnings without one. Nothing
// changes before Apply, and then only what is checked.
class frmUpdateTransponders final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmUpdateTransponders)

public:
    explicit frmUpdateTransponders(const interchange::TransponderPlan &plan, QWidget *parent = nullptr);

    // The checked changes, in the list's order.
    QList<interchange::TransponderChange> chosen() const;
    QTreeWidget *list() const { return m_list; }

private:
    void setAll(bool checked);
    void updateCount();

    QList<interchange::TransponderChange> m_changes;
    QTreeWidget *m_list;
    QLabel *m_count;
};
