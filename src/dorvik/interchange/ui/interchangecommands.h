// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class FileChooser;
class Prompt;
class InterchangeHost;
class QAction;

namespace interchange {
struct ImportReport;
}

// The File menu's commands for the open database: importing satellites and
// service lists from the files of Linux receivers, exporting, printing and
// reordering the channel list. They act on the working store like the
// editor does and mark the database modified; Save writes it.
class InterchangeCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InterchangeCommands)

public:
    InterchangeCommands(InterchangeHost &host, Prompt &prompt, FileChooser &chooser);

    void importSatellites();
    void importServiceList();
    void exportChannelList();
    void printChannelList();
    void exportPdf();
    void applyReferenceList();
    void updateTransponders();
    void importChannelList();

private:
    // 0 TV, 1 radio, 2 both; -1 when the user cancelled.
    int askListType(const QString &title, bool offerBoth);
    void changed(const QString &summary, const QString &title);
    // The import's summary: news when it added anything, else a warning.
    void reportImport(const interchange::ImportReport &report, const QString &title);

    InterchangeHost &m_host;
    Prompt &m_prompt;
    FileChooser &m_chooser;
};
