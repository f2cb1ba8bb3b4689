// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class Prompt;
class QLabel;
class QPushButton;

// "About Quillmar DB Tool": the program's name, icon and version. System
// Info starts the first system information program found on PATH; Linux
// has no single one, so when none is installed a message says so.
class frmAbout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // version is "major.minor.revision", as DORVIK_VERSION is.
    frmAbout(Prompt &prompt, const QString &programTitle, const QString &version, QWidget *parent = nullptr);

    // The programs System Info tries, in order, by executable name. Only
    // these fixed names are ever started, with no arguments and no shell.
    void setSystemInfoPrograms(const QStringList &names) { m_systemInfoPrograms = names; }
    static QStringList defaultSystemInfoPrograms();

    // "Version 1.2.3, @090316"; missing parts of the version read as 0.
    static QString versionText(const QString &version);

private:
    void startSystemInfo();

    Prompt &m_prompt;
    QStringList m_systemInfoPrograms;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_description;
    QPushButton *m_ok;
    QPushButton *m_sysInfo;
};
