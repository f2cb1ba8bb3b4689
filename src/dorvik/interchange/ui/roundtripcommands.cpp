// SPDX-License-Identifier: GPL-3.0-or-later
#include "roundtripcommands.h"

#include "filemenuitems.h"
#include "interchangehost.h"

#include "document/databasedocument.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editor/ui/networkpage.h"
#include "editor/ui/transponderpage.h"
#include "interchange/databasediff.h"
#include "interchange/enigma2export.h"
#include "interchange/ui/frmcompare.h"
#include "platform/filechooser.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "store/store.h"
#include "widgets/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

} // namespace

// Parented to the host window like the other command set. Its two menu items act only on an open
// database.
RoundTripCommands::RoundTripCommands(InterchangeHost &host, Prompt &prompt, FileChooser &chooser)
    : QObject(&host.hostWindow())
    , m_host(host)
    , m_prompt(prompt)
    , m_chooser(chooser)
{
    AddDatabaseFileMenuItems(
        host, this,
        {{u"mnuFile_ExportEnigma2"_s, u"Export for Linux Receivers..."_s, [this] { exportForReceivers(); }},
         {u"mnuFile_CompareWith"_s, u"Compare With..."_s, [this] { compareWith(); }}});
}

// Only the folder of the chosen path is used; the names of the written files come from
// BuildEnigma2Export's result.files.
void RoundTripCommands::exportForReceivers()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Export for Linux Receivers"_s;
    // The service list's place; the bouquets and satellites.xml go beside it.
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = title;
    request.filter = u"Service Lists (lamedb)|lamedb|All Files (*.*)|*.*"_s;
    request.fileName = u"lamedb"_s;
    request.overwritePrompt = true;
    const QString path = m_chooser.choose(request);
    if (path.isEmpty())
        return;
    interchange::Enigma2Export result;
    QString error;
    bool written = false;
    {
        WaitCursor wait;
        // The export is built from a snapshot of the store, so it includes unsaved edits.
        result = interchange::BuildEnigma2Export(interchange::ReadSnapshot(*m_host.store()));
        written = interchange::WriteFilesTogether(QFileInfo(path).absolutePath(), result.files, &error);
    }
    // On a write failure the writer's error is shown with "Nothing was exported."; on success the
    // summary names the target folder.
    if (!written) {
        m_prompt.warning(error + u"\nNothing was exported."_s, title);
        return;
    }
    m_prompt.information(result.summary() + u"\nFolder: "_s + QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                         title);
}

// Reads the other file into m_other and the store into m_ours, compares them and shows the result
// in a tool window placed beside the host. A second call closes the previous compare window and
// replaces it.
void RoundTripCommands::compareWith()
{
    if (!DatabaseOpen(m_host))
        return;
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = u"Compare With"_s;
    request.filter = u"Database Files (*.ssu)|*.ssu|All Files (*.*)|*.*"_s;
    request.defaultExtension = u"ssu"_s;
    const QString path = m_chooser.choose(request);
    if (path.isEmpty())
        return;
    {
        WaitCursor wait;
        // The open database from the store (it may hold unsaved edits), the
        // other one straight from its file.
        QTemporaryDir work;
        const auto other = document::Snapshot(m_prompt, path, work.path());
        if (!other)
            return;
        m_other = *other;
        m_otherPath = path;
        m_ours = interchange::ReadSnapshot(*m_host.store());
    }
    const interchange::DatabaseDiff diff = interchange::CompareDatabases(m_ours, m_other);
    // With WA_DeleteOnClose the old window deletes itself, and the QPointer then turns null.
    if (m_compare)
        m_compare->close();
    m_compare = new frmCompare(path, diff, &m_host.hostWindow());
    m_compare->setAttribute(Qt::WA_DeleteOnClose);
    m_compare->setWindowFlag(Qt::Tool);
    connect(m_compare, &frmCompare::rowChosen, this, &RoundTripCommands::showInPage);
    connect(m_compare, &frmCompare::directionChosen, this, &RoundTripCommands::showComparison);
    connect(m_compare, &frmCompare::applyRequested, this, &RoundTripCommands::merge);
    // Beside the database window, so both stay in view; over its right
    // part when the screen has no room beside it.
    const QRect frame = m_host.hostWindow().frameGeometry();
    const QScreen *screen = m_host.hostWindow().screen();
    // Without a screen the host's own frame is used as the bounds. Example: frame right 1600,
    // compare width 500, room right 1919: left is 1608, and 1608 + 500 > 1919, so left becomes
    // max(room.left, 1419) = 1419.
    const QRect room = screen ? screen->availableGeometry() : frame;
    int left = frame.right() + 8;
    if (left + m_compare->width() > room.right())
        left = qMax(room.left(), room.right() - m_compare->width());
    m_compare->move(left, frame.top() + 80);
    m_compare->show();
}

// The store is read again because it may have been edited since the last comparison. A reversed
// comparison puts the file first and the open database second, and setDiff records the direction
// for reversed() and placedInOpen.
void RoundTripCommands::showComparison(bool reversed)
{
    if (!m_compare || !m_host.store())
        return;
    WaitCursor wait;
    m_ours = interchange::ReadSnapshot(*m_host.store());
    m_compare->setDiff(reversed ? interchange::CompareDatabases(m_other, m_ours)
                                : interchange::CompareDatabases(m_ours, m_other),
                       reversed);
    m_compare->showNote(QString());
}

