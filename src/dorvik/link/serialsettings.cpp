// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialsettings.h"

#include "platform/privateprofile.h"

#include <QFile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"RS232"_s;
const QString kPortKey = u"CommPort"_s;
const QString kSettingsKey = u"Settings"_s;
const QString kHandshakingKey = u"Handshaking"_s;
const QString kDeviceKey = u"Device"_s;

} // namespace

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &settingsFile)
{
    return profile::readString(settingsFile, section, key, defaultValue);
}

void ReadCommSettings(const QString &settingsFile, CommSettings &comm)
{
    const ProfileDocument settings = ProfileDocument::load(settingsFile);
    comm.nCommPort = settings.readInt(kSection, kPortKey, kDefaultCommPort);
    comm.strCommSettings = settings.readString(kSection, kSettingsKey, kDefaultCommSettings);
    if (comm.strCommSettings.isEmpty())
        comm.strCommSettings = kDefaultCommSettings;
    comm.nHandshaking = settings.readInt(kSection, kHandshakingKey, kDefaultHandshaking);
    comm.strCommDevice = settings.readString(kSection, kDeviceKey);
}

bool WriteCommSettings(const CommSettings &comm, const QString &settingsFile)
{
    std::optional<ProfileDocument> loaded = ProfileDocument::loadForWriting(settingsFile);
    if (!loaded)
        return false;
    // All keys go in one document and one write, so a failure cannot leave a
    // port number from this call beside a device from the last one.
    ProfileDocument &settings = *loaded;
    bool ok = settings.writeString(kSection, kPortKey, QString::number(comm.nCommPort))
        && settings.writeString(kSection, kSettingsKey, comm.strCommSettings)
        && settings.writeString(kSection, kHandshakingKey, QString::number(comm.nHandshaking));
    // A file that never named a device does not get an empty "Device" line.
    if (ok && (!comm.strCommDevice.isEmpty() || settings.hasKey(kSection, kDeviceKey)))
        ok = settings.writeString(kSection, kDeviceKey, comm.strCommDevice);
    if (!ok)
        return false;
    // Nothing changed: leave the file and its time stamp alone.
    return !settings.differsFrom(settingsFile) || settings.save(settingsFile);
}

QString CommPortName(const CommSettings &comm)
{
    if (!comm.strCommDevice.isEmpty())
        return comm.strCommDevice;
    if (comm.nCommPort < 1)
        return {};
#ifdef Q_OS_WIN
    return u"COM"_s + QString::number(comm.nCommPort);
#else
    return u"/dev/ttyS"_s + QString::number(comm.nCommPort - 1);
#endif
}

QString CommPortLabel(const CommSettings &comm)
{
    return comm.strCommDevice.isEmpty() ? QString::number(comm.nCommPort) : comm.strCommDevice;
}
