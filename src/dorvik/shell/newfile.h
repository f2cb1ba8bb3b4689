// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"
#include "wizardrules.h"

#include <QString>

#include <functional>

class Prompt;
struct STBInfo;

// Making a new file from the Create Wizard's answers, shared by File > New
// and `dorvik new`.
namespace newfile {

// The header of a new file of info's kind. False when the header cannot be
// built.
bool BuildHeader(const NewFileInfo &info, ssu::Header &header);

// A file the new one will take the place of must be one we may replace. It
// is not deleted here: the new file is renamed over it once complete, so a
// failure on the way leaves it as it was. False after the message, under
// title, when it may not be replaced.
bool MakeRoomFor(Prompt &prompt, const QString &file, const QString &title);

// The Create Wizard's answers for a file of fileType when the user takes
// what its pages offer for the receiver (the flash layout in receiver), as
// the texts of its boxes: the header texts, and the start bank, bank offset,
// database version and bank count.
struct Offer {
    wizard::HeaderTexts header;
    wizard::BankTexts banks;
    qint32 systemType = 0;
    bool backup = false;
};
Offer OfferFor(int fileType, const STBInfo &receiver);

// The answers once the wizard's checks pass.
NewFileInfo InfoFrom(int fileType, const Offer &offer);

// A new, empty file of info's kind at file, as File > New makes it; false
// after the library's message.
[[nodiscard]] bool CreateEmpty(Prompt &prompt, const NewFileInfo &info, const ssu::Header &header, const QString &file);

} // namespace newfile
