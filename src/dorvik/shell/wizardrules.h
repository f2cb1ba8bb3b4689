// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What the Create Wizard hands to the New command: the kind, the header texts
// and the bank information of the file to make. Finish fills it, Cancel
// empties it.
struct NewFileInfo {
    qint32 fileType = 0;
    QString vendorName;
    QString chipName;
    QString productModel;
    QString softwareVersion;
    qint32 startBank = 0;
    qint32 bankOffset = 0;
    qint32 systemType = 0; // index in the System Type list: 0 DVB-S, 1 DVB-T, 2 DVB-C
    qint32 dbVersion = 0;
    qint32 bankCount = 0;
    qint32 backupFlag = 0; // 0 or 1
};

// The checks of the Create and Save As wizards, apart from their widgets.
// Both wizards ask for the same things but word their messages differently
// and check in a different order, so each has its own pair of checks.
namespace wizard {

// The boxes a refused page sends the user back to.
enum class Box { VendorName, ChipName, ProductModel, SoftwareVersion, StartBank, BankOffset, DbVersion, BankNumber };

struct Refusal {
    Box box;
    QString message;
};

struct HeaderTexts {
    QString vendorName;
    QString chipName;
    QString productModel;
    QString softwareVersion;
};

struct BankTexts {
    QString startBank;
    QString bankOffset;
    QString dbVersion;
    QString bankNumber;
};

// Start bank, bank count and database version each go into one header or
// library byte; an offset lies within the two share banks.
inline constexpr qint64 kMostByteValue = 255;
inline constexpr qint64 kMostBankOffset = 131070;
// Save As warns when a Bank Offset box is left with more characters than
// this: leading zeros can make a long text of a small value.
inline constexpr int kMostBankOffsetChars = 6;

// The value of a text of ASCII digits only, "" and anything else giving
// nothing. Values too large for any box come out as a huge number instead of
// overflowing.
std::optional<qint64> numberIn(QStringView text);

// Whether a box may hold this text while the user types: empty, or digits
// whose value is at most `most`.
bool typingFits(QStringView text, qint64 most);

// A value for a 32-bit member, saturated rather than wrapped.
qint32 toInt32(qint64 value);

// The first failing check of the Create Wizard's header page, in the order
// the user is asked to fix them.
std::optional<Refusal> checkNewHeader(const HeaderTexts &texts);
// The first failing check of the Create Wizard's Information page for a file
// of this type (4 wallpaper, 5 to 7 logos, 8 default database, 13 database).
std::optional<Refusal> checkNewBanks(int fileType, const BankTexts &texts);

std::optional<Refusal> checkSaveAsHeader(const HeaderTexts &texts);
// An empty Bank Number is refused with the kind's range message, since there
// is no count to hand to the library.
std::optional<Refusal> checkSaveAsBanks(int fileType, const BankTexts &texts);

} // namespace wizard
