// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

struct AppFolders;
struct CommSettings;
struct DocumentState;
class LinkSession;
class QAction;
class QMainWindow;

// What the link and transfer commands may ask of the window they serve,
// handed to them when they are made: the window to lock and to parent their
// dialogs, its commands, its status text, the question about unsaved
// documents, its file dialog, the receiver information view and the link
// session.
class LinkHost {
public:
    // The window the link locks while it works; the parent of its dialogs.
    virtual QMainWindow &hostWindow() = 0;
    // The command's action by its toolbar key or menu item name; null when
    // the window has none.
    virtual QAction *commandAction(const QString &key) const = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The serial settings the link opens its port with; the Configuration
    // dialog changes them.
    virtual CommSettings &commSettings() = 0;
    // Where the program keeps its files: the settings file, the transfer log
    // and the flash layout files beside it.
    virtual const AppFolders &folders() const = 0;
    // The document state; the link clears its bIdle while it works, so the
    // window is not closed under it.
    virtual DocumentState &documentState() = 0;
    // The link as the program knows it: the receiver's information, the
    // linked state, the layout file and the caption that follows them.
    virtual LinkSession &linkSession() = 0;
    // Offers to save an unsaved document before link work: Yes saves, No
    // goes on and keeps every document open as it is; false when the user
    // cancels or the save failed.
    virtual bool OfferToSaveChanges() = 0;
    // mode "OPEN", "NEW" or "SAVEAS"; "" when the user cancels.
    virtual QString ShowFileDialog(const QString &mode, const QString &name, const QString &extension) = 0;
    // The link came up or went down: the window enables its commands again.
    virtual void updateCommands() = 0;
    // The receiver information view shows the link's state again; select
    // brings its tab up as well.
    virtual void showReceiverInformation(bool select) = 0;
    // What the window's Disconnect and its close-down run.
    virtual void setDisconnect(std::function<void()> disconnect,
                               std::function<void(std::function<void()> then)> disconnectForClose) = 0;

protected:
    ~LinkHost() = default;
};
