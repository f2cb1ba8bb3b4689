// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands.h"

#include <QDialog>

class FileChooser;
class Prompt;
class QCheckBox;
class QLineEdit;

// The converter's one window: pick a .ssu or .bin file, convert it either
// way, and choose whether SSU1.0 files get the default header texts.
// Controls carry their dialog ids as object names ("1000" the path box,
// "1001" browse, "1002" and "1003" the convert buttons, "1004" the check box,
// "1" Exit).
class CSulmetDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSulmetDlg)

public:
    CSulmetDlg(Prompt &prompt, FileChooser &chooser, QWidget *parent = nullptr);

    const QString &path() const { return m_source.path; }

private:
    void browse();
    void convertTo(sulmet::Direction direction);
    void layOut();

    Prompt &m_prompt;
    FileChooser &m_chooser;
    sulmet::SourceChoice m_source; // m_strPath, m_strFileName, m_strFileExt
    QLineEdit *m_pathBox;
    QCheckBox *m_defaultHeader;
};
