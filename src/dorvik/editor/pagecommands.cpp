// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagecommands.h"

#include "shell/documentstate.h"
#include "shell/frmmdimain.h"

#include <QAction>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace pagecommands {

namespace {

// Keys starting with "mnu" are looked up as menu items, and all others as buttons. Without a main
// window this returns null, and every caller then does nothing.
QAction *actionOf(const QString &key)
{
    frmMDIMain *main = frmMDIMain::instance();
    if (!main)
        return nullptr;
    return key.startsWith(u"mnu"_s) ? main->menuItem(key) : main->button(key);
}

} // namespace

void enable(const QStringList &keys, bool enabled)
{
    for (const QString &key : keys)
        if (QAction *action = actionOf(key))
            action->setEnabled(enabled);
}

void show(const QStringList &keys, bool visible)
{
    for (const QString &key : keys)
        if (QAction *action = actionOf(key))
            action->setVisible(visible);
}

void setText(const QString &key, const QString &text)
{
    QAction *action = actionOf(key);
    if (!action)
        return;
    // A menu item shows the text as its caption; a button gets it only as its tooltip.
    if (key.startsWith(u"mnu"_s))
        action->setText(text);
    else
        action->setToolTip(text);
}

bool applyFileGroup()
{
    const bool open = !g_docs.m_strDBActiveFile.isEmpty();
    enable({u"SAVEAS"_s, u"mnuFile_SaveAs"_s, u"SORT"_s, u"mnuView_FieldOrder"_s, u"mnuView_Refresh"_s}, open);
    // Save needs an open file that is also modified, while the group above needs only an open
    // file. The return value tells whether a file is open.
    enable({u"SAVE"_s, u"mnuFile_Save"_s}, open && g_bDBModified);
    return open;
}

void showEditSeparator(int which, bool visible)
{
    // The Edit menu's separators have no names: find them by their place.
    QAction *add = actionOf(u"mnuEdit_Add"_s);
    if (!add)
        return;
    // Every menu that holds the Add action gets the same change.
    const QList<QObject *> menus = add->associatedObjects();
    for (QObject *object : menus) {
        auto *menu = qobject_cast<QMenu *>(object);
        if (!menu)
            continue;
        int seen = 0;
        for (QAction *action : menu->actions())
            if (action->isSeparator() && seen++ == which)
                action->setVisible(visible);
    }
}

void setEditTexts(const QString &add, const QString &remove, const QString &clear)
{
    // The buttons' tooltips and the menu captions get the same words.
    setText(u"ADD"_s, add);
    setText(u"REMOVE"_s, remove);
    setText(u"CLEAR"_s, clear);
    setText(u"mnuEdit_Add"_s, add);
    setText(u"mnuEdit_Remove"_s, remove);
    setText(u"mnuEdit_RemoveAll"_s, clear);
}

} // namespace pagecommands
