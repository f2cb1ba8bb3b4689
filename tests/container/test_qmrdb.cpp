// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/datablock.h"
#include "container/qmrdb.h"
#include "container/ssufilecheck.h"
#include "containerfixtures.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestQmrDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, giving a fresh folder and an empty prompt
    // so that no files or messages carry over.
    void init();
    void roundTrips_data();
    void roundTrips();
    void createdFilesAreEmptyAndValid_data();
    void createdFilesAreEmptyAndValid();
    void dataThatDoesNotFit();
    void backupCopies_data();
    void backupCopies();
    void refusesDamage_data();
    void refusesDamage();
    void checkBeforeSending();
    void limitsFitTheirBanks();

private:
    QString path(const QString &name) const { return m_dir->folder() + name; }

    // Held by pointer so that init can replace the folder for every row.
    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
};

namespace {

// PowerOn, Tv and Radio share the logo functions; the other three kinds each have their own.
enum class Kind { Database, DefaultDatabase, PowerOn, Tv, Radio, Wallpaper };

int typeOf(Kind k)
{
    switch (k) {
    case Kind::Database:
        return ssu::Database;
    case Kind::DefaultDatabase:
        return ssu::DefaultDatabase;
    case Kind::PowerOn:
        return ssu::PowerOnLogo;
    case Kind::Tv:
        return ssu::TvLogo;
    case Kind::Radio:
        return ssu::RadioLogo;
    case Kind::Wallpaper:
        return ssu::Wallpaper;
    }
    // Reached only for a value outside the enumeration.
    return -1;
}

// The backup count reaches only the database writer, and the wallpaper writer takes no bank count.
bool writeKind(Prompt &prompt, Kind k, const QString &data, const QString &file, int banks, int backup)
{
    const ssu::Header h = fixtures::header(typeOf(k));
    switch (k) {
    case Kind::Database:
        return QMRWriteToDbFile(prompt, h, data, file, banks, backup);
    case Kind::DefaultDatabase:
        return QMRWriteToDefDbFile(prompt, h, data, file, banks);
    case Kind::Wallpaper:
        return QMRWriteToWallpaperFile(prompt, h, data, file);
    default:
        return QMRWriteToLogoFile(prompt, h, data, file, banks);
    }
}

bool createKind(Prompt &prompt, Kind k, const QString &file, int banks, int backup)
{
    const ssu::Header h = fixtures::header(typeOf(k));
    switch (k) {
    case Kind::Database:
        return QMRCreateDbFile(prompt, h, file, banks, backup);
    case Kind::DefaultDatabase:
        return QMRCreateDefDbFile(prompt, h, file, banks);
    case Kind::Wallpaper:
        return QMRCreateWallpaperFile(prompt, h, file);
    default:
        return QMRCreateLogoFile(prompt, h, file, banks);
    }
}

// The logo parser gets the type, so it can refuse logo data of another kind.
bool parseKind(Prompt &prompt, Kind k, const QString &file, const QString &out)
{
    switch (k) {
    case Kind::Database:
        return QMRParseDbFile(prompt, file, out);
    case Kind::DefaultDatabase:
        return QMRParseDefDbFile(prompt, file, out);
    case Kind::Wallpaper:
        return QMRParseWallpaperFile(prompt, file, out);
    default:
        return QMRParseLogoFile(prompt, typeOf(k), file, out);
    }
}

void flipByte(const QString &file, qint64 at)
{
    QByteArray bytes = testsupport::readFile(file);
    // XOR with 0x5A always changes the byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    ssu::writeCrc(bytes); // the file is whole: only the data inside is damaged
    testsupport::writeFile(file, bytes);
}

constexpr qint64 kBank = ssu::kBankSize;

} // namespace

Q_DECLARE_METATYPE(Kind)

void TestQmrDb::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    m_prompt.clear();
}

void TestQmrDb::roundTrips_data()
{
    // size is the payload in bytes. With 2 banks the limit is 2 * kBank - kOverhead, which the
    // message in dataThatDoesNotFit puts at 131048 bytes.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("banks");
    QTest::addColumn<int>("backup");
    QTest::addColumn<int>("size");
    QTest::newRow("database with backup") << Kind::Database << 4 << 1 << 50000;
    QTest::newRow("database without backup") << Kind::Database << 2 << 0 << 100000;
    QTest::newRow("database filling its banks") << Kind::Database << 2 << 0 << int(2 * kBank - datablock::kOverhead);
    QTest::newRow("default database") << Kind::DefaultDatabase << 2 << 0 << 3000;
    QTest::newRow("power on logo") << Kind::PowerOn << 1 << 0 << 40000;
    QTest::newRow("TV logo") << Kind::Tv << 2 << 0 << 70000;
    // One byte is the smallest payload that is not empty.
    QTest::newRow("radio logo") << Kind::Radio << 2 << 0 << 1;
    QTest::newRow("wallpaper") << Kind::Wallpaper << kWallpaperBanks << 0 << 120000;
}

