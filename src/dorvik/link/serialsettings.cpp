// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialsettings.h"

#include "platform/privateprofile.h"

#include <QFile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

int g_nCommPort = kDefaultCommPort;
QString g_strCommSettings = kDefaultCommSettings;
int g_nHandshaking = kDefaultHandshaking;
QString g_strCommDevice;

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

void ReadCommSettings(const QString &settingsFile)
{
    const ProfileDocument settings = ProfileDocument::load(settingsFile);
    g_nCommPort = settings.readInt(kSection, kPortKey, kDefaultCommPort);
    g_strCommSettings = settings.readString(kSection, kSettingsKey, kDefaultCommSettings);
    if (g_strCommSettings.isEmpty())
        g_strCommSettings = kDefaultCommSettings;
    g_nHandshaking = settings.readInt(kSection, kHandshakingKey, kDefaultHandshaking);
    g_strCommDevice = settings.readString(kSection, kDeviceKey);
}

bool WriteCommSettings(const QString &settingsFile)
{
    std::optional<ProfileDocument> loaded = ProfileDocument::loadForWriting(settingsFile);
    if (!loaded)
        return false;
    // All keys go in one document and one write, so a failure cannot leave a
    // port number from this call beside a device from the last one.
    ProfileDocument &settings = *loaded;
    bool ok = settings.writeString(kSection, kPortKey, QString::number(g_nCommPort))
        && settings.writeString(kSection, kSettingsKey, g_strCommSettings)
        && settings.writeString(kSection, kHandshakingKey, QString::number(g_nHandshaking));
    // A file that never named a device does not get an empty "Device" line.
    if (ok && (!g_strCommDevice.isEmpty() || settings.hasKey(kSection, kDeviceKey)))
        ok = settings.writeString(kSection, kDeviceKey, g_strCommDevice);
    if (!ok)
        return false;
    // Nothing changed: leave the file and its time stamp alone.
    return !settings.differsFrom(settingsFile) || settings.save(settingsFile);
}

int GetCommPort()
{
    return g_nCommPort;
}

void SetCommPort(int port)
{
    g_nCommPort = port;
}

QString GetCommSettings()
{
    return g_strCommSettings;
}

void SetCommSettings(const QString &settings)
{
    g_strCommSettings = settings;
}

int GetHandshaking()
{
    return g_nHandshaking;
}

void SetHandshaking(int handshaking)
{
    g_nHandshaking = handshaking;
}

QString GetCommDevice()
{
    return g_strCommDevice;
}

void SetCommDevice(const QString &device)
{
    g_strCommDevice = device;
}

QString CommPortName()
{
    if (!g_strCommDevice.isEmpty())
        return g_strCommDevice;
    if (g_nCommPort < 1)
        return {};
#ifdef Q_OS_WIN
    return u"COM"_s + QString::number(g_nCommPort);
#else
    return u"/dev/ttyS"_s + QString::number(g_nCommPort - 1);
#endif
}
