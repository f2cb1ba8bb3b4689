// SPDX-License-Identifier: GPL-3.0-or-later
#include "schema.h"

using namespace Qt::Literals::StringLiterals;

namespace schema {

QStringList createStatements()
{
    // SQLite keeps every whole number as a 64-bit integer, so the widths of
    // the original column types (a 16-bit conditional-access id among them)
    // no longer cut values short. "22KTone" starts with a digit and is quoted.
    // SatNameBytes and ServiceNameBytes keep a loaded name's bytes as the
    // file had them, so that a name nobody edited is saved as it came (the
    // shown text cannot always say what the bytes were).
    return {
        u"CREATE TABLE SatNetwork (SatNo INTEGER, Longitude INTEGER, SatName TEXT, LNBPower INTEGER, "
        u"LNBType INTEGER, LNB INTEGER, LNB_Hi INTEGER, \"22KTone\" INTEGER, DiSEqC INTEGER, Control12V INTEGER, "
        u"MotorPosition INTEGER, DiSEqC_Toneburst INTEGER, ToneBurst INTEGER, SatNameBytes BLOB)"_s,
        u"CREATE TABLE SatTransponder (Longitude INTEGER, TransportNo INTEGER, Frequency INTEGER, "
        u"SymbolRate INTEGER, Polarization INTEGER, Control12V INTEGER, Tone22K INTEGER, DiSEqC INTEGER, "
        u"DiSEqC_Toneburst INTEGER, ToneBurst INTEGER, OrgNID INTEGER, TPID INTEGER, LocalFrequency INTEGER)"_s,
        u"CREATE TABLE SatService (Longitude INTEGER, TransportNo INTEGER, ServiceType INTEGER, ChannelNo INTEGER, "
        u"ServiceName TEXT, ServiceID INTEGER, pmtPID INTEGER, pcrPID INTEGER, vidPID INTEGER, audPID INTEGER, "
        u"ttxPID INTEGER, ParentLock INTEGER, Scramble INTEGER, Skip INTEGER, AC3Flag INTEGER, MultiAudio INTEGER, "
        u"HDTV INTEGER, audio_channel INTEGER, audio_mode INTEGER, AudioVol INTEGER, CASystemID INTEGER, "
        u"PCN INTEGER, ServiceNameBytes BLOB)"_s,
        u"CREATE TABLE FavoriteList (ListNo INTEGER, ListName TEXT)"_s,
        u"CREATE TABLE FavoriteListMember (ListNo INTEGER, SystemType INTEGER, ServiceType INTEGER, "
        u"ChannelNo INTEGER)"_s,
        u"CREATE TABLE tmpNetwork (SatNo INTEGER, Longitude INTEGER, SatName TEXT, LNBPower TEXT, LNBType TEXT, "
        u"LNB TEXT, LNB_Hi TEXT, \"22KTone\" TEXT, DiSEqC TEXT, Control12V TEXT, MotorPosition INTEGER, "
        u"DiSEqC_Toneburst INTEGER, ToneBurst TEXT)"_s,
        u"CREATE TABLE tmpTransport (Longitude INTEGER, TransportNo INTEGER, Frequency INTEGER, SymbolRate INTEGER, "
        u"Polarization TEXT, Band TEXT, OrgNID INTEGER, TPID INTEGER)"_s,
        u"CREATE TABLE tmpChannel (Longitude INTEGER, TransportNo INTEGER, ChannelNo INTEGER, ServiceName TEXT, "
        u"ServiceID INTEGER, pmtPID INTEGER, pcrPID INTEGER, vidPID INTEGER, audPID INTEGER, ttxPID INTEGER, "
        u"ParentLock TEXT, Scramble TEXT, Skip TEXT, AC3Flag TEXT, MultiAudio TEXT, HDTV TEXT, "
        u"audio_channel TEXT, audio_mode TEXT, AudioVol INTEGER, CASystemID INTEGER)"_s,
        u"CREATE TABLE tmpChannelRD (Longitude INTEGER, TransportNo INTEGER, ChannelNo INTEGER, ServiceName TEXT, "
        u"ServiceID INTEGER, pmtPID INTEGER, pcrPID INTEGER, vidPID INTEGER, audPID INTEGER, ttxPID INTEGER, "
        u"ParentLock TEXT, Scramble TEXT, Skip TEXT, AC3Flag TEXT, MultiAudio TEXT, HDTV TEXT, "
        u"audio_channel TEXT, audio_mode TEXT, AudioVol INTEGER, CASystemID INTEGER)"_s,
        u"CREATE TABLE tmpFavorite (ListNo INTEGER, SystemType INTEGER, ServiceType INTEGER, ChannelNo INTEGER)"_s,
        u"CREATE TABLE tmpManager (SystemType INTEGER, ServiceType INTEGER, ChannelNo INTEGER, ServiceName TEXT, "
        u"ParentLock INTEGER, Scramble INTEGER, Skip INTEGER)"_s,
        u"CREATE INDEX SatNetworkByLongitude ON SatNetwork (Longitude)"_s,
        u"CREATE INDEX SatTransponderByOwner ON SatTransponder (Longitude, TransportNo)"_s,
        u"CREATE INDEX SatServiceByNumber ON SatService (ServiceType, ChannelNo)"_s,
        u"CREATE INDEX SatServiceByOwner ON SatService (Longitude, TransportNo)"_s,
        u"CREATE INDEX FavoriteMemberByNumber ON FavoriteListMember (ServiceType, ChannelNo)"_s,
    };
}

} // namespace schema
