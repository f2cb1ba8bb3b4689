// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a receiver says about itself when the link is made: its identity and
// the layout of its flash banks. The layout fields can also come from a flash
// layout file. Offsets are byte offsets inside the share banks.
struct STBInfo {
    int systemType = 0; // 0 DVB-S, 1 DVB-T, 2 DVB-C
    QString vendorName;
    QString chipName;
    QString productModel;
    QString softwareVersion;
    QString nimType;
    int totalFlashBanks = 0;
    int sdramSize = 0;  // Mbit
    int e2promSize = 0; // units of 128 bytes

    int loaderStart = 0;
    int loaderBanks = 0;
    int app1Start = 0;
    int app1Banks = 0;
    int app2Start = 0;
    int app2Banks = 0;
    int wallpaperStart = 0;
    int wallpaperBanks = 0;
    int shareStart = 0;
    int shareBanks = 0;
    qint64 powerOnLogoOffset = 0;
    qint64 defaultDbOffset = 0;
    qint64 systemParameterOffset = 0;
    qint64 remoteKeyOffset = 0;
    qint64 gpioOffset = 0;
    qint64 tvLogoOffset = 0;
    qint64 radioLogoOffset = 0;
    int caStart = 0;
    int caBanks = 0;
    int dbStart = 0;
    int dbBanks = 0;   // without the backup bank
    int backupFlag = 0; // 0 or 1: one backup bank after the database banks
    int dbVersion = 0;
};

// The link as the program knows it: the receiver information, the flash
// layout file its layout was last loaded from or saved to ("" when none), and
// whether a receiver is connected. The main window's link session owns one,
// a command-line run its own; what reads or fills it takes it as a parameter.
// The receiver information is stbInfo: a member named as its type would hide
// the type inside the struct.
struct LinkState {
    STBInfo stbInfo;
    QString strConfigFile;
    bool bLinked = false;
};

// The receiver our virtual receiver plays, and the layout a fresh flash
// layout file starts with.
STBInfo defaultReceiver();
