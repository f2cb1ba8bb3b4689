// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The texts the editors show for stored codes, and back. The index of an
// entry is its code, except for the audio mode (code = index + 1).
extern QStringList g_aLNBLow;
extern QStringList g_aLNBHigh;
extern QStringList g_aDiSEqC;
extern QStringList g_aOnOff1;
extern QStringList g_aOnOff2;
extern QStringList g_aOnOff3;
extern QStringList g_aPolarization;
extern QStringList g_aLNBPower;
extern QStringList g_aLNBType;
extern QStringList g_aAudioMode;
extern QStringList g_aAudioChannel;

// Fills the tables; start-up does it once.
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
