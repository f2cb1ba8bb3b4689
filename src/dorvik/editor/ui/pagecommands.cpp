// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagecommands.h"

#include "pagehost.h"
#include "state/documentstate.h"

#include <QAction>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace pagecommands {

namespace {

QAction *actionOf(PageHost *host, const QString &key)
{
    return host ? host->commandAction(key) : nullptr;
}

} // namespace

void showCommandsFor(PageHost *host, commands::View view)
{
    if (host)
        host->showCommandsFor(view);
}

void setText(PageHost *host, const QString &key, const QString &text)
{
    QAction *action = actionOf(host, key);
    if (!action)
        return;
    if (key.startsWith(u"mnu"_s))
        action->setText(text);
    else
        action->setToolTip(text);
}

void commandsChanged(PageHost *host)
{
    if (host)
        host->updateCommands();
}

void setEditTexts(PageHost *host, const QString &add, const QString &remove, const QString &clear)
{
    setText(host, u"ADD"_s, add);
    setText(host, u"REMOVE"_s, remove);
    setText(host, u"CLEAR"_s, clear);
    setText(host, u"mnuEdit_Add"_s, add);
    setText(host, u"mnuEdit_Remove"_s, remove);
    setText(host, u"mnuEdit_RemoveAll"_s, clear);
}

void setModified(PageHost *host)
{
    if (host)
        host->setModified(host->documentState().CurFileType);
}

bool databaseOpen(const PageHost *host)
{
    return host && !host->documentState().docs.m_strDBActiveFile.isEmpty();
}

} // namespace pagecommands
