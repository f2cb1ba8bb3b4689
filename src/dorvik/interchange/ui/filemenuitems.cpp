// SPDX-License-Identifier: GPL-3.0-or-later
#include "filemenuitems.h"

#include "interchangehost.h"
#include "state/documentstate.h"
#include "store/store.h"

#include <QAction>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

// Looks for the File menu among the objects that use the Exit action and takes the first QMenu
// found. Without an Exit action, or without such a menu, the function adds nothing.
void AddDatabaseFileMenuItems(InterchangeHost &host, QObject *owner, const QList<FileMenuItem> &items)
{
    QAction *exit = host.commandAction(u"mnuFile_Exit"_s);
    QMenu *file = nullptr;
    if (exit)
        for (QObject *object : exit->associatedObjects())
            if ((file = qobject_cast<QMenu *>(object)))
                break;
    if (!file)
        return;
    QList<QAction *> actions;
    for (const FileMenuItem &item : items) {
        auto *action = new QAction(item.caption, file);
        action->setObjectName(item.name);
        // Each item goes in right before Exit, so the items keep their list order above it. The
        // separator added afterwards then sits between the last item and Exit.
        file->insertAction(exit, action);
        QObject::connect(action, &QAction::triggered, owner, item.run);
        actions.append(action);
    }
    file->insertSeparator(exit);
    // The list of actions is captured by value and the host by reference, so the host must outlive
    // this connection. The enabled state is worked out again each time the menu opens.
    QObject::connect(file, &QMenu::aboutToShow, owner, [&host, actions] {
        for (QAction *action : actions)
            action->setEnabled(DatabaseOpen(host));
    });
}

bool DatabaseOpen(const InterchangeHost &host)
{
    // A database counts as holding a file's data when the document state names a non-empty active
    // file.
    return host.store() && !host.documentState().docs.m_strDBActiveFile.isEmpty();
}
