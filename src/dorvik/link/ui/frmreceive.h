// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QDialog>
#include <QList>

class Prompt;
class QLineEdit;
class QRadioButton;

// "Select Receive Type": which part of the receiver's flash to read. The
// options its flash layout has no banks for are disabled. The caller reads
// m_filetype, m_BankNum and m_Cancel after it closes.
class frmReceive final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmReceive)

public:
    frmReceive(Prompt &prompt, const STBInfo &layout, QWidget *parent = nullptr);

    int m_filetype;
    int m_BankNum = 0;
    bool m_Cancel = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void optionChosen(int fileType);
    void cmdOK_Click();

    Prompt &m_prompt;
    int m_totalBanks;
    QList<QRadioButton *> m_options;
    QRadioButton *m_optSpec = nullptr;
    QLineEdit *m_txtBankNum;
};
