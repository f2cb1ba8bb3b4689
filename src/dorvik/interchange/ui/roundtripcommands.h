// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include "interchange/ui/frmcompare.h"

class FileChooser;
class InterchangeHost;
class Prompt;

namespace interchange {
struct DiffRow;
}

// The File menu's "Export for Linux Receivers..." (the open database as
// lamedb, bouquets and satellites.xml) and "Compare With..." (the open
// database beside another database file).
class RoundTripCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundTripCommands)

public:
    RoundTripCommands(InterchangeHost &host, Prompt &prompt, FileChooser &chooser);

    void exportForReceivers();
    void compareWith();
    // The compare window shown, if any.
    frmCompare *compareWindow() const { return m_compare; }

private:
    // Shows the row's satellite, transponder or channel in its page of the
    // database window.
    void showInPage(const interchange::DiffRow &row);

    InterchangeHost &m_host;
    Prompt &m_prompt;
    FileChooser &m_chooser;
    QPointer<frmCompare> m_compare;
};
