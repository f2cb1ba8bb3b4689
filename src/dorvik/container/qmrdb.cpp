// SPDX-License-Identifier: GPL-3.0-or-later
#include "qmrdb.h"

#include "datablock.h"
#include "safessuwrite.h"
#include "platform/prompt.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Caps the data and backup banks together, and sets the largest whole file parseFile and the send
// check will read.
constexpr int kMaxBanks = 255;
const QString kWriteTitle = u"Write Flash File"_s;
const QString kReadTitle = u"Read Flash File"_s;

// Names a kind for messages. Kinds with no data block handled here, such as the loader, give
// "unknown".
QString kindName(int kind)
{
    switch (kind) {
    case ssu::Wallpaper:
        return u"wallpaper"_s;
    case ssu::PowerOnLogo:
        return u"power on logo"_s;
    case ssu::TvLogo:
        return u"TV logo"_s;
    case ssu::RadioLogo:
        return u"radio logo"_s;
    case ssu::DefaultDatabase:
        return u"default database"_s;
    case ssu::Database:
        return u"database"_s;
    default:
        return u"unknown"_s;
    }
}

// Reads a whole file of at most maxSize bytes; nothing for a folder, a file
// that cannot be read or one larger than any of ours.
std::optional<QByteArray> readWhole(const QString &path, qint64 maxSize)
{
    QFile file(path);
    // Refuses an empty path, a folder, a file that will not open, or one over maxSize, before any
    // bytes are read.
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A short read counts as a failure, so callers never see part of a file.
    if (bytes.size() != file.size())
        return std::nullopt;
    return bytes;
}

bool saveBytes(Prompt &prompt, const QString &path, const QByteArray &bytes)
{
    if (!writeWholeFile(path, bytes)) {
        prompt.warning(u"Can not write the file "_s + path + u"!"_s, kWriteTitle);
        return false;
    }
    return true;
}

// Whole SSU files go through writeSsuFileSafely. Parsed data goes through saveBytes.
bool saveSsu(Prompt &prompt, const QString &path, const QByteArray &file)
{
    if (!writeSsuFileSafely(path, file)) {
        prompt.warning(u"Can not write the file "_s + path + u"!"_s, kWriteTitle);
        return false;
    }
    return true;
}

bool validBanks(Prompt &prompt, int dataBanks, int backupBanks)
{
    // For example, 250 data banks with 6 backup banks makes 256 and is refused. Zero backup banks
    // is allowed, but at least one data bank is required.
    if (dataBanks < 1 || backupBanks < 0 || dataBanks + backupBanks > kMaxBanks) {
        prompt.warning(u"The bank count is out of range!"_s, kWriteTitle);
        return false;
    }
    return true;
}

// Builds the whole file: header with the real length, the data block in the
// data banks, its copy in the backup banks, the CRC. Then writes it.
bool buildAndSave(Prompt &prompt, const ssu::Header &header, const QString &path, int kind, int dataBanks,
                  int backupBanks, QByteArrayView data)
{
    if (!validBanks(prompt, dataBanks, backupBanks))
        return false;
    const datablock::Info info{kind, datablock::Role::Main, datablock::Encoding::Stored, dataBanks, backupBanks};
    // datablock::write fits the block into the data banks, and fails when data plus kOverhead
    // exceeds dataBanks * kBankSize.
    QByteArray main(dataBanks * ssu::kBankSize, Qt::Uninitialized);
    if (!datablock::write(main, info, data)) {
        prompt.warning(u"The data of "_s + QString::number(data.size()) + u" bytes does not fit in the "_s
                           + QString::number(dataBanks) + u" bank(s) of "_s + path + u", which hold at most "_s
                           + QString::number(main.size() - datablock::kOverhead) + u" bytes!"_s,
                       kWriteTitle);
        return false;
    }
    // With no backup banks this buffer is empty, so nothing lands between the data banks and the
    // CRC.
    QByteArray backup(backupBanks * ssu::kBankSize, Qt::Uninitialized);
    if (backupBanks > 0)
        datablock::writeBackup(backup, info, data);

    // The layout is header, data banks, backup banks, then the CRC. With 2 data banks and 1 backup
    // bank, the length field becomes kHeaderSize + 3 * kBankSize + kCrcSize: the length counts the
    // CRC bytes as well.
    QByteArray file(reinterpret_cast<const char *>(header.data()), ssu::kHeaderSize);
    file += main;
    file += backup;
    file += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    // Runs last, once every other byte, the length included, is in place.
    ssu::writeCrc(file);
    return saveSsu(prompt, path, file);
}

std::optional<QByteArray> readDataFile(Prompt &prompt, const QString &path)
{
    // A data file larger than any data block can hold is refused here, with the same warning as an
    // unreadable one.
    auto data = readWhole(path, datablock::kMaxDataLength);
    if (!data)
        prompt.warning(u"Can not read the data file "_s + path + u"!"_s, kWriteTitle);
    return data;
}

// Other kinds start with no data at all.
QByteArray emptyData(int kind)
{
    // An empty channel database: DVB-S, no satellites, transponders or services.
    return kind == ssu::Database || kind == ssu::DefaultDatabase ? QByteArray(8, '\0') : QByteArray();
}

