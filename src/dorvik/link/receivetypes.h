// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QString>

#include <array>
#include <optional>

// What "Select Receive Type" offers: the kinds of flash data a receiver can
// be asked for, which of them its flash layout has room for, and the check
// of a bank number typed for a single bank.
namespace receivetypes {

struct Option {
    const char16_t *control; // the option button's name
    const char16_t *caption;
    int fileType;
};

// In screen order.
inline constexpr std::array<Option, 14> kOptions{{
    {u"optDB", u"Database", 13},
    {u"optDefDB", u"Default Database", 8},
    {u"optLoader", u"Loader", 0},
    {u"optLoader1stApp", u"Loader and First Application", 2},
    {u"opt1stApp", u"First Application", 1},
    {u"opt2ndApp", u"Second Application(OTA)", 3},
    {u"optWallpaper", u"Wallpaper", 4},
    {u"optLogoPowerOn", u"Power On Logo", 5},
    {u"optLogoTV", u"TV Logo", 6},
    {u"optLogoRD", u"Radio Logo", 7},
    {u"optCX", u"CA Bank Data", 12},
    {u"optSpec", u"Specified Flash Bank", 15},
    {u"optShareBank", u"Share Bank Data", 14},
    {u"optAll", u"Whole STB Flash", 16},
}};

inline constexpr int kDefaultFileType = 13;
inline constexpr int kSpecifiedBank = 15;

// Whether the receiver's layout has the banks a file type is read from.
bool isOffered(int fileType, const STBInfo &layout);

// The "Bank No." box on OK: the bank number, or the message that refuses the
// text. totalBanks is the receiver's total flash bank count.
struct BankCheck {
    std::optional<int> bank;
    QString message;
};
BankCheck checkBankNumber(const QString &text, int totalBanks);

} // namespace receivetypes
