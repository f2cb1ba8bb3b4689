// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wizardpages.h"

#include <QDialog>

class Prompt;
class QGroupBox;
class QRadioButton;
class QStackedWidget;
struct STBInfo;

// "Create Wizard": asks for the kind of file to create, its header texts and
// where its banks go. Finish fills newFileInfo() and clears m_bCancel;
// Cancel, Escape or closing the window empty it and leave m_bCancel true.
// The defaults come from receiver (the link's information, which outlives
// the wizard) when the kind is chosen, so a receiver or flash layout loaded
// before exec() is what prefills it.
class frmNew final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNew)

public:
    frmNew(Prompt &prompt, const STBInfo &receiver, QWidget *parent = nullptr);

    void reject() override;

    bool m_bCancel = true;
    // What Finish took from the pages, for the New command.
    const NewFileInfo &newFileInfo() const { return m_NewFileInfo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    NewFileInfo m_NewFileInfo;
    void next();
    void previous();
    void showHeaderPage();
    void showBankPage();
    void finish();
    void setUpForKind();
    int chosenFileType() const;
    void showPage(QWidget *page, bool last);

    Prompt &m_prompt;
    const STBInfo &m_receiver;
    QStackedWidget *m_pages;
    QGroupBox *m_typePage;
    QRadioButton *m_optDatabase;
    QRadioButton *m_optDefDatabase;
    QRadioButton *m_optLogo;
    QGroupBox *m_logoType;
    QRadioButton *m_optPowerOn;
    QRadioButton *m_optTV;
    QRadioButton *m_optRadio;
    QRadioButton *m_optWallpaper;
    wizardpages::HeaderPage m_header;
    wizardpages::BankPage m_banks;
    wizardpages::Buttons m_buttons;
    // The kind chosen on the first page, fixed while the later pages show.
    int m_fileType = 0;
};
