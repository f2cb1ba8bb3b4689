// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkcommands.h"

#include "frmcheckdatabase.h"

#include "check/checkfixes.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editor/ui/networkpage.h"
#include "editor/ui/transponderpage.h"
#include "interchange/ui/interchangehost.h"
#include "link/linksession.h"
#include "link/ui/linkhost.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "widgets/waitcursor.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two problems count as the same when their kind, fix, target row, target satellite and
// transponder numbers, and message all match. Severity and the where fields are not compared.
bool sameProblem(const dbcheck::Problem &a, const dbcheck::Problem &b)
{
    return a.kind == b.kind && a.fix == b.fix && a.target.rowid == b.target.rowid
        && a.target.longitude == b.target.longitude && a.target.transportNo == b.target.transportNo
        && a.message == b.message;
}

} // namespace

// The object is parented to the host window, so Qt deletes it with that window. When the host has
// no Check Database action, the menu is not wired, but checkDatabase can still be called directly.
CheckCommands::CheckCommands(InterchangeHost &host, LinkHost &link, Prompt &prompt)
    : QObject(&host.hostWindow())
    , m_host(host)
    , m_link(link)
    , m_prompt(prompt)
{
    if (QAction *action = host.commandAction(u"mnuEdit_CheckDatabase"_s))
        connect(action, &QAction::triggered, this, &CheckCommands::checkDatabase);
}

// Runs the check quietly and opens the window only when it finds errors; warnings alone leave it
// closed. The note is set after checkDatabase because m_window is null until the window has been
// opened once.
void CheckCommands::checkAfter(const QString &change)
{
    Store *store = m_host.store();
    if (!store || m_host.documentState().docs.m_strDBActiveFile.isEmpty())
        return;
    const dbcheck::Report report = dbcheck::Check(*store, context());
    if (report.errors() == 0)
        return;
    checkDatabase();
    m_window->showNote(u"After "_s + change + u" the database has "_s + QString::number(report.errors())
                       + u" error(s) and "_s + QString::number(report.warnings()) + u" warning(s)."_s);
}

// A default database is checked with its own bank count (m_SaveDfDBBankNum). Any other active type
// is checked as ssu::Database with m_SaveDBBankNum. The receiver stays null unless the link
// session is linked, and whole keeps its default of true.
dbcheck::Context CheckCommands::context() const
{
    const Documents &docs = m_host.documentState().docs;
    dbcheck::Context context;
    context.fileType = docs.m_DBActiveType == ssu::DefaultDatabase ? ssu::DefaultDatabase : ssu::Database;
    context.dataBanks = context.fileType == ssu::Database ? docs.m_SaveDBBankNum : docs.m_SaveDfDBBankNum;
    if (m_link.linkSession().linked())
        context.receiver = &m_link.linkSession().info();
    return context;
}

// The window is built and wired once and then reused. m_window is a QPointer, so once
// WA_DeleteOnClose has deleted a closed window it reads null, and the next call builds a fresh
// one. Refreshing before show makes the list current every time the command is chosen.
void CheckCommands::checkDatabase()
{
    if (!m_host.store() || m_host.documentState().docs.m_strDBActiveFile.isEmpty())
        return;
    if (!m_window) {
        m_window = new frmCheckDatabase(&m_host.hostWindow());
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &frmCheckDatabase::refreshRequested, this, &CheckCommands::refresh);
        connect(m_window, &frmCheckDatabase::fixRequested, this, &CheckCommands::fix);
        connect(m_window, &frmCheckDatabase::fixAllSafeRequested, this, &CheckCommands::fixAllSafe);
        connect(m_window, &frmCheckDatabase::goToRequested, this, &CheckCommands::goTo);
    }
    refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Does nothing while the window is closed. Otherwise it rebuilds the whole list from a fresh
// check.
void CheckCommands::refresh()
{
    if (!m_window || !m_host.store())
        return;
    const WaitCursor wait;
    m_window->showReport(dbcheck::Check(*m_host.store(), context()));
}

