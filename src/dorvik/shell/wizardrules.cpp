// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizardrules.h"

#include "ssu/ssuheader.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;


namespace wizard {

namespace {

// Beyond every limit the boxes have, and far from overflowing when one more
// digit is added.
constexpr qint64 kHuge = Q_INT64_C(1000000000000);

// A vendor name or product model fills 16 header bytes, a chip name or
// software version 8, one byte a character.
constexpr qsizetype kLongText = ssu::field::kVendorNameSize;
constexpr qsizetype kShortText = ssu::field::kChipNameSize;

// True only for a text of 1 to most characters, counted as QString characters; a 9-character chip
// name fails against the 8 of kShortText.
bool fitsHeader(const QString &text, qsizetype most)
{
    return !text.isEmpty() && text.size() <= most;
}

// Checks run in the order vendor name, chip name, product model, software version, and only the
// first failure is reported, so messages must be given in that same order.
std::optional<Refusal> checkHeader(const HeaderTexts &texts, const QString (&messages)[4])
{
    if (!fitsHeader(texts.vendorName, kLongText))
        return Refusal{Box::VendorName, messages[0]};
    if (!fitsHeader(texts.chipName, kShortText))
        return Refusal{Box::ChipName, messages[1]};
    if (!fitsHeader(texts.productModel, kLongText))
        return Refusal{Box::ProductModel, messages[2]};
    if (!fitsHeader(texts.softwareVersion, kShortText))
        return Refusal{Box::SoftwareVersion, messages[3]};
    return std::nullopt;
}

// A missing value is out of range too, so one call refuses both a non-number and a number outside
// least..most.
bool inRange(const std::optional<qint64> &value, qint64 least, qint64 most)
{
    return value && *value >= least && *value <= most;
}

bool isDatabase(int fileType)
{
    return fileType == ssu::Database;
}

// The kinds whose banks are counted within the share banks.
bool isShareKind(int fileType)
{
    return fileType == ssu::DefaultDatabase || fileType == ssu::PowerOnLogo || fileType == ssu::TvLogo
        || fileType == ssu::RadioLogo;
}

// A database file has at least two banks; a file in the share banks needs
// one.
qint64 leastBanksFor(int fileType)
{
    return isDatabase(fileType) ? 2 : 1;
}

} // namespace

// Accepts only the ASCII digits 0 to 9, with no sign, space or separator, so "-1" and " 5" give no
// value; leading zeros are fine, "0042" giving 42.
std::optional<qint64> numberIn(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Each step is capped at kHuge, so the next step's multiply stays below 10^13 and cannot
        // overflow; "99999999999999" comes out as kHuge, which is still above every box's limit.
        value = std::min(value * 10 + (c.unicode() - u'0'), kHuge);
    }
    return value;
}

bool typingFits(QStringView text, qint64 most)
{
    // An empty box fits so that it can be cleared while typing; the page checks refuse it later.
    if (text.isEmpty())
        return true;
    const std::optional<qint64> value = numberIn(text);
    return value && *value <= most;
}

qint32 toInt32(qint64 value)
{
    // Values beyond qint32 are pinned to its ends, so 5000000000 becomes 2147483647 rather than
    // wrapping.
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

std::optional<Refusal> checkNewHeader(const HeaderTexts &texts)
{
    static const QString messages[4] = {
        u"Vender Name can not be null or longer than 16 characters!"_s,
        u"Chip Type can not be null or longer than 8 characters!"_s,
        u"Product Model can not be null or longer than 16 characters!"_s,
        u"Version can not be null or longer than 8 characters!"_s,
    };
    return checkHeader(texts, messages);
}

std::optional<Refusal> checkNewBanks(int fileType, const BankTexts &texts)
{
    // The new-file checks run as start bank, bank number, bank offset, database version, and stop
    // at the first refusal.
    const std::optional<qint64> startBank = numberIn(texts.startBank);
    if (!startBank)
        return Refusal{Box::StartBank, u"Start bank must be a number!"_s};
    if (*startBank > kMostByteValue)
        return Refusal{Box::StartBank, u"Data Start Bank can not larger than 255!"_s};

    const std::optional<qint64> banks = numberIn(texts.bankNumber);
    if (!banks)
        return Refusal{Box::BankNumber, u"Bank number must be a number!"_s};
    // The wallpaper's count comes from the layout and cannot be edited.
    if (isDatabase(fileType) && !inRange(banks, leastBanksFor(fileType), kMostByteValue))
        return Refusal{Box::BankNumber, u"DB Bank number must smaller than 255 or larger than 1!"_s};
    // A file type that is neither a database nor a share kind only needs the bank number to be
    // digits.
    if (isShareKind(fileType) && !inRange(banks, leastBanksFor(fileType), kMostByteValue))
        return Refusal{Box::BankNumber, u"Share Bank number must smaller than 255 or larger than 0!"_s};

    // Any string of digits passes here; the bank offset's upper limit is held only by its box
    // while the user types.
    if (!numberIn(texts.bankOffset))
        return Refusal{Box::BankOffset, u"Bank offset must be a number!"_s};

    const std::optional<qint64> dbVersion = numberIn(texts.dbVersion);
    if (!dbVersion)
        return Refusal{Box::DbVersion, u"Database version must be a number!"_s};
    if (*dbVersion > kMostByteValue)
        return Refusal{Box::DbVersion, u"DB Version must smaller than 255!"_s};
    return std::nullopt;
}

std::optional<Refusal> checkSaveAsHeader(const HeaderTexts &texts)
{
    static const QString messages[4] = {
        u"The Vender Name can not be null or longer than 16 characters!"_s,
        u"The Chip Name can not be null or longer than 8 characters!"_s,
        u"The Product Model can not be null or longer than 16 characters!"_s,
        u"The Software Version can not be null or longer than 8 characters!"_s,
    };
    return checkHeader(texts, messages);
}

std::optional<Refusal> checkSaveAsBanks(int fileType, const BankTexts &texts)
{
    // The Save As checks run in another order: bank offset, database version, start bank, then
    // bank number.
    if (!numberIn(texts.bankOffset))
        return Refusal{Box::BankOffset, u"The bank offset must be a number!"_s};

    const std::optional<qint64> dbVersion = numberIn(texts.dbVersion);
    if (!dbVersion)
        return Refusal{Box::DbVersion, u"The Database Version must be a number!"_s};
    if (*dbVersion > kMostByteValue)
        return Refusal{Box::DbVersion, u"The Database Version must less than 256!"_s};

    const std::optional<qint64> startBank = numberIn(texts.startBank);
    if (!startBank)
        return Refusal{Box::StartBank, u"The Start Bank must be a number!"_s};
    if (*startBank > kMostByteValue)
        return Refusal{Box::StartBank, u"The Start Bank must!"_s};

    // Unlike checkNewBanks, a bank number that is not a number is refused here only for database
    // and share kinds, where inRange sees the empty value; every other type lets it through.
    const std::optional<qint64> banks = numberIn(texts.bankNumber);
    // A file type matches at most one of the two kinds, so the share check coming first never
    // changes which refusal is given.
    if (isShareKind(fileType) && !inRange(banks, leastBanksFor(fileType), kMostByteValue))
        return Refusal{Box::BankNumber, u"The Share Bank Number must less than 256 and larger than 0!"_s};
    if (isDatabase(fileType) && !inRange(banks, leastBanksFor(fileType), kMostByteValue))
        return Refusal{Box::BankNumber, u"The DB Number must less than 256 and larger than 1!"_s};
    return std::nullopt;
}

} // namespace wizard
