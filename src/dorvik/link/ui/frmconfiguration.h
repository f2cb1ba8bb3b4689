// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

struct CommSettings;
class Prompt;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Configuration": the RS-232 settings of the link. It shows the settings in
// use; "&Apply" (and "&Ok" after a change) puts the lists' values into them
// and the settings file.
//
// The port list holds "COM 1" to "COM 4", then the ports the system reports
// by device path. A device path may also be typed, for ports the system does
// not list (pseudo-terminals). A COM item sets nCommPort and clears the
// device; anything else becomes strCommDevice, keeping nCommPort for the
// Windows tools that share the file. A settings file that cannot be written
// is reported; the settings are in use all the same.
class frmConfiguration final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmConfiguration)

public:
    frmConfiguration(Prompt &prompt, CommSettings &comm, const QString &settingsFile, QWidget *parent = nullptr);

private:
    void load();
    void apply();
    void ok();
    void changed();
    void findReceiver();
    QComboBox *addList(const QString &name, const QString &labelName, const QString &label);

    Prompt &m_prompt;
    CommSettings &m_comm;
    QString m_settingsFile;
    QTabWidget *m_tabs;
    QWidget *m_rs232;
    QComboBox *m_comPort = nullptr;
    QComboBox *m_speed = nullptr;
    QComboBox *m_dataBits = nullptr;
    QComboBox *m_parity = nullptr;
    QComboBox *m_stopBits = nullptr;
    QComboBox *m_flow = nullptr;
    // Beyond the described dialog: the file the line is traced into (empty:
    // no trace), and a search for the receiver on every port.
    QLineEdit *m_traceFile = nullptr;
    QPushButton *m_findReceiver = nullptr;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_apply;
};