// The block of the given kind in region, checked against the file's banks.
datablock::Read blockIn(QByteArrayView region, int kind, datablock::Role role, int fileBanks)
{
    datablock::Read r = datablock::read(region);
    if (!r.ok)
        return r;
    // A block is accepted only if it matches the expected kind and role, its data and backup banks
    // add up to the file's banks, and it has at least one data bank. The refusal names the other
    // kind when the kind differs, and the bank mismatch otherwise.
    const bool own = r.info.kind == kind && r.info.role == role
        && r.info.dataBanks + r.info.backupBanks == fileBanks && r.info.dataBanks >= 1;
    if (!own) {
        datablock::Read refused;
        refused.problem = r.info.kind == kind ? u"its data block does not match its banks"_s
                                              : u"it holds "_s + kindName(r.info.kind) + u" data"_s;
        return refused;
    }
    return r;
}

constexpr qint64 kMaxFileSize = ssu::kHeaderSize + kMaxBanks * ssu::kBankSize + ssu::kCrcSize;

// The banks of a whole file, when it holds a whole number of them.
struct Banks {
    QByteArrayView all;
    int count = 0;
};

std::optional<Banks> banksOf(const QByteArray &file)
{
    // For example, a file of kHeaderSize + kCrcSize + 2 * kBankSize bytes gives 2 banks. The same
    // file with 100 stray bytes, or with no bank at all, gives nothing.
    const qint64 payload = file.size() - ssu::kHeaderSize - ssu::kCrcSize;
    if (payload < ssu::kBankSize || payload % ssu::kBankSize != 0)
        return std::nullopt;
    return Banks{QByteArrayView(file).sliced(ssu::kHeaderSize, payload), static_cast<int>(payload / ssu::kBankSize)};
}

// The main block, read within the data banks it says it has.
datablock::Read mainBlock(const Banks &banks, int kind)
{
    datablock::Read main = blockIn(banks.all, kind, datablock::Role::Main, banks.count);
    if (main.ok)
        main = blockIn(banks.all.first(main.info.dataBanks * ssu::kBankSize), kind, datablock::Role::Main, banks.count);
    return main;
}

// The backup copy of a database: it starts on the first bank after the data
// banks, whose count the damaged main block may no longer tell.
datablock::Read backupBlock(const Banks &banks)
{
    // Tries each bank after the first as the start of the backup copy. With 3 banks, it tries
    // banks 1 and 2.
    for (int dataBanks = 1; dataBanks < banks.count; ++dataBanks) {
        const QByteArrayView at = banks.all.sliced(dataBanks * ssu::kBankSize);
        // Only a backup block that says it starts on this bank is checked
        // whole: a damaged file must not cost a CRC over every bank.
        if (at.size() < datablock::kHeaderSize || at[6] != char(datablock::Role::Backup)
            || static_cast<std::uint8_t>(at[8]) != dataBanks)
            continue;
        datablock::Read backup = blockIn(at, ssu::Database, datablock::Role::Backup, banks.count);
        // The backup must also claim exactly the data bank count that puts it on this bank. When
        // no bank holds such a copy, the result is a default Read.
        if (backup.ok && backup.info.dataBanks == dataBanks)
            return backup;
    }
    return {};
}

// The data of a file of kind: its main block, or for a database with backup
// banks the backup copy when the main block is damaged.
std::optional<datablock::Read> parseFile(Prompt &prompt, const QString &path, int kind)
{
    const auto bytes = readWhole(path, kMaxFileSize);
    if (!bytes) {
        prompt.warning(u"Can not read the file "_s + path + u"!"_s, kReadTitle);
        return std::nullopt;
    }
    const auto banks = banksOf(*bytes);
    if (!banks) {
        prompt.warning(u"The file "_s + path + u" does not hold whole flash banks!"_s, kReadTitle);
        return std::nullopt;
    }
    const datablock::Read main = mainBlock(*banks, kind);
    if (main.ok)
        return main;
    // Only a database can fall back on its backup copy. Any other kind, or a database with no good
    // copy, gets the main block's problem in the warning.
    if (kind == ssu::Database) {
        if (datablock::Read backup = backupBlock(*banks); backup.ok) {
            prompt.information(u"The data banks of "_s + path + u" are damaged ("_s + main.problem
                                   + u"); the copy in its backup bank was read instead. Save the database "
                                     u"to write its banks anew."_s,
                               kReadTitle);
            // The returned block carries the Backup role. parseTo passes that on so callers know
            // the copy was used.
            return backup;
        }
    }
    prompt.warning(u"The "_s + kindName(kind) + u" data of "_s + path + u" can not be read: "_s + main.problem
                       + u"!"_s,
                   kReadTitle);
    return std::nullopt;
}

bool parseTo(Prompt &prompt, const QString &ssu, const QString &out, int kind, DbBanks *banks = nullptr)
{
    const auto block = parseFile(prompt, ssu, kind);
    if (!block || !saveBytes(prompt, out, block->data))
        return false;
    if (banks)
        *banks = {block->info.dataBanks, block->info.backupBanks, block->info.role == datablock::Role::Backup};
    return true;
}

