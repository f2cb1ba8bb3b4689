// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wizardpages.h"

#include <QDialog>
#include <QString>

class Prompt;
class QGroupBox;
class QRadioButton;
class QStackedWidget;
struct STBInfo;

// "Save As Wizard": a new header for the file Save As writes. The caller
// calls setUpFor() with the kind of the document (or sets m_filetype
// itself), runs exec() and reads the members when m_Cancel is false. For a
// database or default database the user may switch between the two on the
// wizard's second page; m_filetype then says which was chosen.
class frmSaveAs final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSaveAs)

public:
    // receiver: the link's information, which outlives the wizard.
    frmSaveAs(Prompt &prompt, const STBInfo &receiver, QWidget *parent = nullptr);

    // Prefills the header page from the receiver information (the receiver's or the flash
    // layout's texts, System Type "DVB-S") and the Information page with the
    // layout's banks for this file type: 4 wallpaper, 5 to 7 logos, 8
    // default database, 13 database. False, with nothing changed, for any
    // other type.
    bool setUpFor(int fileType);
    // Without a receiver (nothing linked, no flash layout loaded) the header
    // page would be empty: it then offers the texts of the open file's
    // header instead. Does nothing when the receiver gave any of them.
    void offerFileHeader(const QString &vendor, const QString &chip, const QString &model, const QString &version);

    void reject() override;

    qint32 m_filetype = 0;
    bool m_Cancel = true;
    QString m_vender;
    QString m_chip;
    QString m_productmodel;
    QString m_version;
    qint32 m_startbank = 0;
    qint32 m_Offset = 0;
    qint32 m_BankNum = 0;
    qint32 m_dbversion = 0;
    qint32 m_DBBackup = 0; // 0 or 1
    qint32 m_dbtype = 0;   // 0 DVB-S, 1 DVB-T, 2 DVB-C

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void next();
    void previous();
    void leaveHeaderPage();
    void leaveDatabasePage();
    void finish();
    void showPage(QWidget *page, bool last);
    bool isDatabaseKind() const;

    Prompt &m_prompt;
    const STBInfo &m_receiver;
    QStackedWidget *m_pages;
    wizardpages::HeaderPage m_header;
    QGroupBox *m_databasePage;
    QRadioButton *m_optSaveDb;
    QRadioButton *m_optSaveDefDb;
    wizardpages::BankPage m_banks;
    wizardpages::Buttons m_buttons;
};
