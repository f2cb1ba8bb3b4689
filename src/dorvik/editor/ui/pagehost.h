// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/commandtable.h"

#include <QString>

class QAction;
struct DocumentState;

// What a database page may ask of the window it sits in, handed to the page
// when it is made: the window's commands (to show and name them for the
// page on show, and to have them enabled again when its list changes) and
// the modified mark and the state of the open documents. A page
// made without one (a test, a tool) keeps to itself.
class PageHost {
public:
    // The command's action by its toolbar key ("ADD") or menu item name
    // ("mnuEdit_Add"); null when the window has none.
    virtual QAction *commandAction(const QString &key) const = 0;
    // The document of fileType has changes to save.
    virtual void setModified(int fileType) = 0;
    // The open documents (which database file, the kind on show).
    virtual const DocumentState &documentState() const = 0;
    // The page on show: the window shows the commands it has.
    virtual void showCommandsFor(commands::View view) = 0;
    // What the page's list holds has changed: the window enables its
    // commands again.
    virtual void updateCommands() = 0;
    // The window's status bar text.
    virtual void setStatusText(const QString &text) = 0;

protected:
    ~PageHost() = default;
};
