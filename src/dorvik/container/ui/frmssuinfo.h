// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class Prompt;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// "File Header Info": the header fields of one SSU file. The caller sets
// m_filename and bInfoOnly, then calls load() and shows the dialog only when
// it gives true. Nothing here writes the file, so the fields are read-only in
// both modes; without bInfoOnly the dialog asks OK or Cancel about the file.
class frmSSUInfo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSSUInfo)

public:
    explicit frmSSUInfo(Prompt &prompt, QWidget *parent = nullptr);

    // Reads the header of m_filename into the controls and arranges them for
    // bInfoOnly. False, after a warning through the prompt, when the header
    // cannot be read.
    bool load();

    QString m_filename;
    bool bInfoOnly = false;

private:
    void arrangeButtons();

    Prompt &m_prompt;
    QGroupBox *m_frame;
    QFormLayout *m_fields;
    QLineEdit *m_vendorName;
    QLineEdit *m_chip;
    QLineEdit *m_productModel;
    QLineEdit *m_version;
    QComboBox *m_fileType;
    QLineEdit *m_startBank;
    QLineEdit *m_offset;
    QLineEdit *m_dbVersion;
    QHBoxLayout *m_buttons;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
