// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frmxmodem.h"
#include "link/flashpart.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class LinkHost;
class Prompt;

// Command > "Backup Receiver...", "Restore Receiver..." and "Verify after
// writing", and Help > "Transfer Log". Backup and restore run the parts of
// the flash one after another on the link thread under one progress window;
// its Cancel stops after the part on the line, and the parts already done
// stay done. Each is written to the service record.
class SafeFlashCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SafeFlashCommands)

public:
    // settingsFile keeps "Verify after writing"; logFile is the service record.
    SafeFlashCommands(LinkHost &window, Prompt &prompt, QString settingsFile, QString logFile);

    // Another line than the serial port of the settings (tests).
    void setLineFactory(frmXModem::LineFactory factory) { m_lineFactory = std::move(factory); }
    // Another folder choice than the folder dialog (tests); "" cancels.
    using FolderChooser = std::function<QString(const QString &caption)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Whether a port is still there, asked when a run fails (tests).
    using PortPresence = std::function<bool(const QString &port)>;
    void setPortPresence(PortPresence present) { m_portPresent = std::move(present); }

    void backupReceiver();
    void restoreReceiver();
    void showTransferLog();

private:
    // Runs work on the link thread with the window locked and a progress
    // window up; gives work's result.
    using Work = std::function<bool(flashpart::Link &link, const std::function<void(int, int, const QString &)> &step)>;
    // Messages of the link thread go to shown. Cancel stops the part on the
    // line when cancelMidPart, else it is raised in stop for work to read
    // between parts.
    // A run that fails with the port gone drops the link and shows only
    // lost(port), which says how far the run came.
    bool runParts(Prompt &shown, const QString &title, bool cancelMidPart, std::atomic_bool &stop, const Work &work,
                  const std::function<QString(const QString &port)> &lost);
    void setLocked(bool locked);
    void record(const QString &action, const QString &folder, bool done, bool cancelled, const QString &message);

    LinkHost &m_window;
    Prompt &m_prompt;
    QString m_settingsFile;
    QString m_logFile;
    frmXModem::LineFactory m_lineFactory;
    FolderChooser m_chooseFolder;
    PortPresence m_portPresent;
    bool m_busy = false;
};
