// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The texts the editors show for stored codes, and back. The index of an
// entry is its code, except for the audio mode (code = index + 1). The
// tables never change: each is built on its first use.
namespace values {
const QStringList &aLNBLow();
const QStringList &aLNBHigh();
const QStringList &aDiSEqC();
const QStringList &aOnOff1();
const QStringList &aOnOff2();
const QStringList &aOnOff3();
const QStringList &aPolarization();
const QStringList &aLNBPower();
const QStringList &aLNBType();
const QStringList &aAudioMode();
const QStringList &aAudioChannel();
} // namespace values

// Start-up's step that made the tables; they are constant now, so it only
// says they are there.
bool BuildValueTables();

// Text to code: the index of the first entry equal to text, else the
// table's fallback.
int DiSEqCCode(const QString &text);       // fallback 0
int OnOff1Code(const QString &text);       // fallback 0
int PolarizationCode(const QString &text); // fallback 0
int LNBPowerCode(const QString &text);     // fallback 1
int LNBTypeCode(const QString &text);      // fallback 1
int AudioChannelCode(const QString &text); // fallback 1
int AudioModeCode(const QString &text);    // index + 1, fallback 1
// 0 for "OFF", 1 for any other text.
int OnOffCode(const QString &text);

// Code to text.
QString PolarizationText(int code);  // "" outside the table
QString AudioModeText(int code);     // entry code - 1; entry 0 for code 0
QString AudioChannelText(int code);  // "" outside the table
