// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// "Add New Transport": frequency, symbol rate and polarization of a new
// transponder.
class frmAddNewTransport final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAddNewTransport)

public:
    explicit frmAddNewTransport(QWidget *parent = nullptr);

    // The number the new transponder gets; shown in the caption.
    void setTransportNo(int number);
    int Frequency() const;
    void setFrequency(int frequency);
    int SymbolRate() const;
    void setSymbolRate(int symbolRate);
    int Polarization() const;
    void setPolarization(int polarization);
    bool Cancel() const { return !m_confirmed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ok();

    QLineEdit *m_txtFrequency;
    QLineEdit *m_txtSymbolRate;
    QComboBox *m_cmbPolarization;
    bool m_confirmed = false;
};
