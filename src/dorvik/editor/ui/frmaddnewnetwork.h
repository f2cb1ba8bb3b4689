// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class Prompt;
class QLineEdit;
class QPushButton;
class Store;

// "Add New Network": the longitude and name of a new satellite. A
// longitude the store already has is refused while the dialog stays open.
class frmAddNewNetwork final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAddNewNetwork)

public:
    frmAddNewNetwork(Prompt &prompt, Store &store, QWidget *parent = nullptr);

    // Tenths of a degree east; 0 after a cancel.
    qint16 Longitude() const;
    // "" after a cancel.
    QString SatelliteName() const;
    bool Cancel() const { return !m_confirmed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void longitudeEdited(const QString &text);
    // The checks of leaving the longitude box; false keeps the focus there.
    bool longitudeLeft();
    void ok();
    void keepFocus(QLineEdit *box);

    Prompt &m_prompt;
    Store &m_store;
    QLineEdit *m_txtLongitude;
    QLineEdit *m_txtSatName;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QString m_lastLongitude;
    bool m_confirmed = false;
};