void CheckCommands::fix(const dbcheck::Problem &problem)
{
    Store *store = m_host.store();
    if (!store || !m_window)
        return;
    // The list may be older than the last edit: the fix goes to the row
    // only while the check still finds the same problem there.
    const dbcheck::Report now = dbcheck::Check(*store, context());
    // The matching problem is taken from the fresh report, so the fix uses its current target and
    // safe flag rather than the copy the window sent.
    const auto same = std::find_if(now.problems.cbegin(), now.problems.cend(),
                                   [&problem](const dbcheck::Problem &p) { return sameProblem(p, problem); });
    // With no match, the stale list is replaced by the fresh one and nothing is changed in the
    // store.
    if (same == now.problems.cend()) {
        m_window->showReport(now);
        m_window->showNote(u"The database changed since the list was made; here is the list as it is now."_s);
        return;
    }
    // A problem not marked safe is fixed only after the user confirms. Declining leaves the store
    // untouched.
    if (!same->safe
        && !m_prompt.confirm(same->where.text() + u"\n\n"_s + same->message + u"\n\n"_s + same->fixText()
                                 + u" loses data entered for it. Do it anyway?"_s,
                             u"Check Database"_s))
        return;
    // A one-element list makes ApplyFixes apply just this fix. A set status means it failed: it is
    // shown as a warning, and changed() is skipped.
    const dbcheck::FixOutcome outcome = dbcheck::ApplyFixes(*store, {*same});
    if (outcome.status) {
        m_prompt.warning(outcome.status->text(), u"Check Database"_s);
        return;
    }
    changed();
    m_window->showNote(u"Fixed: "_s + outcome.changes.join(u"; "_s));
}

// FixAllSafe works from the store and context itself, not from the list shown in the window. The
// wait cursor's scope ends before any message appears.
void CheckCommands::fixAllSafe()
{
    Store *store = m_host.store();
    if (!store || !m_window)
        return;
    dbcheck::FixOutcome outcome;
    {
        const WaitCursor wait;
        outcome = dbcheck::FixAllSafe(*store, context());
    }
    if (outcome.status) {
        m_prompt.warning(outcome.status->text(), u"Check Database"_s);
        return;
    }
    // No changes means nothing is marked modified and the pages are not reloaded.
    if (outcome.changes.isEmpty()) {
        m_window->showNote(u"There was nothing to fix safely."_s);
        return;
    }
    changed();
    // Only the first five change texts are listed. For example, 8 changes give "8 fix(es) applied
    // as one step of Undo: a; b; c; d; e; ...". std::min keeps first() in range when there are
    // fewer than five.
    constexpr qsizetype kListed = 5;
    QString note = QString::number(outcome.changes.size()) + u" fix(es) applied as one step of Undo: "_s
        + outcome.changes.first(std::min(kListed, outcome.changes.size())).join(u"; "_s);
    if (outcome.changes.size() > kListed)
        note += u"; ..."_s;
    m_window->showNote(note);
}

// The order matters: the active database is marked modified, then the database window reloads
// keeping its place, and only then does the check run again, so the list describes the reloaded
// pages.
void CheckCommands::changed()
{
    m_host.setModified(m_host.documentState().docs.m_DBActiveType);
    if (frmDatabase *database = m_host.databaseView())
        database->reloadKeepingPlace();
    refresh();
}

// Chooses a level by which fields of where are set. A channel number with type 0 or 1 and no list
// number goes to the channel. Otherwise, a set longitude and transport number go to the
// transponder. Otherwise, a longitude with no list number goes to the satellite.
void CheckCommands::goTo(const dbcheck::Problem &problem)
{
    frmDatabase *database = m_host.databaseView();
    if (!database || !m_window)
        return;
    const dbcheck::Where &w = problem.where;
    bool shown = false;
    if (w.channelNo >= 0 && (w.serviceType == 0 || w.serviceType == 1) && w.listNo < 0)
        shown = database->showChannel(w.serviceType, w.channelNo);
    else if (w.transportNo >= 0 && w.longitude >= 0)
        shown = database->showTransponder(w.longitude, w.transportNo);
    else if (w.longitude >= 0 && w.listNo < 0)
        shown = database->showSatellite(w.longitude);
    // On success an empty note clears the previous message. The explanation appears only when no
    // page showed a row.
    m_window->showNote(shown ? QString()
                             : u"This one has no row of its own to go to (a favourite entry, the file as a whole, "
                               u"or a row the pages do not show)."_s);
}