void RoundTripCommands::merge(const QList<int> &rows, bool afterPrevious)
{
    // Merging is refused while the window shows the reversed comparison, since its rows describe
    // the other direction.
    if (!m_compare || m_compare->reversed() || !DatabaseOpen(m_host))
        return;
    const QString title = u"Compare With"_s;
    // The database may have been edited since the list was made: the ticked
    // rows are found again in a fresh comparison, by what they say.
    const auto text = [](const interchange::DiffRow &r) {
        return QStringList{interchange::kindName(r.kind), interchange::changeName(r.change), r.item, r.first,
                           r.second}
            .join(u'\t');
    };
    QSet<QString> wanted;
    // Indices outside the window's current diff are ignored.
    for (const int i : rows)
        if (i >= 0 && i < m_compare->diff().rows.size())
            wanted.insert(text(m_compare->diff().rows[i]));
    const DocumentState &state = m_host.documentState();
    // The bank count depends on whether the active database is the default one and decides the
    // limits the merge must keep.
    const int banks = state.docs.m_DBActiveType == ssu::DefaultDatabase ? state.docs.m_SaveDfDBBankNum
                                                                         : state.docs.m_SaveDBBankNum;
    interchange::MergeOutcome outcome;
    SqlStatus failed;
    {
        WaitCursor wait;
        m_ours = interchange::ReadSnapshot(*m_host.store());
        const interchange::DatabaseDiff fresh = interchange::CompareDatabases(m_ours, m_other);
        interchange::MergeChoice choice;
        choice.afterPrevious = afterPrevious;
        for (qsizetype i = 0; i < fresh.rows.size(); ++i)
            if (wanted.contains(text(fresh.rows[i])))
                choice.rows << int(i);
        // Ticked rows that no longer appear in the fresh comparison are counted as skipped. The
        // count is set aside while Merge fills outcome and added back afterwards. Example: 5
        // ticked, 4 found: gone is 1.
        outcome.skipped = int(wanted.size() - choice.rows.size());
        const int gone = outcome.skipped;
        failed = interchange::Merge(*m_host.store(), m_ours, m_other, fresh, choice,
                                    interchange::LimitsForBanks(banks), &outcome);
        outcome.skipped += gone;
    }
    // A truthy SqlStatus is a failure; its text is shown with "Nothing was merged."
    if (failed) {
        m_prompt.warning(failed->text() + u"\nNothing was merged."_s, title);
        return;
    }
    // A non-empty refused text ends the command with that text as a warning, before anything is
    // marked modified.
    if (!outcome.refused.isEmpty()) {
        m_prompt.warning(outcome.refused, title);
        return;
    }
    // Only a merge that changed something marks the database modified and reloads its window. The
    // file type passed is the active type itself, with no fallback.
    if (outcome.changed()) {
        // One step of the history, and the pages show the result.
        m_host.setModified(state.docs.m_DBActiveType);
        if (frmDatabase *database = m_host.databaseView())
            database->reloadKeepingPlace();
    }
    // The window returns to the forward comparison, made afresh from the merged store. The same
    // summary goes to the window's note and the status bar.
    showComparison(false);
    const QString done = outcome.summary().join(u' ');
    m_compare->showNote(done);
    m_host.setStatusText(done);
    if (outcome.changed())
        Q_EMIT merged(outcome);
}

// Forward rows and Added rows are returned unchanged. Otherwise the keys are copied from the
// m_ours entry at secondIndex, since in a reversed comparison the open database is the second
// side. An index out of range leaves the row's keys as they were.
interchange::DiffRow RoundTripCommands::placedInOpen(const interchange::DiffRow &row) const
{
    if (!m_compare || !m_compare->reversed() || row.change == interchange::DiffRow::Added)
        return row;
    interchange::DiffRow placed = row;
    const int i = row.secondIndex;
    switch (row.kind) {
    case interchange::DiffRow::Satellite:
        if (i >= 0 && i < m_ours.satellites.size())
            placed.longitude = m_ours.satellites[i].longitude;
        break;
    case interchange::DiffRow::Transponder:
        if (i >= 0 && i < m_ours.transponders.size()) {
            placed.longitude = m_ours.transponders[i].longitude;
            placed.transportNo = m_ours.transponders[i].transportNo;
        }
        break;
    case interchange::DiffRow::Channel:
        if (i >= 0 && i < m_ours.channels.size()) {
            placed.serviceType = m_ours.channels[i].serviceType;
            placed.channelNo = m_ours.channels[i].channelNo;
        }
        break;
    }
    return placed;
}

// An entry only in the other file cannot be shown. Forward, that is an Added row; reversed, a
// Removed row. A note explains it instead of navigating.
void RoundTripCommands::showInPage(const interchange::DiffRow &chosen)
{
    frmDatabase *database = m_host.databaseView();
    if (!database || !m_compare)
        return;
    const interchange::DiffRow row = placedInOpen(chosen);
    const bool onlyInFile = m_compare->reversed() ? row.change == interchange::DiffRow::Removed
                                                  : row.change == interchange::DiffRow::Added;
    if (onlyInFile) {
        m_compare->showNote(u"This one is only in the other file."_s);
        return;
    }
    bool shown = false;
    switch (row.kind) {
    case interchange::DiffRow::Satellite:
        shown = database->showSatellite(row.longitude);
        break;
    case interchange::DiffRow::Transponder:
        shown = database->showTransponder(row.longitude, row.transportNo);
        break;
    case interchange::DiffRow::Channel:
        shown = database->showChannel(row.serviceType, row.channelNo);
        break;
    }
    // A show call that finds nothing, for example after the entry was deleted, leaves a note. A
    // success clears the note.
    m_compare->showNote(shown ? QString() : u"It is not in the open database any more."_s);
}
