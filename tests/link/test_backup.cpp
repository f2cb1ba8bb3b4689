// SPDX-License-Identifier: GPL-3.0-or-later
// Backing up a whole receiver and writing the backup back, against the
// virtual receiver on virtual time: the round trip to the same flash
// image, an interrupted backup resumed, and the folders and receivers a
// restore must refuse before it writes anything.

#include "flashmap.h"
#include "link/backup.h"
#include "link/connect.h"
#include "link/restore.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "testsupport.h"
#include "virtualrig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using stbsim::VirtualReceiver;
using Knobs = VirtualReceiver::Knobs;

namespace {

// Builds a whole flash image of the default receiver, totalFlashBanks times ssu::kBankSize bytes,
// from the seeded test pattern. Seed 1 stands for the receiver that was backed up and seed 2 for
// the one a restore overwrites, so any byte a restore leaves alone shows up as seed-2 pattern.
QByteArray patternFlash(quint32 seed)
{
    return testsupport::patternBytes(qint64(defaultReceiver().totalFlashBanks) * ssu::kBankSize, seed);
}

// A receiver on the line, linked, its flash given.
struct Rig : linktest::VirtualRig {
    // VirtualRig is built first with the knobs, and then its receiver's flash is replaced before
    // anything connects, so the link only ever sees the given image.
    explicit Rig(const QByteArray &flash, const Knobs &knobs = {})
        : VirtualRig(knobs)
    {
        receiver.flash() = flash;
    }

    // Default member initialisers run after the base class is constructed, so line, clock, prompt
    // and cancel already exist when the link binds to them.
    flashpart::Link link{line, clock, prompt, cancel, u"sim"_s, SerialSettings{}, {}};
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing a missing file with an expected
    // one fails instead of aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY only returns from this helper, so a failed open is recorded but the calling test
    // goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A backup of a receiver whose flash is patternFlash(1), made once.
QString backupFolder(const QString &parent)
{
    // A fresh receiver with flash patternFlash(1) is backed up into parent/backup. The false asks
    // for a new backup, not a resume; interruptedBackupResumes passes true to resume. An empty
    // string means the link or the backup failed, and initTestCase checks for it.
    const QString dir = parent + u"/backup"_s;
    Rig rig(patternFlash(1));
    if (!rig.connect())
        return {};
    if (backup::run(rig.link, rig.linkState.stbInfo, dir, false) != backup::Result::Done)
        return {};
    return dir;
}

// Copies a backup folder so a test may spoil its copy.
QString copyOf(const QString &dir, const QString &to)
{
    // Only plain files are copied. Each caller picks a new target folder, so no copy lands on an
    // existing file.
    QDir().mkpath(to);
    for (const QString &name : QDir(dir).entryList(QDir::Files))
        QFile::copy(dir + u'/' + name, to + u'/' + name);
    return to;
}

// The manifest is parsed, edited in place and written back whole. An unreadable manifest comes
// through as an empty object.
void editManifest(const QString &dir, const std::function<void(QJsonObject &)> &edit)
{
    const QString path = dir + u"/manifest.json"_s;
    QJsonObject root = QJsonDocument::fromJson(readFile(path)).object();
    edit(root);
    writeFile(path, QJsonDocument(root).toJson());
}

void editEntry(QJsonObject &root, const QString &kind, const std::function<void(QJsonObject &)> &edit)
{
    // QJsonArray and QJsonObject are values, so the edited entry is put back into the array and
    // the array back into root. Without that the edit would be lost. Every entry of the kind is
    // edited, not just the first.
    QJsonArray files = root.value(u"files"_s).toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject entry = files.at(i).toObject();
        if (entry.value(u"kind"_s).toString() == kind) {
            edit(entry);
            files.replace(i, entry);
        }
    }
    root.insert(u"files"_s, files);
}

// Gives the byte offset just past the loader, (loaderStart + loaderBanks) × kBankSize. It splits a
// flash image into the loader and everything after it.
qint64 loaderEnd()
{
    const STBInfo info = defaultReceiver();
    return qint64(info.loaderStart + info.loaderBanks) * ssu::kBankSize;
}

} // namespace

// m_backup is made once in initTestCase and shared by the tests. Any test that damages a backup
// works on its own copy inside m_dir.
class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void partsCoverEveryBank();
    void backupThenRestore();
    void interruptedBackupResumes();
    void backupRefuses();
    void restoreRefusesFolder_data();
    void restoreRefusesFolder();
    void restoreRefusesReceiver();
    void receiverVanishesMidRestore();
    void verifyFindsBadSector();

