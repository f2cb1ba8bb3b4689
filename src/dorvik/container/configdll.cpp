// SPDX-License-Identifier: GPL-3.0-or-later
#include "configdll.h"

#include "layoutkeys.h"
#include "state/stbinfo.h"
#include "platform/privateprofile.h"

#include <QFile>
#include <QFileInfo>

bool QMRCreateINI(Prompt &, const QString &path)
{
    // Each key is written under its section with layoutValue at the key's index, so that value is
    // looked up by the key's position in layoutKeys.
    const STBInfo defaults = defaultReceiver();
    ProfileDocument document;
    const QList<LayoutKey> &keys = layoutKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        document.writeString(keys[i].section, keys[i].key, layoutValue(defaults, i));
    return document.save(path);
}

bool QMRCheckINI(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    const ProfileDocument document = ProfileDocument::fromBytes(file.readAll());
    const QStringList present = document.sectionNames();
    // Only section names are compared, ignoring case; the keys inside the sections are not looked
    // at. An empty path, a directory or an unreadable file gives false.
    for (const QString &section : layoutSections())
        if (!present.contains(section, Qt::CaseInsensitive))
            return false;
    return true;
}
