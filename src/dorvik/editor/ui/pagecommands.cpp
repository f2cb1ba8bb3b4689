// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagecommands.h"

#include "pagehost.h"
#include "state/documentstate.h"

#include <QAction>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace pagecommands {

namespace {

// Looks a command up through the host; a null host gives null, so callers treat "no host" and "no
// such command" the same way.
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
    // A key with the "mnu" prefix is a menu item, so its caption changes. Any other key is a
    // toolbar button, which takes the text as its tooltip instead. For example, "mnuEdit_Add" gets
    // a new caption and "ADD" a new tooltip.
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

// Each caption goes to both the toolbar button and the matching Edit menu item, so the two never
// disagree.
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
    // The file type is read from the host's document state at the moment of the call.
    if (host)
        host->setModified(host->documentState().CurFileType);
}

void setStatusText(PageHost *host, const QString &text)
{
    if (host)
        host->setStatusText(text);
}

bool databaseOpen(const PageHost *host)
{
    // An empty active database file path counts as no database open.
    return host && !host->documentState().docs.m_strDBActiveFile.isEmpty();
}

QString removalQuestion(const QString &question, const QStringList &names, const QString &plural)
{
    if (names.isEmpty())
        return question;
    if (names.size() == 1)
        return question + u"\n\n"_s + names.front();
    // At most ten names are listed. With 13 names the text reads "13 channels:", then the first
    // ten names, then "... and 3 more".
    constexpr qsizetype kListed = 10;
    QString text = question + u"\n\n"_s + QString::number(names.size()) + u' ' + plural + u':';
    for (qsizetype i = 0; i < qMin(names.size(), kListed); ++i)
        text += u"\n"_s + names.at(i);
    if (names.size() > kListed)
        text += u"\n... and "_s + QString::number(names.size() - kListed) + u" more"_s;
    return text;
}

} // namespace pagecommands
