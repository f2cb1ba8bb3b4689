// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashlayout/flashconfig.h"
#include "state/stbinfo.h"
#include "shell/cli.h"
#include "ssu/ssuheader.h"
#include "testdata.h"
#include "testsupport.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// The service record's newest line about a file: other tests that run the
// real program at the same time write into the same record.
QByteArray lastLineNaming(const QByteArray &record, const QString &file)
{
    // The record is trimmed first so a trailing newline does not leave an empty last line.
    const QList<QByteArray> lines = record.trimmed().split('\n');
    // Lines are searched from the end, newest first, so an older line naming the same file is
    // passed over.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->contains(file.toLocal8Bit()))
            return *line;
    // When no line names the file the result is empty, which makes the caller's endsWith check
    // fail.
    return {};
}

// A file Dorvik accepts: header, whole 64 KB banks, the length field equal to
// the real length and the right CRC.
QByteArray ssuFile(int type, int banks = 1)
{
    // The header starts as zeros, so every field not set below reads as zero and each text field
    // is padded with NUL bytes.
    QByteArray file(ssu::kHeaderSize, '\0');
    // The texts sit at fixed offsets; info prints them back as Vender Name, Chip Name, Product
    // Model and Software Version, as the commands table expects.
    file.replace(0, 8, "quillmar");
    file.replace(16, 3, "731");
    file.replace(24, 8, "pelorine");
    file.replace(40, 5, "0.01a");
    file[ssu::field::kFileType] = static_cast<char>(type);
    file[ssu::field::kStartBank] = 43;
    file[ssu::field::kDbVersion] = 1;
    // banks whole banks of pattern data follow the header, so the data length is always a multiple
    // of the bank size.
    file += testsupport::patternBytes(banks * ssu::kBankSize);
    // Zero bytes reserve room for the CRC, so the length written next already counts it.
    file += QByteArray(ssu::kCrcSize, '\0');
    // The length field, big-endian, is header plus banks * kBankSize plus kCrcSize; one bank gives
    // kHeaderSize + kBankSize + kCrcSize.
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    // The CRC is written last, over the finished header and data; changing any byte afterwards, as
    // badcrc.ssu does, makes the file fail its check.
    ssu::writeCrc(file);
    return file;
}

// A whole flash of 64 banks as one file, its bytes drawn from seed.
QByteArray wholeFlash(quint32 seed)
{
    // 64 banks of AllFlashBank, moved to start at bank 0 on the next line.
    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    // The data is redrawn from seed, so wholeFlash(11) and wholeFlash(12) have different data
    // under the same header; the CRC must then be written again.
    whole.replace(ssu::kHeaderSize, 64 * ssu::kBankSize, testsupport::patternBytes(64 * ssu::kBankSize, seed));
    ssu::writeCrc(whole);
    return whole;
}

// The real program, where there is no display.
void startDorvik(QProcess &dorvik, const QStringList &arguments)
{
    // The display variables are removed so the program runs with no display, and QT_QPA_PLATFORM
    // goes too so no platform plugin is forced on it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    dorvik.setProcessEnvironment(env);
    // DORVIK_EXECUTABLE is a compile-time string with the path of the program under test.
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
}