private:
    // Every folder the tests create lies in here and goes when the temporary directory is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_backup;
};

void TestBackup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_backup = backupFolder(m_dir.path());
    QVERIFY(!m_backup.isEmpty());
}

// Every bank of the flash is in exactly one part written in whole banks
// (the kinds inside the share banks lie in the share part's banks).
void TestBackup::partsCoverEveryBank()
{
    const STBInfo info = defaultReceiver();
    // owners[b] counts the parts written in whole banks that cover bank b. The comparison below
    // needs each count to be exactly 1.
    QList<int> owners(info.totalFlashBanks, 0);
    QStringList kinds;
    for (const backupset::Part &part : backupset::partsOf(info)) {
        kinds.append(part.kind);
        // The range test assumes the logo and default-database file types are consecutive values
        // of the enum.
        if (part.fileType >= ssu::PowerOnLogo && part.fileType <= ssu::DefaultDatabase)
            continue;
        for (int b = part.firstBank; b < part.firstBank + part.bankCount; ++b)
            ++owners[b];
    }
    QCOMPARE(owners, QList<int>(info.totalFlashBanks, 1));
    // Ten named kinds, then one bank-NN part per remaining bank. bank-48 through bank-63 makes 16,
    // so there are 26 parts, the total the interrupted backup reports.
    QCOMPARE(kinds.mid(0, 11), (QStringList{u"loader"_s, u"app1"_s, u"wallpaper"_s, u"share"_s, u"logo-poweron"_s,
                                            u"logo-tv"_s, u"logo-radio"_s, u"default-database"_s, u"ca"_s,
                                            u"database"_s, u"bank-48"_s}));
    QCOMPARE(kinds.last(), u"bank-63"_s);
}

// Backed up, the receiver's flash overwritten, the backup written back:
// every byte as it was. The loader is written only when named.
void TestBackup::backupThenRestore()
{
    // checkFile returns an empty string for a file that matches its manifest entry.
    const std::optional<backupset::Manifest> manifest = backupset::readManifest(m_backup, nullptr);
    QVERIFY(manifest);
    QVERIFY(manifest->missing().isEmpty());
    QCOMPARE(manifest->receiver.productModel, u"pelorine"_s);
    for (const backupset::File &file : manifest->files)
        QCOMPARE(backupset::checkFile(m_backup, file), QString());

    const QByteArray original = patternFlash(1);
    // A differently patterned receiver, so each byte the restore writes can be told from one it
    // skips.
    Rig rig(patternFlash(2));
    QVERIFY(rig.connect());
    restore::Options options;
    options.verify = true;
    std::optional<restore::Plan> plan = restore::prepare(rig.prompt, m_backup, options);
    QVERIFY(plan);
    // The plan does not follow layout order: it starts with the database and ends with app1.
    QCOMPARE(plan->parts.first().part.kind, u"database"_s);
    QCOMPARE(plan->parts.last().part.kind, u"app1"_s);
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Done, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    QCOMPARE(rig.prompt.texts().last(), u"Restore done: 21 parts written and verified."_s);
    const QByteArray &flash = rig.receiver.flash();
    // Default options leave the loader out, so the loader range still holds seed 2 while
    // everything after it matches seed 1.
    QVERIFY(flash.mid(0, loaderEnd()) == patternFlash(2).mid(0, loaderEnd()));
    QVERIFY(flash.mid(loaderEnd()) == original.mid(loaderEnd()));

    // This run names only the loader, without verify or force. It writes the one range the first
    // run skipped, after which the whole flash equals the original.
    options = restore::Options{false, {u"loader"_s}, false};
    plan = restore::prepare(rig.prompt, m_backup, options);
    QVERIFY(plan);
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Done, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    QVERIFY(rig.receiver.flash() == original);
}