bool isLogo(int kind)
{
    return kind == ssu::PowerOnLogo || kind == ssu::TvLogo || kind == ssu::RadioLogo;
}

bool writeFromFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu, int kind,
                   int dataBanks, int backupBanks)
{
    const auto bytes = readDataFile(prompt, data);
    return bytes && buildAndSave(prompt, header, ssu, kind, dataBanks, backupBanks, *bytes);
}

// Callers treat the 0 returned for a non-logo header as failure and stop before building anything.
int logoKind(Prompt &prompt, const ssu::Header &header)
{
    const int kind = ssu::fileType(header);
    if (!isLogo(kind))
        prompt.warning(u"The header is not a logo's!"_s, kWriteTitle);
    return isLogo(kind) ? kind : 0;
}

} // namespace

bool QMRParseDbFile(Prompt &prompt, const QString &ssu, const QString &out, DbBanks *banks)
{
    return parseTo(prompt, ssu, out, ssu::Database, banks);
}

bool QMRParseDefDbFile(Prompt &prompt, const QString &ssu, const QString &out)
{
    return parseTo(prompt, ssu, out, ssu::DefaultDatabase);
}

bool QMRParseLogoFile(Prompt &prompt, int kind, const QString &ssu, const QString &out)
{
    if (!isLogo(kind)) {
        prompt.warning(u"There is no logo of kind "_s + QString::number(kind) + u"!"_s, kReadTitle);
        return false;
    }
    return parseTo(prompt, ssu, out, kind);
}

bool QMRParseWallpaperFile(Prompt &prompt, const QString &ssu, const QString &out)
{
    return parseTo(prompt, ssu, out, ssu::Wallpaper);
}

bool QMRCreateDbFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int dataBanks, int backupBanks)
{
    return buildAndSave(prompt, header, ssu, ssu::Database, dataBanks, backupBanks, emptyData(ssu::Database));
}

bool QMRCreateDefDbFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int banks)
{
    return buildAndSave(prompt, header, ssu, ssu::DefaultDatabase, banks, 0, emptyData(ssu::DefaultDatabase));
}

bool QMRCreateLogoFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int banks)
{
    const int kind = logoKind(prompt, header);
    return kind && buildAndSave(prompt, header, ssu, kind, banks, 0, emptyData(kind));
}

bool QMRCreateWallpaperFile(Prompt &prompt, const ssu::Header &header, const QString &ssu)
{
    // Wallpaper files always get kWallpaperBanks data banks and no backup.
    return buildAndSave(prompt, header, ssu, ssu::Wallpaper, kWallpaperBanks, 0, emptyData(ssu::Wallpaper));
}

bool QMRWriteToDbFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                      int dataBanks, int backupBanks)
{
    return writeFromFile(prompt, header, data, ssu, ssu::Database, dataBanks, backupBanks);
}

bool QMRWriteToDefDbFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                         int banks)
{
    return writeFromFile(prompt, header, data, ssu, ssu::DefaultDatabase, banks, 0);
}

bool QMRWriteToLogoFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                        int banks)
{
    const int kind = logoKind(prompt, header);
    return kind && writeFromFile(prompt, header, data, ssu, kind, banks, 0);
}

bool QMRWriteToWallpaperFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu)
{
    return writeFromFile(prompt, header, data, ssu, ssu::Wallpaper, kWallpaperBanks, 0);
}

bool QMRCheckFlashHeaderOfShareBank(Prompt &prompt, int fileType, const QString &ssu)
{
    // File types that carry none of these data blocks pass without their data being read.
    const bool carriesOurData = fileType == ssu::Wallpaper || isLogo(fileType) || fileType == ssu::DefaultDatabase
        || fileType == ssu::Database;
    if (!carriesOurData)
        return true;
    // Never flash damaged data, not even a database whose backup copy is
    // good: the receiver would start from the damaged banks.
    const auto bytes = readWhole(ssu, kMaxFileSize);
    const auto banks = bytes ? banksOf(*bytes) : std::nullopt;
    // Preset for the two early failures. A readable file with whole banks replaces it with the
    // main block's own problem.
    QString problem = !bytes ? u"it can not be read"_s : u"it does not hold whole flash banks"_s;
    if (banks) {
        const datablock::Read main = mainBlock(*banks, fileType);
        if (main.ok)
            return true;
        problem = main.problem;
    }
    prompt.warning(u"The "_s + kindName(fileType) + u" data of "_s + ssu + u" is damaged ("_s + problem
                       + u"), it can not be sent to the STB!"_s,
                   u"Send File"_s);
    return false;
}

// The argument is not used by this function or by the three that follow. Each limit is fixed.
int QMRGetMaximumNetworks(int)
{
    return 255; // the satellite count of the records file is one byte
}

int QMRGetMaximumTransports(int)
{
    return 10000;
}

int QMRGetMaximumServices(int)
{
    return 20000;
}

int QMRGetMaximumFavorites()
{
    return 8; // the favourite mask of a service has eight lists
}