// The virtual receiver with these knobs, on a pseudo-terminal of its own;
// device() is "" when it did not start. Ended with the test.
class Simulator {
public:
    explicit Simulator(const QStringList &knobs = {})
    {
        // The simulator prints the pseudo-terminal device it serves as its first line of output.
        m_process.start(QStringLiteral(STBSIM_PROGRAM), knobs);
        // Waits for the process to start and for its first output for up to 5 seconds each;
        // otherwise m_device stays empty and the tests stop with the process's error string.
        if (m_process.waitForStarted() && m_process.waitForReadyRead(5000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Simulator()
    {
        // A simulator that already ended, or never started, needs no terminate.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Terminate, then wait up to 5 seconds so the simulator does not outlive the test.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Copies are refused: each object owns one simulator process.
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    QProcess &process() { return m_process; }
    QString device() const { return m_device; }

private:
    QProcess m_process;
    QString m_device;
};

} // namespace

// Each slot runs the real program as a separate process and checks its exit code, standard output
// and standard error; slots that need the simulator begin with STBSIM_OR_SKIP.
class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commands_data();
    void commands();
    void newFiles();
    void connectToVirtualReceiver();
    void sendAndReceiveWithVirtualReceiver();
    void transferRefused_data();
    void transferRefused();
    void verifyAndLog_data();
    void verifyAndLog();
    void restartingReceiverTraced();
    void retriesLogged_data();
    void retriesLogged();
    void backupAndRestore();
    void busyPort();
    void interrupted_data();
    void interrupted();

private:
    // Created once in initTestCase and shared by every slot, so files such as db.ssu and
    // badcrc.ssu stay there for all of them.
    std::unique_ptr<TempAppPaths> m_dir;
};

void TestCli::initTestCase()
{
    m_dir = std::make_unique<TempAppPaths>();
    // db.ssu is a one-bank Database; default.ssu is a two-bank Default Database.
    testsupport::writeFile(m_dir->folder() + u"db.ssu"_s, ssuFile(ssu::Database));
    testsupport::writeFile(m_dir->folder() + u"default.ssu"_s, ssuFile(ssu::DefaultDatabase, 2));
    QByteArray badCrc = ssuFile(ssu::Database);
    // The lowest bit of byte 100 is flipped after the CRC was written, so the stored CRC no longer
    // matches the contents.
    badCrc[100] = static_cast<char>(badCrc[100] ^ 1);
    testsupport::writeFile(m_dir->folder() + u"badcrc.ssu"_s, badCrc);
}

void TestCli::commands_data()
{
    // errStart is a prefix of standard error; an empty errStart accepts any text, since startsWith
    // of an empty array is true.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("errStart");

    const QString dir = m_dir->folder();
    const QByteArray header = "Vender Name: quillmar\nChip Name: 731\nProduct Model: pelorine\n"
                              "Software Version: 0.01a\n"_ba;
    // In this table exit code 0 is success, 1 a refused file, value or port, and 2 a command line
    // that cannot be used.
    QTest::newRow("info: database")
        << QStringList{u"info"_s, dir + u"db.ssu"_s} << 0
        << header + "File Type: 13 Database\nStart Bank: 43\nFile Data Offset: 0x0\nDB Version: 1\n"_ba
        << QByteArray();
    // Only the Database file prints DB Version; the Default Database output stops after File Data
    // Offset.
    QTest::newRow("info: no DB version for other types")
        << QStringList{u"info"_s, dir + u"default.ssu"_s} << 0
        << header + "File Type: 8 Default Database\nStart Bank: 43\nFile Data Offset: 0x0\n"_ba << QByteArray();
    // A missing file gives exit 1 and the system's reason in parentheses.
    QTest::newRow("info: unreadable") << QStringList{u"info"_s, dir + u"none.ssu"_s} << 1 << QByteArray()
                                      << "Open file " + (dir + u"none.ssu"_s).toLocal8Bit()
                                             + " info failed! (No such file or directory)\n";
    QTest::newRow("check: valid") << QStringList{u"check"_s, dir + u"db.ssu"_s} << 0
                                  << (dir + u"db.ssu"_s).toLocal8Bit() + ": valid SSU file, Database\n"
                                  << QByteArray();
    // The reason is CheckSSUFile's own; only that one is given matters here.
    QTest::newRow("check: refused") << QStringList{u"check"_s, dir + u"badcrc.ssu"_s} << 1 << QByteArray()
                                    << QByteArray();
    // --help must print exactly the text dorvikcli::usageText() returns, so the comparison follows
    // any change to that text.
    const QByteArray usage = dorvikcli::usageText().toLocal8Bit();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << usage << QByteArray();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QByteArray("dorvik " DORVIK_VERSION "\n")
                             << QByteArray();
    // The short and long forms of an option count as the same option.
    QTest::newRow("option given twice") << QStringList{u"dump"_s, u"-o"_s, u"a"_s, u"--output"_s, u"b"_s} << 2
                                        << QByteArray() << "dorvik: -o given twice\n"_ba;
    // -h after a command still prints help and exits 0 instead of running the command.
    QTest::newRow("help wins") << QStringList{u"info"_s, u"-h"_s} << 0 << usage << QByteArray();
    QTest::newRow("unknown command") << QStringList{u"list"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                     << "dorvik: unknown command list\nUsage: dorvik"_ba;
    QTest::newRow("--csv without dump") << QStringList{u"info"_s, u"--csv"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                        << "dorvik: --csv goes with dump\n"_ba;
    QTest::newRow("unknown option") << QStringList{u"info"_s, u"-x"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                    << "dorvik: unknown option -x\n"_ba;
    QTest::newRow("no FILE") << QStringList{u"check"_s} << 2 << QByteArray() << "dorvik: no FILE given\n"_ba;
    QTest::newRow("two FILEs") << QStringList{u"info"_s, dir + u"db.ssu"_s, dir + u"default.ssu"_s} << 2
                               << QByteArray() << "dorvik: one FILE at a time\n"_ba;

    QTest::newRow("backup: no folder") << QStringList{u"backup"_s, u"--port"_s, u"/dev/null"_s} << 2 << QByteArray()
                                       << "dorvik: backup needs -o DIR and nothing more\n"_ba;
    QTest::newRow("restore: --resume") << QStringList{u"restore"_s, dir, u"--port"_s, u"/dev/null"_s, u"--resume"_s}
                                       << 2 << QByteArray() << "dorvik: -o and --resume go with backup\n"_ba;
    QTest::newRow("restore: --only without KIND")
        << QStringList{u"restore"_s, dir, u"--only"_s, u"--port"_s, u"/dev/null"_s} << 2 << QByteArray()
        << "dorvik: --only needs one KIND or more\n"_ba;
    // Refused before any port is opened.
    QTest::newRow("restore: no backup there")
        << QStringList{u"restore"_s, dir, u"--port"_s, u"/dev/null"_s} << 1 << QByteArray()
        << "The backup in "_ba + QDir::toNativeSeparators(QDir(dir).absolutePath()).toLocal8Bit()
               + " cannot be restored: its manifest cannot be read ("_ba;

    // A full set of header texts, so the rows that add it are refused only for the bank count;
    // after new, --version takes a value as a header text rather than printing the program
    // version.
    const QStringList texts = {u"--vendor"_s, u"quillmar"_s, u"--chip"_s, u"731"_s, u"--model"_s, u"pelorine"_s,
                                u"--version"_s, u"0.01a"_s};
    QTest::newRow("new: unknown KIND") << QStringList{u"new"_s, u"logo"_s, dir + u"x.ssu"_s} << 2 << QByteArray()
                                       << "dorvik: unknown KIND logo\n"_ba;
    QTest::newRow("new: no FILE") << QStringList{u"new"_s, u"database"_s} << 2 << QByteArray()
                                  << "dorvik: new takes KIND and FILE\n"_ba;
    QTest::newRow("new: picture of a database")
        << QStringList{u"new"_s, u"database"_s, dir + u"x.ssu"_s, u"--picture"_s, u"a.bmp"_s} << 2 << QByteArray()
        << "dorvik: --picture goes with wallpaper and logos\n"_ba;
    // "a-vendor-of-17-ch" is 17 characters, one over the 16 the message allows.
    QTest::newRow("new: header text too long")
        << QStringList{u"new"_s, u"database"_s, dir + u"x.ssu"_s, u"--vendor"_s, u"a-vendor-of-17-ch"_s} << 1
        << QByteArray() << "Vender Name can not be null or longer than 16 characters!\n"_ba;
    // logo-tv with neither layout nor texts has no vendor name, so the vendor message comes first.
    QTest::newRow("new: header text missing") << QStringList{u"new"_s, u"logo-tv"_s, dir + u"x.ssu"_s} << 1
                                              << QByteArray()
                                              << "Vender Name can not be null or longer than 16 characters!\n"_ba;
    // A database needs more than one bank, so --banks 1 is refused with the database's bank
    // message.
    QTest::newRow("new: one bank for a database")
        << QStringList{u"new"_s, u"database"_s, dir + u"x.ssu"_s, u"--banks"_s, u"1"_s} + texts << 1 << QByteArray()
        << "DB Bank number must smaller than 255 or larger than 1!\n"_ba;
    QTest::newRow("new: banks not a number")
        << QStringList{u"new"_s, u"logo-radio"_s, dir + u"x.ssu"_s, u"--banks"_s, u"2x"_s} + texts << 1
        << QByteArray() << "Bank number must be a number!\n"_ba;
    // A layout file that does not exist gives exit 1; any message is accepted.
    QTest::newRow("new: no such layout")
        << QStringList{u"new"_s, u"database"_s, dir + u"x.ssu"_s, u"--layout"_s, dir + u"none.ini"_s} << 1
        << QByteArray() << QByteArray();

    // A path in the temporary folder that is never created, so no row here can reach a real port.
    const QString device = dir + u"no-such-tty"_s;
    QTest::newRow("connect: no port") << QStringList{u"connect"_s} << 2 << QByteArray()
                                      << "dorvik: connect needs --port DEV\n"_ba;
    QTest::newRow("connect: --port without value") << QStringList{u"connect"_s, u"--port"_s} << 2 << QByteArray()
                                                   << "dorvik: --port needs a value\n"_ba;
    QTest::newRow("connect: bad settings")
        << QStringList{u"connect"_s, u"--port"_s, device, u"--settings"_s, u"115200,x,8,1"_s} << 2 << QByteArray()
        << "dorvik: bad --settings 115200,x,8,1"_ba;
    QTest::newRow("connect: FILE given") << QStringList{u"connect"_s, u"--port"_s, device, dir + u"db.ssu"_s} << 2
                                         << QByteArray() << "dorvik: connect takes no FILE\n"_ba;
    QTest::newRow("--port without connect") << QStringList{u"info"_s, dir + u"db.ssu"_s, u"--port"_s, device} << 2
                                            << QByteArray()
                                            << "dorvik: --port and --settings go with connect, send and receive\n"_ba;
    QTest::newRow("send: no port") << QStringList{u"send"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                   << "dorvik: send needs --port DEV\n"_ba;
    QTest::newRow("send: two FILEs") << QStringList{u"send"_s, dir + u"db.ssu"_s, dir + u"db.ssu"_s, u"--port"_s, device}
                                     << 2 << QByteArray() << "dorvik: send takes one FILE\n"_ba;
    QTest::newRow("send: -o") << QStringList{u"send"_s, dir + u"db.ssu"_s, u"--port"_s, device, u"-o"_s, u"x"_s}
                              << 2 << QByteArray() << "dorvik: --bank and -o go with receive\n"_ba;
    // Refused before any port is opened: the device here does not exist.
    QTest::newRow("send: CRC wrong") << QStringList{u"send"_s, dir + u"badcrc.ssu"_s, u"--port"_s, device} << 1
                                     << QByteArray() << "File CRC Err \n"_ba;
    QTest::newRow("send: no such FILE") << QStringList{u"send"_s, dir + u"none.ssu"_s, u"--port"_s, device} << 1
                                        << QByteArray() << "Get Header From File Failed!\n"_ba;
    QTest::newRow("receive: unknown KIND") << QStringList{u"receive"_s, u"logo"_s, u"--port"_s, device, u"-o"_s, u"x"_s}
                                           << 2 << QByteArray() << "dorvik: unknown KIND logo\n"_ba;
    QTest::newRow("receive: no -o") << QStringList{u"receive"_s, u"all"_s, u"--port"_s, device} << 2 << QByteArray()
                                    << "dorvik: receive needs -o FILE\n"_ba;
    QTest::newRow("receive: bank without --bank")
        << QStringList{u"receive"_s, u"bank"_s, u"--port"_s, device, u"-o"_s, u"x"_s} << 2 << QByteArray()
        << "dorvik: receive bank needs --bank N\n"_ba;
    QTest::newRow("receive: --bank for another kind")
        << QStringList{u"receive"_s, u"all"_s, u"--bank"_s, u"3"_s, u"--port"_s, device, u"-o"_s, u"x"_s} << 2
        << QByteArray() << "dorvik: --bank goes with receive bank\n"_ba;
    // "x1" is not a number, so it gets the range message.
    QTest::newRow("receive: bad --bank")
        << QStringList{u"receive"_s, u"bank"_s, u"--bank"_s, u"x1"_s, u"--port"_s, device, u"-o"_s, u"x"_s} << 2
        << QByteArray() << "dorvik: --bank takes a bank number from 0 to 255\n"_ba;
    // A device that is not there is named as such, with the system's words.
    QTest::newRow("connect: no such device")
        << QStringList{u"connect"_s, u"--port"_s, device, u"--settings"_s, u"115200,n,8,1"_s} << 1 << QByteArray()
        << "Serial port "_ba + device.toLocal8Bit() + " does not exist: No such file or directory\n";
}

void TestCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, errStart);

    QProcess dorvik;
    startDorvik(dorvik, arguments);
    // Default waitForFinished timeout of 30 seconds; none of these commands talks to a receiver.
    QVERIFY(dorvik.waitForFinished());
    QCOMPARE(dorvik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dorvik.exitCode(), exitCode);

    const QByteArray stdOut = dorvik.readAllStandardOutput();
    const QByteArray stdErr = dorvik.readAllStandardError();
    // Standard output must match exactly, so refusals must print nothing there.
    QCOMPARE(stdOut, out);
    // Every refusal says why on standard error, and only refusals do.
    QCOMPARE(stdErr.isEmpty(), exitCode == 0);
    QVERIFY2(stdErr.startsWith(errStart), stdErr.constData());
}

// Files made from the command line are the files File > New makes: the
// header from the layout file and the options, the banks, and a picture's
// still in a wallpaper.
void TestCli::newFiles()
{
    const QString dir = m_dir->folder();
    // Returns the exit code, or -1 when the program ran over 60 seconds or crashed; standard error
    // goes to errOut when given, otherwise any of it is shown as a warning.
    const auto run = [](const QStringList &arguments, QByteArray *out = nullptr, QByteArray *errOut = nullptr) {
        QProcess dorvik;
        startDorvik(dorvik, arguments);
        if (!dorvik.waitForFinished(60000) || dorvik.exitStatus() != QProcess::NormalExit) {
            qWarning("%s", dorvik.readAllStandardError().constData());
            return -1;
        }
        const QByteArray err = dorvik.readAllStandardError();
        if (errOut)
            *errOut = err;
        else if (!err.isEmpty())
            qWarning("%s", err.constData());
        if (out)
            *out = dorvik.readAllStandardOutput();
        return dorvik.exitCode();
    };

    // The layout written to layout.ini: header texts, a four-bank database at bank 43 with a
    // backup bank, and wallpaper and share areas of two banks each.
    STBInfo layout;
    layout.vendorName = u"quillmar"_s;
    layout.chipName = u"731"_s;
    layout.productModel = u"pelorine"_s;
    layout.softwareVersion = u"0.01a"_s;
    layout.dbStart = 43;
    layout.dbBanks = 4;
    layout.backupFlag = 1;
    layout.dbVersion = 1;
    layout.wallpaperStart = 38;
    layout.wallpaperBanks = 2;
    layout.shareStart = 40;
    layout.shareBanks = 2;
    QVERIFY(SaveFlashConfig(dir + u"layout.ini"_s, layout));

    QByteArray out;
    QByteArray err;
    const QString db = dir + u"new-db.ssu"_s;
    // --model tarvel overrides the layout's pelorine, as the info output below shows.
    QCOMPARE(run({u"new"_s, u"database"_s, db, u"--layout"_s, dir + u"layout.ini"_s, u"--model"_s, u"tarvel"_s}, &out,
                 &err),
             0);
    // "Created" is a notice, not data: it goes where every notice goes.
    QVERIFY(out.isEmpty());
    QCOMPARE(err, db.toLocal8Bit() + " Created\n");
    QCOMPARE(QFileInfo(db).size(), 64 + 5 * ssu::kBankSize); // four banks and the backup
    QCOMPARE(run({u"info"_s, db}, &out), 0);
    QCOMPARE(out, "Vender Name: quillmar\nChip Name: 731\nProduct Model: tarvel\nSoftware Version: 0.01a\n"
                  "File Type: 13 Database\nStart Bank: 43\nFile Data Offset: 0x0\nDB Version: 1\n"_ba);
    // dump of a fresh database prints nothing.
    QCOMPARE(run({u"dump"_s, db}, &out), 0);
    QVERIFY(out.isEmpty()); // nothing in it yet

    // Without a backup bank and with more banks than the layout's.
    QCOMPARE(run({u"new"_s, u"database"_s, db, u"--layout"_s, dir + u"layout.ini"_s, u"--banks"_s, u"6"_s,
                  u"--no-backup"_s}),
             0);
    // Traced: six banks from --banks and no backup bank give 64 + 6 * kBankSize, against 64 + 5 *
    // kBankSize above.
    QCOMPARE(QFileInfo(db).size(), 64 + 6 * ssu::kBankSize);

    // A wallpaper from a picture holds its still; an empty one does not.
    QImage picture(704, 576, QImage::Format_RGB32);
    // 704 x 576 is the size the wallpaper and logo commands accept, as the refusal message below
    // states.
    picture.fill(QColor(0x20, 0x60, 0xa0));
    QVERIFY(picture.save(dir + u"picture.bmp"_s, "BMP"));
    // The same layout with and without --picture, so the two files can be compared after their
    // first 64 bytes.
    QCOMPARE(run({u"new"_s, u"wallpaper"_s, dir + u"empty.ssu"_s, u"--layout"_s, dir + u"layout.ini"_s}), 0);
    QCOMPARE(run({u"new"_s, u"wallpaper"_s, dir + u"wall.ssu"_s, u"--layout"_s, dir + u"layout.ini"_s,
                  u"--picture"_s, dir + u"picture.bmp"_s}),
             0);
    QCOMPARE(run({u"check"_s, dir + u"wall.ssu"_s}), 0);
    QCOMPARE(run({u"info"_s, dir + u"wall.ssu"_s}, &out), 0);
    // The wallpaper's start bank 38 comes from the layout's wallpaperStart.
    QVERIFY2(out.contains("File Type: 4 Wallpaper\nStart Bank: 38\n"), out.constData());
    const QByteArray empty = testsupport::readFile(dir + u"empty.ssu"_s);
    const QByteArray wall = testsupport::readFile(dir + u"wall.ssu"_s);
    // Same size, because the picture changes the contents and not the bank count; the bytes after
    // the first 64 must differ.
    QCOMPARE(wall.size(), empty.size());
    QVERIFY(wall.mid(64) != empty.mid(64));

    // A picture of the wrong size is refused with the view's message, and
    // nothing is made.
    QVERIFY(picture.copy(0, 0, 700, 576).save(dir + u"small.bmp"_s, "BMP"));
    // The program is run by hand here to read the refusal text on standard error.
    QProcess dorvik;
    startDorvik(dorvik, {u"new"_s, u"logo-tv"_s, dir + u"logo.ssu"_s, u"--layout"_s, dir + u"layout.ini"_s,
                         u"--picture"_s, dir + u"small.bmp"_s});
    QVERIFY(dorvik.waitForFinished());
    QCOMPARE(dorvik.exitCode(), 1);
    QVERIFY(dorvik.readAllStandardError().startsWith(
        "The width*height of picture is not 704*576! Can not open the picture!\n"));
    // A refused picture leaves no output file.
    QVERIFY(!QFileInfo::exists(dir + u"logo.ssu"_s));
}

void TestCli::connectToVirtualReceiver()
{
    STBSIM_OR_SKIP();
    // A receiver that paces its wake-up NAKs 100 ms apart.
    Simulator simulator({u"--banks"_s, u"128"_s, u"--nak-gap-ms"_s, u"100"_s});
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();
    QVERIFY2(QFileInfo::exists(device), qPrintable(device));

    // Total Banks 128 comes from the --banks knob; the other values are what the simulator
    // reports.
    const QByteArray expected = "System Type: DVB-S\nVender Name: quillmar\nChip Name: 731\n"
                                "Product Model: pelorine\nSoftware Version: 0.01a\nNIM Type: QPSK-1\n"
                                "Total Banks: 128\nSDRAM Size: 64\nE2PROM Size: 16\n"
                                "Loader Start: 0\nLoader Banks: 2\nAPP1 Start: 2\nAPP1 Banks: 36\n"
                                "APP2 Start: 0\nAPP2 Banks: 0\nWallpaper Start: 38\nWallpaper Banks: 2\n"
                                "Share Start: 40\nShare Banks: 2\nPower On Logo Offset: 0x0\n"
                                "Default DB Offset: 0x10000\nSystem Parameter Offset: 0x1C000\n"
                                "Remote Key Offset: 0x1D000\nGPIO Offset: 0x1E000\nTV Logo Offset: 0x8000\n"
                                "Radio Logo Offset: 0xC000\nCA Start: 42\nCA Banks: 1\n"
                                "Database Start: 43\nDatabase Banks: 4\nBackup: Yes\nDB Version: 1\n"_ba;
    // The layout file a query might leave: named after the product model, in Config beside the
    // program. Its earlier presence is noted so the check below applies only when this test could
    // have made it.
    const QString layoutFile = QFileInfo(QStringLiteral(DORVIK_EXECUTABLE)).absolutePath()
        + u"/Config/pelorine.ini"_s;
    const bool layoutFileBefore = QFileInfo::exists(layoutFile);

    // Twice: the first run must have ended the link for the second to be
    // let in, once with the settings given and once with the default.
    const QList<QStringList> runs = {
        {u"connect"_s, u"--port"_s, device, u"--settings"_s, u"115200,n,8,1"_s},
        {u"connect"_s, u"--port"_s, device},
    };
    // Each run must end with nothing on standard error, exit 0 and the full report.
    for (const QStringList &arguments : runs) {
        QProcess dorvik;
        startDorvik(dorvik, arguments);
        QVERIFY(dorvik.waitForFinished(60000));
        const QByteArray stdErr = dorvik.readAllStandardError();
        QVERIFY2(stdErr.isEmpty(), stdErr.constData());
        QCOMPARE(dorvik.exitStatus(), QProcess::NormalExit);
        QCOMPARE(dorvik.exitCode(), 0);
        QCOMPARE(dorvik.readAllStandardOutput(), expected);
    }
    // A query leaves no layout file beside the program.
    if (!layoutFileBefore)
        QVERIFY(!QFileInfo::exists(layoutFile));

    // The simulator must end on terminate with exit code 0 after both connects.
    simulator.process().terminate();
    QVERIFY(simulator.process().waitForFinished(5000));
    QCOMPARE(simulator.process().exitCode(), 0);
}


// The flash goes out whole, a new image goes in, and a single bank of it
// comes back out, all through the real programs on a pseudo-terminal.
void TestCli::sendAndReceiveWithVirtualReceiver()
{
    STBSIM_OR_SKIP();
    const QString dir = m_dir->folder();
    const QString image = dir + u"flash.bin"_s;
    // The simulator serves this 64-bank image, drawn from seed 11, as its flash.
    const QByteArray before = testsupport::patternBytes(64 * ssu::kBankSize, 11);
    testsupport::writeFile(image, before);

    Simulator simulator({u"--flash"_s, image});
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    // Each command gets --port appended and 120 seconds; it must have the expected exit code and
    // an empty standard output, and standard error is printed only when it does not.
    const auto run = [&device](QStringList arguments, int exitCode) {
        arguments << u"--port"_s << device;
        QProcess dorvik;
        startDorvik(dorvik, arguments);
        if (!dorvik.waitForFinished(120000))
            return false;
        const QByteArray stdErr = dorvik.readAllStandardError();
        if (dorvik.exitStatus() != QProcess::NormalExit || dorvik.exitCode() != exitCode
            || !dorvik.readAllStandardOutput().isEmpty()) {
            qWarning("%s", stdErr.constData());
            return false;
        }
        return true;
    };
    // Empty when the file cannot be opened, so a missing file fails the comparisons.
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    QVERIFY(run({u"receive"_s, u"all"_s, u"-o"_s, dir + u"all.ssu"_s}, 0));
    const QByteArray all = read(dir + u"all.ssu"_s);
    // The received file is 64 bytes longer than the flash, and the flash data starts at byte 60.
    QCOMPARE(all.size(), 64 + before.size());
    QVERIFY(all.mid(60, before.size()) == before);
    // The type byte marks it as a whole-flash file.
    QCOMPARE(static_cast<int>(all.at(ssu::field::kFileType)), int(ssu::AllFlashBank));

    // A whole-flash file with other contents, as the receiver would give it.
    const QByteArray after = testsupport::patternBytes(64 * ssu::kBankSize, 12);
    // The received file's header is kept and only its data replaced, so it describes the same
    // receiver; the CRC is written again for the new data.
    QByteArray update = all;
    update.replace(60, after.size(), after);
    ssu::writeCrc(update);
    testsupport::writeFile(dir + u"update.ssu"_s, update);
    QVERIFY(run({u"send"_s, dir + u"update.ssu"_s}, 0));
    // After send, the simulator's flash image on disk holds the new data.
    QVERIFY(read(image) == after);

    // Bank 63 is the last of 64 numbered from 0, so it must equal the last kBankSize bytes of
    // after.
    QVERIFY(run({u"receive"_s, u"bank"_s, u"--bank"_s, u"63"_s, u"-o"_s, dir + u"bank.ssu"_s}, 0));
    QVERIFY(read(dir + u"bank.ssu"_s).mid(60, ssu::kBankSize) == after.right(ssu::kBankSize));
    // One past the last bank is refused before anything is asked.
    QVERIFY(run({u"receive"_s, u"bank"_s, u"--bank"_s, u"64"_s, u"-o"_s, dir + u"none.ssu"_s}, 1));
    QVERIFY(!QFileInfo::exists(dir + u"none.ssu"_s));
}

void TestCli::transferRefused_data()
{
    QTest::addColumn<QStringList>("knobs");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    const QString dir = m_dir->folder();
    // send uses whole.ssu, written by the test for each row; receive targets refused.ssu, which
    // must never appear.
    const QStringList send = {u"send"_s, dir + u"whole.ssu"_s};
    const QStringList receive = {u"receive"_s, u"database"_s, u"-o"_s, dir + u"refused.ssu"_s};
    QTest::newRow("0xAC instead of C") << QStringList{u"--refuse-update"_s} << send << "Update fail!!\n"_ba;
    QTest::newRow("flash write fails") << QStringList{u"--fail-update"_s} << send << "Update fail!\n"_ba;
    QTest::newRow("receive cancelled") << QStringList{u"--cancel-requests"_s} << receive
                                       << "Remote user cancel...\n"_ba;
    // No knob: the simulator reports APP2 Banks: 0 (see connectToVirtualReceiver), so app2 cannot
    // be received.
    QTest::newRow("no such kind") << QStringList() << QStringList{u"receive"_s, u"app2"_s, u"-o"_s, dir + u"x.ssu"_s}
                                  << "The STB's flash layout has no 2nd Application!\n"_ba;
}

// A refusal by the receiver ends the command with 1 and its message.
void TestCli::transferRefused()
{
    STBSIM_OR_SKIP();
    QFETCH(QStringList, knobs);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const QString dir = m_dir->folder();
    // A 64-bank whole-flash file from bank 0, written again for every row; its CRC is rewritten
    // after the start bank changed.
    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    ssu::writeCrc(whole);
    testsupport::writeFile(dir + u"whole.ssu"_s, whole);

    Simulator simulator(knobs);
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    QProcess dorvik;
    startDorvik(dorvik, arguments + QStringList{u"--port"_s, device});
    QVERIFY(dorvik.waitForFinished(60000));
    QCOMPARE(dorvik.exitCode(), 1);
    // Refusals print nothing on standard output.
    QCOMPARE(dorvik.readAllStandardOutput(), QByteArray());
    const QByteArray stdErr = dorvik.readAllStandardError();
    QVERIFY2(stdErr.contains(message), stdErr.constData());
    // A refused receive leaves no file at the target.
    QVERIFY(!QFileInfo::exists(dir + u"refused.ssu"_s));
}

void TestCli::verifyAndLog_data()
{
    QTest::addColumn<QStringList>("knobs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("flash holds the file") << QStringList() << 0
                                          << "Verified: the receiver's flash holds the file."_ba;
    // --corrupt-bank 5 has the simulator store bank 5 wrongly; the message names the bank and the
    // offset of the difference.
    QTest::newRow("bank 5 written wrong") << QStringList{u"--corrupt-bank"_s, u"5"_s} << 1
                                          << "Verify failed: bank 5 differs from the file at offset 0x1234."_ba;
}

// send --verify reads back what the receiver wrote and compares it; the
// service record keeps the send with its file, CRC, outcome and message,
// and `dorvik log` prints it.
void TestCli::verifyAndLog()
{
    STBSIM_OR_SKIP();
    QFETCH(QStringList, knobs);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    const QString dir = m_dir->folder();
    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    ssu::writeCrc(whole);
    const QString file = dir + u"verified.ssu"_s;
    testsupport::writeFile(file, whole);

    Simulator simulator(knobs);
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    QProcess dorvik;
    startDorvik(dorvik, {u"send"_s, file, u"--verify"_s, u"--port"_s, device});
    QVERIFY(dorvik.waitForFinished(120000));
    const QByteArray stdErr = dorvik.readAllStandardError();
    // With the corrupt bank the exit code is 1 even though the receiver reported success.
    QCOMPARE(dorvik.exitCode(), exitCode);
    // The receiver's own verdict came first: the difference is the read-back's.
    QVERIFY2(stdErr.contains("Update Success!\n"), stdErr.constData());
    // The verify message is the last line of standard error.
    QVERIFY2(stdErr.endsWith(message + '\n'), stdErr.constData());

    QProcess log;
    // log prints the service record; the newest line naming the file is the one this send wrote.
    startDorvik(log, {u"log"_s});
    QVERIFY(log.waitForFinished(30000));
    QCOMPARE(log.exitCode(), 0);
    const QByteArray line = lastLineNaming(log.readAllStandardOutput(), file);
    // The record shows the file's last kCrcSize bytes, its CRC, as uppercase hex.
    const QByteArray crc = whole.right(ssu::kCrcSize).toHex().toUpper();
    // The line must end with the operation, the outcome (done for exit 0, failed otherwise), the
    // header texts joined by " / ", the device, the file with its CRC, and the message.
    const QByteArray expected = "  send  "_ba + (exitCode == 0 ? "done"_ba : "failed"_ba)
                                + "  quillmar / 731 / pelorine / 0.01a  "_ba + device.toLocal8Bit() + "  "_ba
                                + file.toLocal8Bit() + " (CRC "_ba + crc + ")  "_ba + message;
    QVERIFY2(line.endsWith(expected), line.constData());
}

// A receiver that restarts after the update has the file written, not
// verified, and the command done; the line trace holds every byte, and the
// service record names it.
void TestCli::restartingReceiverTraced()
{
    STBSIM_OR_SKIP();
    const QString dir = m_dir->folder();
    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    ssu::writeCrc(whole);
    const QString file = dir + u"restarted.ssu"_s;
    testsupport::writeFile(file, whole);
    const QString trace = dir + u"line.trace"_s;

    // With this knob the simulator restarts after the update, so the read-back for --verify gets
    // no answer.
    Simulator simulator({u"--restart-after-update-ms"_s, u"1000000000"_s});
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    QProcess dorvik;
    startDorvik(dorvik, {u"send"_s, file, u"--verify"_s, u"--port"_s, device, u"--trace"_s, trace});
    QVERIFY(dorvik.waitForFinished(120000));
    const QByteArray stdErr = dorvik.readAllStandardError();
    // Exit 0: the update itself succeeded and only the verify could not be done.
    QCOMPARE(dorvik.exitCode(), 0);
    QVERIFY2(stdErr.contains("Update Success!\n"), stdErr.constData());
    QVERIFY2(stdErr.contains("\nWritten; not verified: Send request frame Timeout!\n"), stdErr.constData());
    QVERIFY2(stdErr.endsWith("STB have no response, Please reset STB....\n"), stdErr.constData());

    const QByteArray traced = testsupport::readFile(trace);
    // The trace has a numbered outgoing line (>) starting with these bytes and an incoming line
    // (<) with three 15 bytes.
    QVERIFY(QRegularExpression(u"\\n +\\d+ >  4C 69 6E 6B 0D "_s).match(QString::fromLatin1(traced)).hasMatch());
    QVERIFY(QRegularExpression(u"\\n +\\d+ <  15 15 15 "_s).match(QString::fromLatin1(traced)).hasMatch());
    // The trace also records the port being opened.
    QVERIFY(traced.contains(" # open "_ba + device.toLocal8Bit()));

    QProcess log;
    startDorvik(log, {u"log"_s});
    QVERIFY(log.waitForFinished(30000));
    const QByteArray line = lastLineNaming(log.readAllStandardOutput(), file);
    // The service record names the outcome written-not-verified and ends with the trace file's
    // absolute path.
    QVERIFY2(line.contains("  send  written-not-verified  "), line.constData());
    QVERIFY2(line.endsWith("  trace "_ba + QFileInfo(trace).absoluteFilePath().toLocal8Bit()), line.constData());
}

// The real program and the virtual receiver on a pseudo-terminal: a
// backup, the flash overwritten, the backup written back (the loader by
// name), and the whole flash read out as it was backed up.
void TestCli::backupAndRestore()
{
    STBSIM_OR_SKIP();
    const QString dir = m_dir->folder();
    // before and after are whole flashes from seeds 11 and 12, so the restore must bring back seed
    // 11's data over seed 12's.
    const QByteArray before = wholeFlash(11);
    testsupport::writeFile(dir + u"before.ssu"_s, before);
    testsupport::writeFile(dir + u"after.ssu"_s, wholeFlash(12));
    Simulator simulator;
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();
    const QString backupDir = dir + u"receiver-backup"_s;

    // Appends --port and returns the exit code and standard error, or -1 and "did not end" after
    // 300 seconds.
    const auto dorvikRun = [&device](QStringList arguments) {
        arguments << u"--port"_s << device;
        QProcess dorvik;
        startDorvik(dorvik, arguments);
        if (!dorvik.waitForFinished(300000))
            return std::pair{-1, QByteArray("did not end")};
        return std::pair{dorvik.exitCode(), dorvik.readAllStandardError()};
    };
    // The steps run in order and each relies on the one before: flash written, backed up,
    // overwritten, restored with verify, the loader restored alone, then all of it read out. Each
    // needs exit 0 and its message in standard error; the empty message of the last step accepts
    // any text.
    const QList<std::pair<QStringList, QByteArray>> steps = {
        {{u"send"_s, dir + u"before.ssu"_s}, "Update Success!\n"},
        {{u"backup"_s, u"-o"_s, backupDir}, "Backup done: 26 parts of the receiver's flash in "},
        {{u"send"_s, dir + u"after.ssu"_s}, "Update Success!\n"},
        {{u"restore"_s, backupDir, u"--verify"_s}, "Restore done: 21 parts written and verified.\n"},
        {{u"restore"_s, backupDir, u"--only"_s, u"loader"_s}, "Restore done: 1 part written.\n"},
        {{u"receive"_s, u"all"_s, u"-o"_s, dir + u"restored.ssu"_s}, ""},
    };
    for (const auto &[arguments, message] : steps) {
        const auto [code, stdErr] = dorvikRun(arguments);
        QVERIFY2(code == 0 && stdErr.contains(message), (arguments.join(u' ') + u": "_s
                                                         + QString::fromLocal8Bit(stdErr)).toLocal8Bit().constData());
    }
    // The backup folder holds a manifest.json file.
    QVERIFY(QFileInfo::exists(backupDir + u"/manifest.json"_s));
    const QByteArray restored = testsupport::readFile(dir + u"restored.ssu"_s);
    // The data of the read-out flash equals that of before.ssu, so the restore undid the after.ssu
    // send.
    QVERIFY(restored.mid(ssu::kHeaderSize, 64 * ssu::kBankSize) == before.mid(ssu::kHeaderSize, 64 * ssu::kBankSize));

    QProcess log;
    startDorvik(log, {u"log"_s});
    QVERIFY(log.waitForFinished(30000));
    const QByteArray lines = log.readAllStandardOutput();
    // Both backup and restore are logged as done with the receiver's header texts.
    QVERIFY2(lines.contains("  backup  done  quillmar / 731 / pelorine / 0.01a  "), lines.constData());
    QVERIFY2(lines.contains("  restore  done  quillmar / 731 / pelorine / 0.01a  "), lines.constData());
}

void TestCli::retriesLogged_data()
{
    QTest::addColumn<QStringList>("knobs");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("lines");

    const QString dir = m_dir->folder();
    // --data-naks 2 has the simulator refuse block 1 twice, so send shows Retry 1 and Retry 2.
    QTest::newRow("send, blocks refused") << QStringList{u"--data-naks"_s, u"2"_s}
                                          << QStringList{u"send"_s, dir + u"flash.ssu"_s}
                                          << QByteArrayList{"\rRetry 1: Block 1 refused, sent again.\n",
                                                            "\rRetry 2: Block 1 refused, sent again.\n"};
    // --bad-blocks 2 damages two blocks, so receive reports two checksum retries.
    QTest::newRow("receive, damaged blocks")
        << QStringList{u"--bad-blocks"_s, u"2"_s}
        << QStringList{u"receive"_s, u"bank"_s, u"--bank"_s, u"0"_s, u"-o"_s, dir + u"retried.ssu"_s}
        << QByteArrayList{"\rRetry 1: Checksum not match!! [", "\rRetry 2: Checksum not match!! ["};
}

// Each retry is a line of its own with the running count and the reason,
// and the transfer still ends well.
void TestCli::retriesLogged()
{
    STBSIM_OR_SKIP();
    QFETCH(QStringList, knobs);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, lines);

    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    ssu::writeCrc(whole);
    // flash.ssu is the file the send row sends; the receive row writes retried.ssu instead.
    testsupport::writeFile(m_dir->folder() + u"flash.ssu"_s, whole);

    Simulator simulator(knobs);
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    QProcess dorvik;
    startDorvik(dorvik, arguments + QStringList{u"--port"_s, device});
    QVERIFY(dorvik.waitForFinished(60000));
    const QByteArray stdErr = dorvik.readAllStandardError();
    QVERIFY2(dorvik.exitCode() == 0, stdErr.constData());
    // Each retry line starts with a carriage return, so it begins at the start of the progress
    // line it follows.
    for (const QByteArray &line : lines)
        QVERIFY2(stdErr.contains(line), stdErr.constData());
    // No third retry: only as many retries as the knob caused.
    QVERIFY2(!stdErr.contains("Retry 3:"), stdErr.constData());
}

// A port another program holds keeps the message that says so; one that
// is not there at all says that instead (see the table above).
void TestCli::busyPort()
{
    Simulator simulator;
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    // The test holds the port open itself, so the program finds it taken.
    QSerialPort holder(device);
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    QProcess dorvik;
    startDorvik(dorvik, {u"connect"_s, u"--port"_s, device});
    QVERIFY(dorvik.waitForFinished(30000));
    QCOMPARE(dorvik.exitCode(), 1);
    const QByteArray stdErr = dorvik.readAllStandardError();
    QVERIFY2(stdErr.startsWith("Serial port "_ba + device.toLocal8Bit() + " has used by other application"),
             stdErr.constData());
    // Closed before the second part, so only the lack of rights can refuse the other user.
    holder.close();

    // A user without rights to the device is told so, in the system's words.
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX users");
#else
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    // Skipped unless run as root with setpriv present and a device others cannot write; otherwise
    // the other user would get in and nothing would be shown.
    if (::geteuid() != 0 || setpriv.isEmpty() || (QFileInfo(device).permissions() & QFileDevice::WriteOther))
        QSKIP("needs root, setpriv and a device others may not use");
    // A data folder of its own, where its service record can be written.
    const QTemporaryDir strangersData;
    QVERIFY(strangersData.isValid());
    // Read, write and search for others, so uid 65534 can write its service record there.
    QVERIFY(QFile::setPermissions(strangersData.path(), QFileDevice::ReadOther | QFileDevice::WriteOther
                                                            | QFileDevice::ExeOther | QFileDevice::ReadOwner
                                                            | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess stranger;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, strangersData.path());
    stranger.setProcessEnvironment(env);
    // setpriv runs the program as uid and gid 65534 with no supplementary groups.
    stranger.start(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                             QStringLiteral(DORVIK_EXECUTABLE), u"connect"_s, u"--port"_s, device});
    QVERIFY(stranger.waitForFinished(30000));
    const QByteArray refused = stranger.readAllStandardError();
    QCOMPARE(stranger.exitCode(), 1);
    // The whole standard error is compared: the rights message with the system's text for EACCES,
    // and nothing else.
    QCOMPARE(refused, "Serial port "_ba + device.toLocal8Bit() + " cannot be opened for lack of rights: "
                          + qt_error_string(EACCES).toLocal8Bit() + "\n");
#endif
}

void TestCli::interrupted_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C while receiving") << u"receive"_s << SIGINT;
    QTest::newRow("SIGTERM while sending") << u"send"_s << SIGTERM;
}

// A signal in the middle of a transfer: the receiver is told and the link
// ended, the file at the target stays as it was with nothing beside it, the
// port and its lock are let go, and the receiver takes the next connect at
// once.
void TestCli::interrupted()
{
#ifndef Q_OS_UNIX
    QSKIP("Needs POSIX signals and the virtual receiver");
#else
    STBSIM_OR_SKIP();
    QFETCH(QString, command);
    QFETCH(int, signal);

    // A folder of its own, so the listing below sees only this test's files.
    const QString dir = m_dir->folder() + u"interrupted/"_s;
    QVERIFY(QDir().mkpath(dir));
    const QString image = dir + u"flash.bin"_s;
    const QByteArray flash = testsupport::patternBytes(64 * ssu::kBankSize, 21);
    testsupport::writeFile(image, flash);
    QByteArray whole = ssuFile(ssu::AllFlashBank, 64);
    whole[ssu::field::kStartBank] = 0;
    ssu::writeCrc(whole);
    testsupport::writeFile(dir + u"whole.ssu"_s, whole);
    // kept.ssu is the receive target; its old contents must survive the interrupted receive.
    const QByteArray older = "kept as it was"_ba;
    testsupport::writeFile(dir + u"kept.ssu"_s, older);

    Simulator simulator({u"--flash"_s, image});
    QVERIFY2(!simulator.device().isEmpty(), qPrintable(simulator.process().errorString()));
    const QString device = simulator.device();

    // send pushes whole.ssu to the receiver; receive reads the whole flash into kept.ssu.
    const QStringList arguments = command == u"send"_s
                                      ? QStringList{u"send"_s, dir + u"whole.ssu"_s}
                                      : QStringList{u"receive"_s, u"all"_s, u"-o"_s, dir + u"kept.ssu"_s};
    QProcess dorvik;
    startDorvik(dorvik, arguments + QStringList{u"--port"_s, device});
    QVERIFY(dorvik.waitForStarted());
    // Standard error becomes the read channel, so waitForReadyRead waits for the progress output.
    dorvik.setReadChannel(QProcess::StandardError);
    // The progress line shows the transfer is under way.
    QByteArray stdErr;
    // '#' shows send progress; "Received 64 KB" shows at least one bank received.
    const QByteArray underWay = command == u"send"_s ? "#"_ba : "Received 64 KB"_ba;
    // Reads up to 10 seconds at a time until the marker appears or the program ends.
    while (!stdErr.contains(underWay) && dorvik.state() == QProcess::Running)
        if (dorvik.waitForReadyRead(10000))
            stdErr += dorvik.readAllStandardError();
    QVERIFY2(stdErr.contains(underWay), stdErr.constData());
    // The signal goes straight to the program's process id; kill must return 0.
    QCOMPARE(::kill(static_cast<pid_t>(dorvik.processId()), signal), 0);
    QVERIFY(dorvik.waitForFinished(30000));
    stdErr += dorvik.readAllStandardError();

    // A normal exit with code 130 means the program caught the signal and ended by itself instead
    // of being killed by it.
    QCOMPARE(dorvik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dorvik.exitCode(), 130);
    // Cancelled is the last line of standard error.
    QVERIFY2(stdErr.endsWith("\nCancelled\n"), stdErr.constData());
    // The goodbye was heard.
    QVERIFY2(!stdErr.contains("no response"), stdErr.constData());
    QVERIFY(testsupport::readFile(dir + u"kept.ssu"_s) == older);
    // Hidden files are listed too, so no leftover file of any kind may sit beside the three the
    // test wrote.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"flash.bin"_s, u"kept.ssu"_s, u"whole.ssu"_s}));
    // The flash was not written with half a file.
    QVERIFY(testsupport::readFile(image) == flash);

    // The port is free and the receiver ready: the next connect gets in.
    QString lockName = device;
    // The lock file name drops the first five characters ("/dev/") and turns the remaining slashes
    // into underscores: /dev/pts/3 gives pts_3 and so LCK..pts_3.
    lockName.remove(0, QStringLiteral("/dev/").size()).replace(u'/', u'_');
    // None of these three lock folders may still hold a lock for the device.
    for (const QString &folder : {u"/var/lock"_s, u"/run/lock"_s, QDir::tempPath()})
        QVERIFY2(!QFileInfo::exists(folder + u"/LCK.."_s + lockName), qPrintable(folder));
    QSerialPort port(device);
    // Opening and closing the port shows it was let go.
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.close();
    QProcess next;
    // A connect right afterwards must succeed, so the receiver is ready again.
    startDorvik(next, {u"connect"_s, u"--port"_s, device});
    QVERIFY(next.waitForFinished(30000));
    QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
#endif
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