// A receiver that goes quiet part-way: the parts read stay, the manifest
// names the rest missing, and a resumed run asks only for those.
void TestBackup::interruptedBackupResumes()
{
    const QString dir = m_dir.path() + u"/interrupted"_s;
    Knobs gone;
    // With this knob the backup saves five parts, loader through logo-poweron, and stops at
    // logo-tv, the sixth kind in layout order.
    gone.goneAfterRequests = 5;
    {
        Rig rig(patternFlash(1), gone);
        QVERIFY(rig.connect());
        QCOMPARE(backup::run(rig.link, rig.linkState.stbInfo, dir, false), backup::Result::Failed);
        QCOMPARE(rig.prompt.texts().last(),
                 u"Backup stopped at logo-tv: 5 of 26 parts saved. Run it again with --resume to read the rest."_s);
    }
    std::optional<backupset::Manifest> manifest = backupset::readManifest(dir, nullptr);
    QVERIFY(manifest);
    // 26 parts minus the 5 saved leaves 21 missing, and the first of them is logo-tv.
    QCOMPARE(manifest->missing().size(), 21);
    QCOMPARE(manifest->missing().first(), u"logo-tv"_s);
    // Kept so the resumed run can be shown to leave an already saved part untouched.
    const QByteArray loader = readFile(dir + u"/loader.ssu"_s);
    QVERIFY(!QFile::exists(dir + u"/logo-tv.ssu"_s));

    Rig rig(patternFlash(1));
    QVERIFY(rig.connect());
    QStringList asked;
    backup::Events events;
    // Records each part the resumed run reads. Its count and first kind show that only the missing
    // ones were asked for.
    events.partStarted = [&asked](int, int, const backupset::Part &part) { asked.append(part.kind); };
    QCOMPARE(backup::run(rig.link, rig.linkState.stbInfo, dir, true, events), backup::Result::Done);
    QCOMPARE(asked.size(), 21);
    QCOMPARE(asked.first(), u"logo-tv"_s);
    QVERIFY(readFile(dir + u"/loader.ssu"_s) == loader);
    // The two runs together hold what one run holds.
    for (const QString &name : QDir(m_backup).entryList({u"*.ssu"_s}))
        QVERIFY2(readFile(dir + u'/' + name) == readFile(m_backup + u'/' + name), qPrintable(name));
}

void TestBackup::backupRefuses()
{
    Rig rig(patternFlash(1));
    QVERIFY(rig.connect());
    // Over a backup already there.
    const QString again = copyOf(m_backup, m_dir.path() + u"/again"_s);
    // A fresh backup into a folder that already holds one is refused, not overwritten.
    QCOMPARE(backup::run(rig.link, rig.linkState.stbInfo, again, false), backup::Result::Refused);
    QVERIFY(rig.prompt.texts().last().endsWith(u" already holds a backup. Resume it with --resume, or choose an empty folder."_s));
    // Resuming another receiver's backup.
    const QString other = copyOf(m_backup, m_dir.path() + u"/other"_s);
    // Only the model in the manifest's receiver record is changed, so the refusal can come from
    // nothing else.
    editManifest(other, [](QJsonObject &root) {
        QJsonObject id = root.value(u"receiver"_s).toObject();
        id.insert(u"model"_s, u"mirelle"_s);
        root.insert(u"receiver"_s, id);
    });
    QCOMPARE(backup::run(rig.link, rig.linkState.stbInfo, other, true), backup::Result::Refused);
    QVERIFY(rig.prompt.texts().last().contains(u"is of another receiver (its model differ)"_s));
    // Neither refusal writes to the receiver's flash.
    QCOMPARE(rig.receiver.flashWrites(), 0);
}

void TestBackup::restoreRefusesFolder_data()
{
    // spoil names the damage restoreRefusesFolder does to its copy. only limits the parts the
    // restore is asked for, and is empty for every part.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QString>("message"); // after "The backup in DIR cannot be restored: "

    QTest::newRow("no manifest") << u"no manifest"_s << QStringList() << u"its manifest cannot be read"_s;
    QTest::newRow("manifest not JSON") << u"garbage manifest"_s << QStringList() << u"its manifest cannot be read"_s;
    QTest::newRow("a file damaged") << u"flip a byte of ca"_s << QStringList() << u"ca.ssu: the CRC-32 is wrong"_s;
    // The database file is cut to 327680 bytes, 64 short of the size the manifest records.
    QTest::newRow("a file cut short") << u"cut database"_s << QStringList()
                                      << u"database.ssu: 327680 bytes where the manifest says 327744"_s;
    // Only this prefix is matched, since the test compares with startsWith and leaves the rest of
    // the text open.
    QTest::newRow("a file gone") << u"remove wallpaper"_s << QStringList() << u"wallpaper.ssu: "_s;
    QTest::newRow("manifest lies about a CRC") << u"crc of share"_s << QStringList()
                                               << u"share.ssu: CRC-32 "_s;
    QTest::newRow("one kind's file in another's place") << u"ca as bank-50"_s << QStringList()
                                                        << u"bank-50.ssu: it holds file type 12, not 15"_s;
    QTest::newRow("manifest names a path") << u"kind ../x"_s << QStringList()
                                           << u"its manifest cannot be read (the layout has no part \"../x\")"_s;
    QTest::newRow("manifest moves a part") << u"banks of app1"_s << QStringList()
                                           << u"its manifest cannot be read (the entry of app1 does not match the layout)"_s;
    QTest::newRow("incomplete") << u"missing app1"_s << QStringList() << u"it is incomplete (app1 missing)"_s;
    // No damage here: the folder is intact, and the refusal comes only from asking for a part the
    // backup lacks.
    QTest::newRow("unknown kind") << QString() << QStringList{u"kernel"_s} << u"it has no part \"kernel\""_s;
}

