// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/databasecheck.h"
#include "frmcheckdatabase.h"

#include <QObject>
#include <QPointer>

class InterchangeHost;
class LinkHost;
class Prompt;

// Edit > Check Database: the check of the open database (against the
// linked receiver's layout when there is one) in a window of its own, its
// fixes, and the way from a problem to its row in the database window.
// Each fix, and Fix All Safe as a whole, is one step of Undo.
class CheckCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckCommands)

public:
    CheckCommands(InterchangeHost &host, LinkHost &link, Prompt &prompt);

    void checkDatabase();
    // After a change brought in from elsewhere (a merge): the list opens
    // when the database now has errors, with a note saying what came first.
    void checkAfter(const QString &change);
    // The window shown, if any.
    frmCheckDatabase *checkWindow() const { return m_window; }

private:
    dbcheck::Context context() const;
    void refresh();
    void fix(const dbcheck::Problem &problem);
    void fixAllSafe();
    // The store changed: one step of Undo, the pages again, the list again.
    void changed();
    void goTo(const dbcheck::Problem &problem);

    InterchangeHost &m_host;
    LinkHost &m_link;
    Prompt &m_prompt;
    QPointer<frmCheckDatabase> m_window;
};
