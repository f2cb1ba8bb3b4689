// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuetables.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the position of the first entry exactly equal to text; any text not in the table, an empty
// one included, gives fallback instead. For example "LNB2" in aDiSEqC gives 2.
int codeOf(const QStringList &table, const QString &text, int fallback)
{
    const qsizetype index = table.indexOf(text);
    return index < 0 ? fallback : static_cast<int>(index);
}

// The bounds check turns any code, whether negative or past the end, into an empty QString instead
// of an out-of-range read.
QString entryOf(const QStringList &table, int index)
{
    return index >= 0 && index < table.size() ? table[index] : QString();
}

} // namespace

namespace values {

const QStringList &aLNBLow()
{
    static const QStringList table = {u"---"_s, u"5150"_s, u"11300"_s, u"9750"_s};
    return table;
}

const QStringList &aLNBHigh()
{
    static const QStringList table = {u"---"_s, u"5150"_s, u"11300"_s, u"10600"_s};
    return table;
}

const QStringList &aDiSEqC()
{
    static const QStringList table = {u"OFF"_s, u"LNB1"_s, u"LNB2"_s, u"LNB3"_s, u"LNB4"_s};
    return table;
}

const QStringList &aOnOff1()
{
    static const QStringList table = {u"OFF"_s, u"ON"_s};
    return table;
}

// aOnOff2 and aOnOff3 hand back the very list of aOnOff1, so a change to that list shows in all
// three.
const QStringList &aOnOff2()
{
    return aOnOff1();
}

const QStringList &aOnOff3()
{
    return aOnOff1();
}

const QStringList &aPolarization()
{
    static const QStringList table = {u"Vertical"_s, u"Horizontal"_s};
    return table;
}

const QStringList &aLNBPower()
{
    static const QStringList table = {u"System"_s, u"OFF"_s, u"13/18V"_s, u"18V"_s, u"13V"_s};
    return table;
}

const QStringList &aLNBType()
{
    static const QStringList table = {u"C"_s, u"Ku"_s, u"Universal"_s};
    return table;
}

const QStringList &aAudioMode()
{
    static const QStringList table = {u"Stereo"_s, u"Both left"_s, u"Both right"_s};
    return table;
}

const QStringList &aAudioChannel()
{
    static const QStringList table = {u"Channel_1"_s, u"Channel_2"_s};
    return table;
}

} // namespace values

// Nothing is built here: each table is a function-local static, made on its first call.
bool BuildValueTables()
{
    return true;
}

int DiSEqCCode(const QString &text)
{
    return codeOf(values::aDiSEqC(), text, 0);
}

int OnOff1Code(const QString &text)
{
    return codeOf(values::aOnOff1(), text, 0);
}

int PolarizationCode(const QString &text)
{
    return codeOf(values::aPolarization(), text, 0);
}

// An unknown text gives 1, which in this table is "OFF", not the first entry.
int LNBPowerCode(const QString &text)
{
    return codeOf(values::aLNBPower(), text, 1);
}

int LNBTypeCode(const QString &text)
{
    return codeOf(values::aLNBType(), text, 1);
}

int AudioChannelCode(const QString &text)
{
    return codeOf(values::aAudioChannel(), text, 1);
}

// The code is the index plus one, so "Stereo" gives 1 and an unknown text also gives 1, the same
// as "Stereo".
int AudioModeCode(const QString &text)
{
    return codeOf(values::aAudioMode(), text, 0) + 1;
}

// No table is used: only the exact text "OFF" gives 0; "off", an empty text and any other text
// give 1.
int OnOffCode(const QString &text)
{
    return text == u"OFF"_s ? 0 : 1;
}

QString PolarizationText(int code)
{
    return entryOf(values::aPolarization(), code);
}

// Undoes the +1 of AudioModeCode: code 3 gives entry 2, "Both right"; code 0 is read like code 1
// and gives "Stereo"; a negative code gives an empty text.
QString AudioModeText(int code)
{
    return entryOf(values::aAudioMode(), code == 0 ? 0 : code - 1);
}

QString AudioChannelText(int code)
{
    return entryOf(values::aAudioChannel(), code);
}