// Each damaged or lying folder is refused, by name, before any link.
void TestBackup::restoreRefusesFolder()
{
    QFETCH(QString, spoil);
    QFETCH(QStringList, only);
    QFETCH(QString, message);

    // Each data row gets its own folder, named by its tag, so no row sees another row's damage and
    // the shared backup stays whole.
    const QString dir = copyOf(m_backup, m_dir.path() + u"/spoilt-"_s + QString::fromLatin1(QTest::currentDataTag()));
    if (spoil == u"no manifest"_s) {
        QFile::remove(dir + u"/manifest.json"_s);
    } else if (spoil == u"garbage manifest"_s) {
        // A manifest cut off in the middle of its files array, so it is not valid JSON.
        writeFile(dir + u"/manifest.json"_s, "{\"format\": 1, \"files\": [");
    } else if (spoil == u"flip a byte of ca"_s) {
        QByteArray bytes = readFile(dir + u"/ca.ssu"_s);
        // Flipping one bit of byte 1000 leaves the size alone but changes the CRC-32.
        bytes[1000] = char(bytes.at(1000) ^ 0x10);
        writeFile(dir + u"/ca.ssu"_s, bytes);
    } else if (spoil == u"cut database"_s) {
        writeFile(dir + u"/database.ssu"_s, readFile(dir + u"/database.ssu"_s).left(327680));
    } else if (spoil == u"remove wallpaper"_s) {
        QFile::remove(dir + u"/wallpaper.ssu"_s);
    } else if (spoil == u"crc of share"_s) {
        editManifest(dir, [](QJsonObject &root) {
            // Only the recorded CRC of share changes. The expected message is matched only up to
            // "CRC-32 ".
            editEntry(root, u"share"_s, [](QJsonObject &e) { e.insert(u"crc"_s, u"00000000"_s); });
        });
    } else if (spoil == u"ca as bank-50"_s) {
        const QByteArray ca = readFile(dir + u"/ca.ssu"_s);
        writeFile(dir + u"/bank-50.ssu"_s, ca);
        editManifest(dir, [&ca](QJsonObject &root) {
            editEntry(root, u"bank-50"_s, [&ca](QJsonObject &e) {
                e.insert(u"size"_s, ca.size());
                // The CRC is written as the file's last four bytes in upper-case hex. That is the
                // form this manifest entry takes, so size and CRC both agree with the stranger
                // file.
                e.insert(u"crc"_s, QString::fromLatin1(ca.right(4).toHex().toUpper()));
            });
        });
    } else if (spoil == u"kind ../x"_s) {
        editManifest(dir, [](QJsonObject &root) {
            editEntry(root, u"ca"_s, [](QJsonObject &e) { e.insert(u"kind"_s, u"../x"_s); });
        });
    } else if (spoil == u"banks of app1"_s) {
        editManifest(dir, [](QJsonObject &root) {
            // app1 is moved to bank 0, where the layout does not place it.
            editEntry(root, u"app1"_s, [](QJsonObject &e) { e.insert(u"firstBank"_s, 0); });
        });
    } else if (spoil == u"missing app1"_s) {
        editManifest(dir, [](QJsonObject &root) {
            // The file stays on disk while the manifest marks it absent, so the refusal comes from
            // the manifest alone.
            editEntry(root, u"app1"_s, [](QJsonObject &e) { e.insert(u"present"_s, false); });
        });
    }

    // No Rig and no link exist here: prepare must refuse from the folder alone.
    ScriptedPrompt prompt;
    restore::Options options;
    options.only = only;
    QVERIFY(!restore::prepare(prompt, dir, options));
    // Exactly one message, which holds the refusal.
    QCOMPARE(prompt.texts().size(), 1);
    // The path in the message is in native form, so it is built here the same way.
    const QString expected = u"The backup in "_s + QDir::toNativeSeparators(dir) + u" cannot be restored: "_s + message;
    QVERIFY2(prompt.texts().first().startsWith(expected), qPrintable(prompt.texts().first()));
}