void TestQmrDb::roundTrips()
{
    QFETCH(Kind, kind);
    QFETCH(int, banks);
    QFETCH(int, backup);
    QFETCH(int, size);

    // Seeding the pattern with the size gives each row different data.
    const QByteArray data = testsupport::patternBytes(size, static_cast<quint32>(size));
    testsupport::writeFile(path(u"data.bin"_s), data);
    QVERIFY(writeKind(m_prompt, kind, path(u"data.bin"_s), path(u"file.ssu"_s), banks, backup));
    QVERIFY(m_prompt.messages().isEmpty());

    const QByteArray file = testsupport::readFile(path(u"file.ssu"_s));
    // The file holds 64 header bytes and every data and backup bank in full, for example 64 + 5 *
    // kBank for 4 data banks and 1 backup bank.
    QCOMPARE(file.size(), 64 + (banks + backup) * kBank);
    QVERIFY(CheckSSUFile(m_prompt, path(u"file.ssu"_s)));
    // The header is kept as given, with its real length.
    QCOMPARE(file.left(48), QByteArray(reinterpret_cast<const char *>(fixtures::header(typeOf(kind)).data()), 48));
    // Unused flash is erased.
    if (size + datablock::kOverhead < banks * kBank)
        QCOMPARE(file.at(60 + datablock::kOverhead + size), '\xff');

    QVERIFY(parseKind(m_prompt, kind, path(u"file.ssu"_s), path(u"out.bin"_s)));
    QCOMPARE(testsupport::readFile(path(u"out.bin"_s)), data);
    if (kind == Kind::Database) {
        // Parsing a database can also report the bank layout it found and whether the backup copy
        // was used.
        DbBanks found;
        QVERIFY(QMRParseDbFile(m_prompt, path(u"file.ssu"_s), path(u"out.bin"_s), &found));
        QCOMPARE(found.dataBanks, banks);
        QCOMPARE(found.backupBanks, backup);
        QVERIFY(!found.fromBackup);
    }
    QVERIFY(m_prompt.messages().isEmpty());
    QVERIFY(QMRCheckFlashHeaderOfShareBank(m_prompt, typeOf(kind), path(u"file.ssu"_s)));

    // Writing the parsed data again gives the same file, byte for byte.
    QVERIFY(writeKind(m_prompt, kind, path(u"out.bin"_s), path(u"again.ssu"_s), banks, backup));
    // Writing is deterministic, so the same data and settings always give identical bytes.
    QCOMPARE(testsupport::readFile(path(u"again.ssu"_s)), file);
}

void TestQmrDb::createdFilesAreEmptyAndValid_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("empty");
    // An empty database parses to 8 zero bytes, the size of the information part counted in
    // limitsFitTheirBanks; logos and wallpapers parse to nothing.
    QTest::newRow("database") << Kind::Database << QByteArray(8, '\0');
    QTest::newRow("default database") << Kind::DefaultDatabase << QByteArray(8, '\0');
    QTest::newRow("TV logo") << Kind::Tv << QByteArray();
    QTest::newRow("wallpaper") << Kind::Wallpaper << QByteArray();
}

void TestQmrDb::createdFilesAreEmptyAndValid()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, empty);
    // Every kind gets 2 banks and 1 backup bank; only the database writer uses the backup.
    QVERIFY(createKind(m_prompt, kind, path(u"new.ssu"_s), 2, 1));
    QVERIFY(CheckSSUFile(m_prompt, path(u"new.ssu"_s)));
    QVERIFY(parseKind(m_prompt, kind, path(u"new.ssu"_s), path(u"out.bin"_s)));
    QCOMPARE(testsupport::readFile(path(u"out.bin"_s)), empty);
    QVERIFY(m_prompt.messages().isEmpty());
}

