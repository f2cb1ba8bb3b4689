// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include "interchange/databasemerge.h"
#include "interchange/databasesnapshot.h"
#include "interchange/ui/frmcompare.h"

class FileChooser;
class InterchangeHost;
class Prompt;

namespace interchange {
struct DiffRow;
}

// The File menu's "Export for Linux Receivers..." (the open database as
// lamedb, bouquets and satellites.xml) and "Compare With..." (the open
// database beside another database file, and the ticked entries of the
// other file merged into it).
class RoundTripCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundTripCommands)

public:
    RoundTripCommands(InterchangeHost &host, Prompt &prompt, FileChooser &chooser);

    void exportForReceivers();
    void compareWith();
    // The compare window shown, if any.
    frmCompare *compareWindow() const { return m_compare; }

    // Merges the rows of the compare window's comparison into the open
    // database as one step of its history; the comparison is shown anew.
    void merge(const QList<int> &rows, bool afterPrevious);

Q_SIGNALS:
    // A merge changed the open database: what it did. The place for the
    // work that follows a merge (a check of the database, say).
    void merged(const interchange::MergeOutcome &outcome);

private:
    // The comparison in the direction the window shows.
    void showComparison(bool reversed);
    // The row as the open database places it (the rows of the reversed
    // comparison place entries in the file).
    interchange::DiffRow placedInOpen(const interchange::DiffRow &row) const;
    // Shows the row's satellite, transponder or channel in its page of the
    // database window.
    void showInPage(const interchange::DiffRow &row);

    InterchangeHost &m_host;
    Prompt &m_prompt;
    FileChooser &m_chooser;
    QPointer<frmCompare> m_compare;
    QString m_otherPath;
    interchange::DatabaseSnapshot m_other; // the file compared with
    interchange::DatabaseSnapshot m_ours;  // the open database when last compared
};