// Another receiver's backup is refused unless forced; the flash is not
// touched by a refusal.
void TestBackup::restoreRefusesReceiver()
{
    const QString other = copyOf(m_backup, m_dir.path() + u"/foreign"_s);
    // Both the layout's dbVersion and the receiver's chip change. That is why the refusal names
    // "chip, flash layout".
    editManifest(other, [](QJsonObject &root) {
        QJsonObject layout = root.value(u"layout"_s).toObject();
        layout.insert(u"dbVersion"_s, 2);
        root.insert(u"layout"_s, layout);
        QJsonObject id = root.value(u"receiver"_s).toObject();
        id.insert(u"chip"_s, u"732"_s);
        root.insert(u"receiver"_s, id);
    });
    Rig rig(patternFlash(2));
    QVERIFY(rig.connect());
    restore::Options options;
    options.only = {u"database"_s};
    const std::optional<restore::Plan> plan = restore::prepare(rig.prompt, other, options);
    QVERIFY(plan);
    // prepare accepts the intact folder. It is run, after comparing the backup with the linked
    // receiver, that refuses.
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Refused, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    QCOMPARE(rig.prompt.texts().last(), u"The backup in "_s + QDir::toNativeSeparators(other)
                                            + u" is of another receiver (its chip, flash layout differ). Nothing was written."_s);
    QCOMPARE(rig.receiver.flashWrites(), 0);

    // The same plan run again with force writes its single part, the database, in one flash write.
    options.force = true;
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Done, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    QCOMPARE(rig.receiver.flashWrites(), 1);
}

// Switched off after two parts: the restore stops there and says how far
// it came, never that it is done.
void TestBackup::receiverVanishesMidRestore()
{
    Knobs gone;
    // The receiver stops answering after two requests, so the third part of the plan, ca, is never
    // written.
    gone.goneAfterRequests = 2;
    Rig rig(patternFlash(2), gone);
    QVERIFY(rig.connect());
    const restore::Options options;
    const std::optional<restore::Plan> plan = restore::prepare(rig.prompt, m_backup, options);
    QVERIFY(plan);
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Failed, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    QCOMPARE(rig.receiver.flashWrites(), 2);
    QCOMPARE(rig.prompt.texts().last(),
             u"Restore stopped at ca: 2 of 21 parts written; the receiver's flash is only partly restored."_s);
    // A partial restore must never also report that it is done.
    QVERIFY(!rig.prompt.texts().join(u'\n').contains(u"Restore done"_s));
}

void TestBackup::verifyFindsBadSector()
{
    Knobs bad;
    // The virtual receiver corrupts bank 44, so reading it back after the write disagrees with the
    // backup file.
    bad.corruptBank = 44;
    Rig rig(patternFlash(2), bad);
    QVERIFY(rig.connect());
    // Verify is on and the plan holds two parts, database first.
    const restore::Options options{true, {u"database"_s, u"ca"_s}, false};
    const std::optional<restore::Plan> plan = restore::prepare(rig.prompt, m_backup, options);
    QVERIFY(plan);
    QVERIFY2(restore::run(rig.link, rig.linkState.stbInfo, *plan, options) == restore::Result::Failed, qPrintable(rig.prompt.texts().join(u"\n"_s)));
    const QStringList texts = rig.prompt.texts();
    // The verify failure is the second-to-last message. The last one counts 0 of 2 parts, so a
    // part whose verify fails does not count as written.
    QVERIFY(texts.at(texts.size() - 2).startsWith(u"Verify failed: bank 44 differs from the file at offset 0x"_s));
    QCOMPARE(texts.last(),
             u"Restore stopped at database: 0 of 2 parts written; the receiver's flash is only partly restored."_s);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
