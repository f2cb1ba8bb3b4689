// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagecommands.h"

#include "state/documentstate.h"
#include "pagehost.h"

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

void enable(PageHost *host, const QStringList &keys, bool enabled)
{
    for (const QString &key : keys)
        if (QAction *action = actionOf(host, key))
            action->setEnabled(enabled);
}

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

bool applyFileGroup(PageHost *host)
{
    const bool open = !g_docs.m_strDBActiveFile.isEmpty();
    enable(host, {u"SAVEAS"_s, u"SORT"_s, u"mnuView_Refresh"_s}, open);
    enable(host, {u"SAVE"_s}, open && g_bDBModified);
    return open;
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

void setModified(PageHost *host, int fileType)
{
    if (host)
        host->setModified(fileType);
}

} // namespace pagecommands
