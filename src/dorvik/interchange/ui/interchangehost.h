// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAction;
class QMainWindow;
struct DocumentState;
class Store;
class frmDatabase;

// What the interchange commands may ask of the window they serve, handed to
// them when they are made: the window that parents their dialogs, its
// commands (their items go into its File menu), the database window, the
// store, and the modified mark and the state of the open documents.
class InterchangeHost {
public:
    // The parent of their dialogs and of the commands themselves.
    virtual QMainWindow &hostWindow() = 0;
    // The command's action by its toolbar key or menu item name; null when
    // the window has none.
    virtual QAction *commandAction(const QString &key) const = 0;
    // The database window; null when the window has none.
    virtual frmDatabase *databaseView() const = 0;
    // The document of fileType has changes to save.
    virtual void setModified(int fileType) = 0;
    // The open documents (the database's file and kind).
    virtual const DocumentState &documentState() const = 0;
    // The program's store, which the database document is loaded into; null
    // when the window has none.
    virtual Store *store() const = 0;
    // The status bar's text: where an export or a print went.
    virtual void setStatusText(const QString &text) = 0;

protected:
    ~InterchangeHost() = default;
};
