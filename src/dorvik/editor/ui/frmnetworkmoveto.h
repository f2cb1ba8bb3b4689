// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;

// "Move To...": which satellite gets which number.
class frmNetworkMoveTo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNetworkMoveTo)

public:
    explicit frmNetworkMoveTo(QWidget *parent = nullptr);

    // Shows the dialog with origNo as the satellite to move; when the user
    // confirms, origNo and newNo hold the two numbers (1 ... maxNo) and the
    // result is true.
    bool MoveTo(int maxNo, int &origNo, int &newNo);

    // A number box's text: empty, or a number of the list.
    bool isValid(const QString &text) const;

private:
    void edited(QLineEdit *box, QString &last);
    void ok();

    QLineEdit *m_txtCurrSatNo;
    QLineEdit *m_txtMoveTo;
    QString m_lastCurrSatNo;
    QString m_lastMoveTo;
    int m_maxNo = 0;
};
