// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editorfixture.h"

using namespace Qt::Literals::StringLiterals;

// A store with TV and radio services for the channel manager: TV 1-6 named
// "TV1".."TV6" (TV2 locked, TV3 scrambled, TV4 skipped), radio 1-4 named
// "Radio1".."Radio4" (Radio4 locked); TV1 in favourite group 1, Radio2 in
// group 2.
struct ManagerFixture : EditorFixture {
    ManagerFixture()
    {
        addSatellite(1, 130, u"Hotbird"_s);
        addTransponder(130, 1, 10700);
        for (int channel = 1; channel <= 6; ++channel)
            addChannel(0, channel, u"TV%1"_s.arg(channel), channel == 2, channel == 3, channel == 4);
        for (int channel = 1; channel <= 4; ++channel)
            addChannel(1, channel, u"Radio%1"_s.arg(channel), channel == 4, false, false);
        addMember(1, 0, 1);
        addMember(2, 1, 2);
    }

    void addChannel(int type, int channel, const QString &name, bool lock, bool scramble, bool skip)
    {
        exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ParentLock, "
             u"Scramble, Skip) VALUES (130,1,?,?,?,?,?,?)"_s,
             {type, channel, name, int(lock), int(scramble), int(skip)});
    }
    void addMember(int list, int type, int channel)
    {
        exec(u"INSERT INTO FavoriteListMember VALUES (?,0,?,?)"_s, {list, type, channel});
    }

    // The services whose flag is 1, as "type:channel".
    QStringList flagged(const QString &field)
    {
        return column(u"SELECT ServiceType || ':' || ChannelNo FROM SatService WHERE "_s + field
                      + u"=1 ORDER BY ServiceType, ChannelNo"_s);
    }
    // Every favourite membership, as "list:type:channel".
    QStringList members()
    {
        return column(u"SELECT ListNo || ':' || ServiceType || ':' || ChannelNo FROM FavoriteListMember "
                      u"ORDER BY ListNo, ServiceType, ChannelNo"_s);
    }
    // Every flag and membership at once, to see that nothing changed.
    QStringList snapshot()
    {
        return flagged(u"ParentLock"_s) + QStringList{u"|"_s} + flagged(u"Scramble"_s) + QStringList{u"|"_s}
            + flagged(u"Skip"_s) + QStringList{u"|"_s} + members();
    }
};
