// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container/layoutkeys.h"
#include "platform/filechooser.h"

#include <QDialog>

#include <array>

struct LinkState;
class Prompt;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

// "Flash Configuration": shows the flash layout of the link's stbInfo, checks
// and applies edits to it and to the link's current layout file
// (strConfigFile), loads
// another layout file and saves the layout under a new name. While a
// receiver is linked it is a read-only view of the receiver's layout.
//
// Each box refuses a keystroke that would make its text one the layout
// cannot hold (see setLayoutValue); an empty box is left alone while typing
// and counts 0.
class frmFlashLayout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFlashLayout)

public:
    // configFolder: the program's folder of layout files, where Load and
    // Save As start.
    frmFlashLayout(Prompt &prompt, FileChooser &chooser, LinkState &link, QString configFolder,
                   QWidget *parent = nullptr);

private:
    QLineEdit *addBox(QGridLayout *grid, qsizetype key, const QString &name, const QString &label, int row,
                      int column, int chars);
    QLineEdit *addHexBox(QGridLayout *grid, qsizetype key, const QString &name, int row);
    void fill();
    void setControlsEnabled(bool enabled);
    void setCaption();
    void boxChanged(qsizetype key);
    void showHex(qsizetype key);
    STBInfo formValues() const;
    bool apply();
    void ok();
    void loadFile();
    void saveAs();
    QString chooseFile(FileDialogRequest::Mode mode);

    Prompt &m_prompt;
    FileChooser &m_chooser;
    LinkState &m_link;
    QString m_configFolder;
    QComboBox *m_cmbSysType = nullptr;
    QCheckBox *m_chkBackup = nullptr;
    // By layout key; none for the system type list and the backup check box.
    std::array<QLineEdit *, layoutkey::Count> m_boxes{};
    // The hexadecimal displays beside the offset boxes, by layout key.
    std::array<QLineEdit *, layoutkey::Count> m_hex{};
    QPushButton *m_cmdLoad;
    QPushButton *m_cmdSaveAs;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdApply;
    QPushButton *m_cmdCancel;
};

// Shows the dialog modally; the caller redraws the STB Information view
// afterwards, as the layout may have changed.
void ShowFlashLayoutDialog(Prompt &prompt, FileChooser &chooser, LinkState &link, const QString &configFolder,
                           QWidget *parent);
