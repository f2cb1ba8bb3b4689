// SPDX-License-Identifier: GPL-3.0-or-later
#include "newfile.h"

#include "container/qmrdb.h"
#include "document/databasedocument.h"
#include "state/stbinfo.h"
#include "platform/prompt.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace newfile {

namespace {

// Turns the Create Wizard's answers into a new file. OfferFor fills the wizard's boxes from a
// receiver's flash layout, and InfoFrom turns those texts back into numbers. BuildHeader builds
// the SSU header from the answers, MakeRoomFor checks that the target may be replaced, and
// CreateEmpty writes the empty file for its kind. systemTypeIndex keeps a system type of 0 to 2
// and turns any other value into 0.
int systemTypeIndex(int systemType)
{
    return systemType >= 0 && systemType <= 2 ? systemType : 0;
}

// Relies on the picture kinds being consecutive from Wallpaper to RadioLogo.
bool isPicture(int kind)
{
    return kind >= ssu::Wallpaper && kind <= ssu::RadioLogo;
}

} // namespace

bool BuildHeader(const NewFileInfo &info, ssu::Header &header)
{
    const int kind = info.fileType;
    ssu::PendingHeader p;
    p.vendorName = info.vendorName;
    p.chipName = info.chipName;
    p.productModel = info.productModel;
    p.softwareVersion = info.softwareVersion;
    p.fileType = kind;
    p.startBank = info.startBank;
    p.fileDataOffset = 0;
    p.fileLength = kind == ssu::Wallpaper ? 0x12345678 : 0x7FFFFFFF;
    // Only pictures carry the given system type, with database version 255. Databases carry system
    // type 0 and the given version.
    p.dbSystemType = isPicture(kind) ? info.systemType : 0;
    p.dbVersion = isPicture(kind) ? 255 : info.dbVersion;
    return ssu::BuildSSUHeader(p, header);
}

bool MakeRoomFor(Prompt &prompt, const QString &file, const QString &title)
{
    QFileInfo existing(file);
    // A read-only existing file first gets owner write permission added. Directories are never
    // touched.
    if (existing.exists() && !existing.isWritable() && !existing.isDir())
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::WriteUser);
    // QFileInfo caches what it read, so it must be refreshed to see the permission change.
    existing.refresh();
    // A directory, or a file that is still read-only, cannot be replaced. A file that does not
    // exist yet passes.
    if (existing.isDir() || (existing.exists() && !existing.isWritable())) {
        prompt.warning(u"Access denided!!\nThe file is read only, please change its attribute."_s, title);
        return false;
    }
    return true;
}

Offer OfferFor(int fileType, const STBInfo &receiver)
{
    const bool database = fileType == ssu::Database;
    const bool defaultDatabase = fileType == ssu::DefaultDatabase;
    const bool picture = !database && !defaultDatabase;

    // Pictures start from the shared region, and each kind then overrides a part. Database takes
    // the database start and banks. Default database keeps the shared start and banks with its own
    // offset. Wallpaper takes its own start and banks at offset 0. Each logo keeps the shared
    // start and banks with its own offset.
    qint64 startBank = receiver.shareStart;
    qint64 offset = 0;
    qint64 banks = receiver.shareBanks;
    if (database) {
        startBank = receiver.dbStart;
        banks = receiver.dbBanks;
    } else if (defaultDatabase) {
        offset = receiver.defaultDbOffset;
    } else if (fileType == ssu::Wallpaper) {
        startBank = receiver.wallpaperStart;
        banks = receiver.wallpaperBanks;
    } else if (fileType == ssu::PowerOnLogo) {
        offset = receiver.powerOnLogoOffset;
    } else if (fileType == ssu::TvLogo) {
        offset = receiver.tvLogoOffset;
    } else {
        offset = receiver.radioLogoOffset;
    }

    Offer offer;
    offer.header = {receiver.vendorName, receiver.chipName, receiver.productModel, receiver.softwareVersion};
    // Pictures are offered database version 0.
    offer.banks = {QString::number(startBank), QString::number(offset),
                   QString::number(picture ? 0 : receiver.dbVersion), QString::number(banks)};
    // A database file always holds DVB-S channels; pictures say which kind
    // of receiver they are for.
    offer.systemType = picture ? systemTypeIndex(receiver.systemType) : 0;
    // A backup is offered only for a plain database, and only when the receiver's flag is exactly
    // 1.
    offer.backup = database && receiver.backupFlag == 1;
    return offer;
}

NewFileInfo InfoFrom(int fileType, const Offer &offer)
{
    // A box whose text holds no number gives 0.
    const auto number = [](const QString &text) { return wizard::toInt32(wizard::numberIn(text).value_or(0)); };
    NewFileInfo info;
    info.fileType = fileType;
    info.vendorName = offer.header.vendorName;
    info.chipName = offer.header.chipName;
    info.productModel = offer.header.productModel;
    info.softwareVersion = offer.header.softwareVersion;
    info.startBank = number(offer.banks.startBank);
    info.bankOffset = number(offer.banks.bankOffset);
    info.systemType = offer.systemType;
    info.dbVersion = number(offer.banks.dbVersion);
    info.bankCount = number(offer.banks.bankNumber);
    info.backupFlag = offer.backup ? 1 : 0;
    return info;
}

bool CreateEmpty(Prompt &prompt, const NewFileInfo &info, const ssu::Header &header, const QString &file)
{
    switch (info.fileType) {
    case ssu::Wallpaper:
        return QMRCreateWallpaperFile(prompt, header, file);
    case ssu::PowerOnLogo:
    case ssu::TvLogo:
    case ssu::RadioLogo:
        return QMRCreateLogoFile(prompt, header, file, info.bankCount);
    case ssu::Database:
    case ssu::DefaultDatabase:
        return document::Create(prompt, {header, info.fileType, info.bankCount, info.backupFlag}, file);
    // Any other file type gives false without a message.
    default:
        return false;
    }
}

} // namespace newfile