void TestQmrDb::dataThatDoesNotFit()
{
    QVERIFY(createKind(m_prompt, Kind::Database, path(u"db.ssu"_s), 2, 1));
    const QByteArray before = testsupport::readFile(path(u"db.ssu"_s));
    // One byte more than 2 banks can hold: 131049 against 131048.
    testsupport::writeFile(path(u"big.bin"_s), QByteArray(2 * kBank - datablock::kOverhead + 1, 'x'));
    QVERIFY(!QMRWriteToDbFile(m_prompt, fixtures::header(ssu::Database), path(u"big.bin"_s), path(u"db.ssu"_s), 2, 1));
    QCOMPARE(m_prompt.texts(),
             QStringList{u"The data of 131049 bytes does not fit in the 2 bank(s) of "_s + path(u"db.ssu"_s)
                         + u", which hold at most 131048 bytes!"_s});
    // A refused write leaves the existing file untouched.
    QCOMPARE(testsupport::readFile(path(u"db.ssu"_s)), before);

    m_prompt.clear();
    QVERIFY(!QMRWriteToDbFile(m_prompt, fixtures::header(ssu::Database), path(u"missing.bin"_s), path(u"db.ssu"_s), 2, 1));
    // Bank counts of 0 and 255 are both out of range.
    QVERIFY(!QMRCreateDbFile(m_prompt, fixtures::header(ssu::Database), path(u"db.ssu"_s), 0, 1));
    QVERIFY(!QMRCreateDbFile(m_prompt, fixtures::header(ssu::Database), path(u"db.ssu"_s), 255, 1));
    // A logo file cannot be created from a database header.
    QVERIFY(!QMRCreateLogoFile(m_prompt, fixtures::header(ssu::Database), path(u"db.ssu"_s), 1));
    // The prompt is not cleared between these four calls, so their messages collect in order.
    QCOMPARE(m_prompt.texts(), QStringList({u"Can not read the data file "_s + path(u"missing.bin"_s) + u"!"_s,
                                            u"The bank count is out of range!"_s, u"The bank count is out of range!"_s,
                                            u"The header is not a logo's!"_s}));
    QCOMPARE(testsupport::readFile(path(u"db.ssu"_s)), before);
}

void TestQmrDb::backupCopies_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("recovered");
    // 30000 bytes fit one backup bank as they are. 200000 zeros plus 2000 pattern bytes fit only
    // once compressed, and 200000 pattern bytes fit neither way.
    QTest::newRow("fits the backup bank as it is") << testsupport::patternBytes(30000) << true;
    // Channel records are mostly zeros and names: a copy that fits compressed.
    QTest::newRow("fits compressed") << QByteArray(200000, '\0') + testsupport::patternBytes(2000) << true;
    QTest::newRow("too large for any copy") << testsupport::patternBytes(200000) << false;
}

void TestQmrDb::backupCopies()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, recovered);
    testsupport::writeFile(path(u"records.bin"_s), data);
    // 4 data banks and 1 backup bank.
    QVERIFY(QMRWriteToDbFile(m_prompt, fixtures::header(ssu::Database), path(u"records.bin"_s), path(u"db.ssu"_s), 4, 1));
    flipByte(path(u"db.ssu"_s), 60 + 100); // inside the main copy

    DbBanks found;
    QCOMPARE(QMRParseDbFile(m_prompt, path(u"db.ssu"_s), path(u"out.bin"_s), &found), recovered);
    // Exactly one message either way: information when the backup was used, an error otherwise.
    QCOMPARE(m_prompt.messages().size(), 1);
    if (recovered) {
        QCOMPARE(testsupport::readFile(path(u"out.bin"_s)), data);
        QCOMPARE(found.dataBanks, 4);
        QCOMPARE(found.backupBanks, 1);
        QVERIFY(found.fromBackup);
        QCOMPARE(m_prompt.messages().first().icon, prompt::Icon::Information);
        QVERIFY(m_prompt.texts().first().contains(u"the copy in its backup bank was read instead"_s));
    } else {
        QCOMPARE(m_prompt.texts().first(), u"The database data of "_s + path(u"db.ssu"_s)
                                               + u" can not be read: a damaged data block!"_s);
        // When nothing could be read, no output file is written.
        QVERIFY(!QFile::exists(path(u"out.bin"_s)));
    }
    // A damaged main copy is never sent, whatever its backup.
    m_prompt.clear();
    // The send check refuses the file even when parsing recovered its data from the backup.
    QVERIFY(!QMRCheckFlashHeaderOfShareBank(m_prompt, ssu::Database, path(u"db.ssu"_s)));
    QCOMPARE(m_prompt.messages().first().title, u"Send File"_s);
}

