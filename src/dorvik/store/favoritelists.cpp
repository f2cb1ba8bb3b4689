// SPDX-License-Identifier: GPL-3.0-or-later
#include "favoritelists.h"

#include "platform/privateprofile.h"
#include "platform/prompt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// How many favourite lists are read from settings and inserted.
constexpr int kLists = 8;
}

QStringList ReadFavoriteNames(const QString &settingsFile)
{
    const ProfileDocument settings = ProfileDocument::load(settingsFile);
    QString joined;
    for (int n = 1; n <= kLists; ++n)
        joined += u',' + settings.readString(u"Favorite"_s, u"FAV_"_s + QString::number(n), u"FAV"_s + QString::number(n));
    // NUL characters are dropped before the split. mid(1, kLists) then drops the leading empty
    // piece and any piece past eight. If list 1 is named "A,B", list 2 gets "B" and list 8's own
    // name is lost.
    joined.remove(QChar(u'\0'));
    // The leading comma makes piece n the name of list n.
    return joined.split(u',').mid(1, kLists);
}

bool FillFavoriteLists(Prompt &prompt, Store &store, const QStringList &names)
{
    for (int n = 1; n <= kLists; ++n) {
        // names.value gives an empty text for a list number the names do not reach, so a short
        // list does not stop the filling.
        if (const SqlStatus failed = store.exec(u"INSERT INTO FavoriteList (ListNo, ListName) VALUES (?, ?)"_s,
                                                {n, names.value(n - 1)})) {
            prompt.warning(failed->number + u":\n"_s + failed->description, u"WARNING"_s);
            return false;
        }
    }
    return true;
}
