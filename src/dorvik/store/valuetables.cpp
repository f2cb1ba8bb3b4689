// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuetables.h"

using namespace Qt::Literals::StringLiterals;

QStringList g_aLNBLow;
QStringList g_aLNBHigh;
QStringList g_aDiSEqC;
QStringList g_aOnOff1;
QStringList g_aOnOff2;
QStringList g_aOnOff3;
QStringList g_aPolarization;
QStringList g_aLNBPower;
QStringList g_aLNBType;
QStringList g_aAudioMode;
QStringList g_aAudioChannel;

namespace {

int codeOf(const QStringList &table, const QString &text, int fallback)
{
    const qsizetype index = table.indexOf(text);
    return index < 0 ? fallback : static_cast<int>(index);
}

QString entryOf(const QStringList &table, int index)
{
    return index >= 0 && index < table.size() ? table[index] : QString();
}

} // namespace

bool BuildValueTables()
{
    g_aLNBLow = {u"---"_s, u"5150"_s, u"11300"_s, u"9750"_s};
    g_aLNBHigh = {u"---"_s, u"5150"_s, u"11300"_s, u"10600"_s};
    g_aDiSEqC = {u"OFF"_s, u"LNB1"_s, u"LNB2"_s, u"LNB3"_s, u"LNB4"_s};
    g_aOnOff1 = {u"OFF"_s, u"ON"_s};
    g_aOnOff2 = g_aOnOff1;
    g_aOnOff3 = g_aOnOff1;
    g_aPolarization = {u"Vertical"_s, u"Horizontal"_s};
    g_aLNBPower = {u"System"_s, u"OFF"_s, u"13/18V"_s, u"18V"_s, u"13V"_s};
    g_aLNBType = {u"C"_s, u"Ku"_s, u"Universal"_s};
    g_aAudioMode = {u"Stereo"_s, u"Both left"_s, u"Both right"_s};
    g_aAudioChannel = {u"Channel_1"_s, u"Channel_2"_s};
    return true;
}

int DiSEqCCode(const QString &text)
{
    return codeOf(g_aDiSEqC, text, 0);
}

int OnOff1Code(const QString &text)
{
    return codeOf(g_aOnOff1, text, 0);
}

int PolarizationCode(const QString &text)
{
    return codeOf(g_aPolarization, text, 0);
}

int LNBPowerCode(const QString &text)
{
    return codeOf(g_aLNBPower, text, 1);
}

int LNBTypeCode(const QString &text)
{
    return codeOf(g_aLNBType, text, 1);
}

int AudioChannelCode(const QString &text)
{
    return codeOf(g_aAudioChannel, text, 1);
}

int AudioModeCode(const QString &text)
{
    return codeOf(g_aAudioMode, text, 0) + 1;
}

int OnOffCode(const QString &text)
{
    return text == u"OFF"_s ? 0 : 1;
}

QString PolarizationText(int code)
{
    return entryOf(g_aPolarization, code);
}

QString AudioModeText(int code)
{
    return entryOf(g_aAudioMode, code == 0 ? 0 : code - 1);
}

QString AudioChannelText(int code)
{
    return entryOf(g_aAudioChannel, code);
}