void TestQmrDb::refusesDamage_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("problem");
    // Offsets are in a file written from 1000 data bytes, whose block starts at 60: magic at 60,
    // layout version at 64, kind at 65, bank count at 68, stored length at 72, data from 80, and
    // the block's CRC after the data at 1080.
    QTest::newRow("magic") << qint64(60) << u"no data block"_s;
    QTest::newRow("layout version") << qint64(64) << u"a data block of an unknown layout"_s;
    // The block's CRC covers its header too.
    QTest::newRow("kind") << qint64(65) << u"a damaged data block"_s;
    QTest::newRow("bank count") << qint64(68) << u"a damaged data block"_s;
    QTest::newRow("stored length") << qint64(72) << u"a data block longer than its banks"_s;
    QTest::newRow("data") << qint64(60 + 20 + 500) << u"a damaged data block"_s;
    QTest::newRow("its CRC") << qint64(60 + 20 + 1000 + 1) << u"a damaged data block"_s;
}

void TestQmrDb::refusesDamage()
{
    QFETCH(qint64, at);
    QFETCH(QString, problem);
    testsupport::writeFile(path(u"logo.bin"_s), testsupport::patternBytes(1000));
    // A 1000-byte TV logo in 2 banks, damaged afterwards at the row's offset.
    QVERIFY(QMRWriteToLogoFile(m_prompt, fixtures::header(ssu::TvLogo), path(u"logo.bin"_s), path(u"tv.ssu"_s), 2));
    flipByte(path(u"tv.ssu"_s), at);
    const QByteArray damaged = testsupport::readFile(path(u"tv.ssu"_s));

    QVERIFY(!QMRParseLogoFile(m_prompt, ssu::TvLogo, path(u"tv.ssu"_s), path(u"out.bin"_s)));
    QCOMPARE(m_prompt.texts(), QStringList{u"The TV logo data of "_s + path(u"tv.ssu"_s) + u" can not be read: "_s
                                           + problem + u"!"_s});
    QCOMPARE(m_prompt.messages().first().title, u"Read Flash File"_s);
    QVERIFY(!QFile::exists(path(u"out.bin"_s)));
    // A failed parse leaves the damaged file as it was.
    QCOMPARE(testsupport::readFile(path(u"tv.ssu"_s)), damaged);
}

void TestQmrDb::checkBeforeSending()
{
    testsupport::writeFile(path(u"logo.bin"_s), testsupport::patternBytes(1000));
    QVERIFY(QMRWriteToLogoFile(m_prompt, fixtures::header(ssu::RadioLogo), path(u"logo.bin"_s), path(u"r.ssu"_s), 2));
    // A radio logo file sent as a TV logo, a loader that carries none of our data.
    QVERIFY(!QMRCheckFlashHeaderOfShareBank(m_prompt, ssu::TvLogo, path(u"r.ssu"_s)));
    QCOMPARE(m_prompt.texts(), QStringList{u"The TV logo data of "_s + path(u"r.ssu"_s)
                                           + u" is damaged (it holds radio logo data), it can not be sent to the STB!"_s});
    QVERIFY(QMRCheckFlashHeaderOfShareBank(m_prompt, ssu::Loader, path(u"r.ssu"_s)));
    // A radio logo file is not accepted as a default database either.
    QVERIFY(!QMRParseDefDbFile(m_prompt, path(u"r.ssu"_s), path(u"out.bin"_s)));
    QVERIFY(!QMRParseDbFile(m_prompt, path(u"missing.ssu"_s), path(u"out.bin"_s)));
    // A file that cannot be read gives its own message, naming the path.
    QCOMPARE(m_prompt.texts().last(), u"Can not read the file "_s + path(u"missing.ssu"_s) + u"!"_s);
}

void TestQmrDb::limitsFitTheirBanks()
{
    // With argument 0 the limits are 255 networks, and the favourite count is 8.
    QCOMPARE(QMRGetMaximumNetworks(0), 255);
    QCOMPARE(QMRGetMaximumFavorites(), 8);
    // A records file at every limit: information, satellites, transponders
    // and services (both types together) fills 16 data banks.
    const qint64 records = 8 + qint64(QMRGetMaximumNetworks(0)) * 30 + qint64(QMRGetMaximumTransports(0)) * 16
        + qint64(QMRGetMaximumServices(0)) * 44;
    QVERIFY(records + datablock::kOverhead <= 16 * kBank);
    testsupport::writeFile(path(u"full.bin"_s), QByteArray(records, '\0'));
    QVERIFY(QMRWriteToDbFile(m_prompt, fixtures::header(ssu::Database), path(u"full.bin"_s), path(u"db.ssu"_s), 16, 1));
    QVERIFY(QMRParseDbFile(m_prompt, path(u"db.ssu"_s), path(u"out.bin"_s)));
    // Even at every limit the records round-trip through 16 banks at their full size.
    QCOMPARE(testsupport::readFile(path(u"out.bin"_s)).size(), records);
}

QTEST_GUILESS_MAIN(TestQmrDb)
#include "test_qmrdb.moc"
