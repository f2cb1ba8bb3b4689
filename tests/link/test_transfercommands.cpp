// SPDX-License-Identifier: GPL-3.0-or-later
#include "borrowedline.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "link/linksession.h"
#include "link/transferlog.h"
#include "link/ui/transfercommands.h"
#include "link/verify.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "transferpeers.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QTabBar>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

// Registers RequestResult as a metatype so that QTest::addColumn and QFETCH can carry it in the
// data table of sendHandsTheFileToTheTransferWindow.
Q_DECLARE_METATYPE(linkrequest::RequestResult)

class TestTransferCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs each slot that has a _data partner once for every row the partner adds, matching
    // the two by the _data suffix.
    void earlyExits_data();
    void earlyExits();
    void portMissingOrDenied();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
    void sendHandsTheFileToTheTransferWindow_data();
    void sendHandsTheFileToTheTransferWindow();
    void receiveAsksForTheChosenKind_data();
    void receiveAsksForTheChosenKind();
};

namespace {

// What the commands did to the line.
struct LineLog {
    // Counts every call to open, including calls that fail and calls on a port that is already
    // open.
    int opens = 0;
    // Goes up only when a closed port opens and down only when an open port closes, so a test that
    // ends with openNow at 0 shows that every port opened was also closed.
    int openNow = 0;
    // When false, every open fails and openFailure reports `failure`, which is how busy, missing
    // and denied ports are played.
    bool openable = true;
    PortOpenFailure failure = PortOpenFailure::Busy;
};

// A line that answers nothing: the commands here end before they talk.
class LoggedPort final : public SerialPort {
public:
    // Keeps a reference to the log, so the LineLog must outlive every port the factory makes; each
    // test's factory lambda captures its local log by reference for this reason.
    explicit LoggedPort(LineLog &log) : m_log(log) {}
    // A port destroyed while still open still lowers openNow, so the count stays balanced.
    ~LoggedPort() override { close(); }
    bool open(const QString &, const SerialSettings &) override
    {
        ++m_log.opens;
        // A failed open returns false because m_open is still false then; a second open on a port
        // that is already open returns true and does not count openNow again.
        if (!m_log.openable || m_open)
            return m_open;
        ++m_log.openNow;
        return m_open = true;
    }
    void close() override
    {
        if (m_open)
            --m_log.openNow;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    // Writes report every byte as taken and reads return nothing, so a command that got as far as
    // talking would only meet silence.
    qint64 write(QByteArrayView bytes) override { return bytes.size(); }
    qint64 bytesAvailable() override { return 0; }
    QByteArray read(qint64) override { return {}; }
    void clear() override {}
    bool waitForInput(int) override { return false; }
    // The failure kind comes from the log so that each test chooses what the command must report;
    // portMissingOrDenied expects the reason text to appear after the colon.
    PortOpenFailure openFailure() const override { return m_log.failure; }
    QString openFailureReason() const override { return u"the system's reason"_s; }

private:
    LineLog &m_log;
    bool m_open = false;
};

// Time never moves and sleep returns at once, so no wait in the code under test delays the run.
class NoClock final : public Clock {
public:
    qint64 nowMs() override { return 0; }
    void sleep(int) override {}
};

// Toolbar, tab strip, File and Command menus ("1" enabled, "0" disabled),
// then whether the window may close.
QString locks(frmMDIMain &w)
{
    // Each flag becomes one character in a fixed order, so "11111" means toolbar, tab strip, File
    // and Command menus enabled and the window idle, and "00000" means everything is locked.
    const auto on = [](bool enabled) { return enabled ? u"1"_s : u"0"_s; };
    return on(w.findChild<QToolBar *>(u"Toolbar1"_s)->isEnabled())
        + on(w.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuFile"_s)->menuAction()->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuOpt"_s)->menuAction()->isEnabled()) + on(w.documentState().bIdle);
}

// A file every receiver takes: a loader with no identity fixed.
QByteArray loaderFile(qsizetype size)
{
    // The body is a seeded pattern. The header is then overwritten with 0xFF so that every field
    // not set below keeps the all-ones value.
    QByteArray file = testsupport::patternBytes(size, 5);
    auto *h = reinterpret_cast<std::uint8_t *>(file.data());
    std::fill(h, h + ssu::kHeaderSize, 0xFF);
    h[ssu::field::kFileType] = ssu::Loader;
    // The length field holds the whole file size, header included, written big-endian.
    ssu::writeBigEndian32(h + ssu::field::kFileLength, static_cast<quint32>(size));
    ssu::writeBigEndian32(h + ssu::field::kFileDataOffset, 0);
    // Must come after every header write so that the stored checksum matches the finished bytes;
    // sendHandsTheFileToTheTransferWindow flips a bit afterwards to break that match on purpose.
    ssu::writeCrc(file);
    return file;
}

// Counts the opens of a line the test keeps.
class CountedPort final : public SerialPort {
public:
    // Forwards every call to a port the test owns, a transfer peer, and counts the opens, so the
    // peer keeps its state across the separate opens made by the command and by the transfer
    // window.
    CountedPort(SerialPort &port, int &opens) : m_port(port), m_opens(opens) {}
    bool open(const QString &name, const SerialSettings &settings) override
    {
        ++m_opens;
        return m_port.open(name, settings);
    }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    qint64 write(QByteArrayView bytes) override { return m_port.write(bytes); }
    qint64 bytesAvailable() override { return m_port.bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return m_port.read(maxSize); }
    void clear() override { m_port.clear(); }
    bool waitForInput(int ms) override { return m_port.waitForInput(ms); }

private:
    SerialPort &m_port;
    int &m_opens;
};

// Each call of the returned factory builds a fresh Line around the same port and clock. The
// command and the transfer window therefore get their own wrappers but share one peer; port, clock
// and opens are captured by reference and must outlive the factory.
frmXModem::LineFactory countedLine(SerialPort &port, Clock &clock, int &opens)
{
    return [&port, &clock, &opens] {
        return frmXModem::Line{std::make_unique<CountedPort>(port, opens),
                               std::make_unique<transfertest::BorrowedClock>(clock)};
    };
}

// The link as a connect to the default receiver leaves it, or as it is
// before one.
void setLink(frmMDIMain &window, bool linked)
{
    // The receiver info is filled in whether or not the link is up, so the flag alone decides
    // whether a command may start; refusal messages compare the file against these fields.
    LinkState &link = window.linkSession().state();
    link.stbInfo = defaultReceiver();
    link.bLinked = linked;
}

} // namespace

// Every way a command ends before the transfer: its messages, the port
// closed (or never opened) and the window unlocked again.
void TestTransferCommands::earlyExits_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<QString>("chosen"); // "" cancels the file dialog; "bad" a file the rule refuses
    QTest::addColumn<bool>("cancelDialog");
    QTest::addColumn<QStringList>("messages");
    // opens is the expected number of LoggedPort open calls; locksDuring is the locks() string
    // seen while the receive-type dialog is up, empty when the dialog never appears.
    QTest::addColumn<int>("opens");
    QTest::addColumn<QString>("locksDuring");

    // The message expected when open fails with the log's default failure kind, Busy.
    const QString busy = u"Serial port 1has used by other application!"_s;
    // Without a link the command stops before it opens any port, so opens is 0.
    QTest::newRow("send, not linked") << true << false << true << QString() << false
                                      << QStringList{u"Please Connect to STB first!"_s} << 0 << QString();
    QTest::newRow("receive, not linked") << false << false << true << QString() << false
                                         << QStringList{u"Please Connect to STB first!"_s} << 0 << QString();
    // One failed open, then the busy message.
    QTest::newRow("send, port busy") << true << true << false << QString() << false << QStringList{busy} << 1
                                     << QString();
    QTest::newRow("receive, port busy") << false << true << false << QString() << false << QStringList{busy} << 1
                                        << QString();
    // The port is opened once, the chooser returns an empty string and the command ends without
    // any message.
    QTest::newRow("send, no file chosen")
        << true << true << true << QString() << false << QStringList() << 1 << QString();
    // The refusal wording depends on the file, so "*" stands in for it and earlyExits swaps the
    // first shown text for "*" before comparing.
    QTest::newRow("send, file refused") << true << true << true << u"bad"_s << false << QStringList{u"*"_s} << 1
                                        << QString();
    // Only the receive rows show the type dialog, and it must find the window fully locked.
    QTest::newRow("receive, type cancelled")
        << false << true << true << QString() << true << QStringList() << 1 << u"00000"_s;
    QTest::newRow("receive, no file chosen")
        << false << true << true << QString() << false << QStringList() << 1 << u"00000"_s;
}

void TestTransferCommands::earlyExits()
{
    QFETCH(bool, send);
    QFETCH(bool, linked);
    QFETCH(bool, openable);
    QFETCH(QString, chosen);
    QFETCH(bool, cancelDialog);
    QFETCH(QStringList, messages);
    QFETCH(int, opens);
    QFETCH(QString, locksDuring);

    TempAppPaths app;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    // "bad" becomes a real path to 100 zero bytes, written before the chooser is scripted to
    // return it.
    if (chosen == u"bad"_s) {
        chosen = app.folder() + u"bad.ssu"_s;
        testsupport::writeFile(chosen, QByteArray(100, '\0'));
    }
    // The next file dialog returns this string; an empty string acts as a cancelled dialog.
    chooser.chooseNext(chosen);
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    setLink(window, linked);
    TransferCommands commands(window, prompt);
    LineLog log;
    log.openable = openable;
    commands.setLineFactory([&log] {
        return frmXModem::Line{std::make_unique<LoggedPort>(log), std::make_unique<NoClock>()};
    });

    // The receive type dialog: note the locks, then OK or Cancel.
    QString seen;
    // The type dialog is modal and runs its own event loop inside trigger(), so a timer is the
    // only way to act while it is up. It polls every 20 ms and ignores any modal window that is
    // not named frmReceive.
    QTimer dialogDriver;
    dialogDriver.setInterval(20);
    connect(&dialogDriver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != u"frmReceive"_s)
            return;
        // Taken while the dialog is modal, this shows whether the window is locked during the
        // command.
        seen = locks(window);
        testsupport::child<QPushButton>(modal, cancelDialog ? u"txtCancel"_s : u"cmdOK"_s)->click();
    });
    dialogDriver.start();

    // trigger() runs the whole command before it returns, modal dialog included, so every check
    // below sees the final state.
    window.menuItem(send ? u"mnuOpt_Send"_s : u"mnuOpt_Receive"_s)->trigger();

    QStringList texts = prompt.texts();
    // Only the first text is swapped, and only when the row expects the placeholder and something
    // was shown.
    if (!messages.isEmpty() && messages.front() == u"*"_s && !texts.isEmpty())
        texts.front() = u"*"_s; // the download rule's own reason
    QCOMPARE(texts, messages);
    QCOMPARE(log.opens, opens);
    QCOMPARE(log.openNow, 0);
    QCOMPARE(seen, locksDuring);
    QCOMPARE(locks(window), u"11111"_s);
    // An early exit must not change the link state that setLink set up.
    QCOMPARE(window.linkSession().linked(), linked);
}

// A port that is not there, or that the user may not open, is not called
// busy: the message says what the system said.
void TestTransferCommands::portMissingOrDenied()
{
    // One case per failure kind other than Busy; each expected text ends with LoggedPort's
    // openFailureReason.
    const QList<std::pair<PortOpenFailure, QString>> cases = {
        {PortOpenFailure::Missing, u"Serial port 1 does not exist: the system's reason"_s},
        {PortOpenFailure::Denied, u"Serial port 1 cannot be opened for lack of rights: the system's reason"_s},
        {PortOpenFailure::Other, u"Serial port 1 cannot be opened: the system's reason"_s},
    };
    for (const auto &[failure, message] : cases) {
        // Each failure is checked for both commands, with a fresh window, prompt and log on every
        // pass so nothing carries over.
        for (const char *item : {"mnuOpt_Send", "mnuOpt_Receive"}) {
            ScriptedPrompt prompt;
            ScriptedFileChooser chooser;
            frmMDIMain window(prompt, chooser);
            setLink(window, true);
            TransferCommands commands(window, prompt);
            LineLog log;
            log.openable = false;
            log.failure = failure;
            commands.setLineFactory([&log] {
                return frmXModem::Line{std::make_unique<LoggedPort>(log), std::make_unique<NoClock>()};
            });
            window.menuItem(QString::fromLatin1(item))->trigger();
            QCOMPARE(prompt.texts(), QStringList{message});
            QCOMPARE(locks(window), u"11111"_s);
        }
    }
}

namespace {

// A database file of one bank with the given text fields ("" leaves a field
// open to any receiver) and start bank.
QByteArray databaseFile(const QByteArray &vendor, const QByteArray &chip, const QByteArray &model, int startBank)
{
    // One header, one bank and the trailing checksum.
    const qsizetype size = ssu::kHeaderSize + ssu::kBankSize + ssu::kCrcSize;
    QByteArray file = testsupport::patternBytes(size, 9);
    auto *h = reinterpret_cast<std::uint8_t *>(file.data());
    // The header starts as all 0xFF, so a field left unwritten stays all-ones, which the function
    // comment describes as open to any receiver.
    std::fill(h, h + ssu::kHeaderSize, 0xFF);
    // A non-empty value is written after the whole field is zeroed, so it ends up padded with
    // zeros; an empty value leaves the field at 0xFF.
    const auto text = [h](int offset, int length, const QByteArray &value) {
        if (value.isEmpty())
            return;
        std::fill(h + offset, h + offset + length, 0);
        std::copy(value.begin(), value.end(), h + offset);
    };
    text(ssu::field::kVendorName, ssu::field::kVendorNameSize, vendor);
    text(ssu::field::kChipName, ssu::field::kChipNameSize, chip);
    text(ssu::field::kProductModel, ssu::field::kProductModelSize, model);
    h[ssu::field::kFileType] = ssu::Database;
    ssu::writeBigEndian32(h + ssu::field::kFileLength, static_cast<quint32>(size));
    // The start bank is stored as a single byte.
    h[ssu::field::kStartBank] = static_cast<std::uint8_t>(startBank);
    ssu::writeBigEndian32(h + ssu::field::kFileDataOffset, 0);
    ssu::writeCrc(file);
    return file;
}

} // namespace

void TestTransferCommands::refusalSaysWhy_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("says");
    // This advice is the last part of every refusal.
    const QString remake = u"Make the file for this receiver with File > New while linked to it, or open the file and "
                           u"Save As with the receiver's header."_s;
    // Each row mismatches exactly one thing and leaves the other fields open. Start bank 43 is
    // what the "start bank" row's message gives as the receiver's bank for this kind of data.
    QTest::newRow("vendor") << databaseFile("acme", "", "", 43)
                            << QStringList{u"The vender is not match with the STB!"_s,
                                           u"The file is for vendor \"acme\"; the receiver's is \"quillmar\"."_s, remake};
    QTest::newRow("chip") << databaseFile("quillmar", "999", "", 43)
                          << QStringList{u"the chip is not match with the STB!"_s,
                                         u"The file is for chip \"999\"; the receiver's is \"731\"."_s, remake};
    QTest::newRow("model") << databaseFile("", "", "otherbox", 43)
                           << QStringList{u"The product module is not match with the STB!"_s,
                                          u"The file is for product model \"otherbox\"; the receiver's is \"pelorine\"."_s,
                                          remake};
    // Every text field is open, so only start bank 40 against 43 can cause the refusal.
    QTest::newRow("start bank") << databaseFile("", "", "", 40)
                                << QStringList{u"The start bank is not match with the STB!"_s,
                                               u"The file starts at bank 40; the receiver keeps this kind of data from bank 43."_s,
                                               remake};
}

// A file the download rule refuses: one box with the rule's own message,
// what it compared, the way to a file that fits and "File Check rule fail";
// the receiver is never asked, and the refusal is in the service record.
void TestTransferCommands::refusalSaysWhy()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, says);
    TempAppPaths app;
    const QString path = app.folder() + u"other.ssu"_s;
    testsupport::writeFile(path, file);
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    chooser.chooseNext(path);
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    setLink(window, true);
    TransferCommands commands(window, prompt);
    LineLog log;
    commands.setLineFactory([&log] {
        return frmXModem::Line{std::make_unique<LoggedPort>(log), std::make_unique<NoClock>()};
    });
    bool asked = false;
    // The first argument is the send request and the second the receive request. The send request
    // only records that it was called, and `{}` leaves the receive request empty.
    commands.setRequests(
        [&asked](SerialPort &, Clock &, Prompt &, const QByteArray &, const std::atomic_bool &) {
            asked = true;
            return linkrequest::RequestResult::Accepted;
        },
        {});

    window.menuItem(u"mnuOpt_Send"_s)->trigger();

    // All the parts must arrive in a single box, not in several.
    QCOMPARE(prompt.messages().size(), 1);
    const prompt::Message &box = prompt.messages().first();
    QCOMPARE(box.icon, prompt::Icon::Warning);
    // The parts are joined with blank lines, except that the advice is attached to the line before
    // it with a single newline, giving "rule\n\ncompared\nadvice\n\nFile Check rule fail".
    QCOMPARE(box.text, (says + QStringList{u"File Check rule fail"_s}).join(u"\n\n"_s).replace(
                           u"\n\n"_s + says.last(), u"\n"_s + says.last()));
    QVERIFY(!asked);
    QCOMPARE(log.openNow, 0);
    // The record is read back from the log file in the app folder, and the logged message is the
    // box text with its whitespace collapsed by simplified().
    const transferlog::Contents record = transferlog::read(transferlog::logFileIn(window.folders().strAppPath));
    QCOMPARE(record.entries.size(), 1);
    QCOMPARE(record.entries.first().action, u"send"_s);
    QCOMPARE(record.entries.first().outcome, u"refused"_s);
    QCOMPARE(record.entries.first().file, QFileInfo(path).absoluteFilePath());
    QCOMPARE(record.entries.first().message, box.text.simplified());
}

void TestTransferCommands::sendHandsTheFileToTheTransferWindow_data()
{
    QTest::addColumn<linkrequest::RequestResult>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("opens");
    QTest::addColumn<bool>("damaged");
    // When the request is accepted there are two opens: one for the request and one for the
    // transfer window.
    QTest::newRow("accepted") << linkrequest::RequestResult::Accepted << QStringList{u"Update Success!"_s} << 2
                              << false;
    // A refused request ends after the first open, without any message.
    QTest::newRow("refused") << linkrequest::RequestResult::Refused << QStringList() << 1 << false;
    // A file the transfer would refuse is refused before the receiver is asked.
    QTest::newRow("CRC wrong") << linkrequest::RequestResult::Accepted << QStringList{u"File CRC Err "_s} << 1 << true;
}

// Past the request, the command's port is closed and the transfer window
// opens the port again and sends the file.
void TestTransferCommands::sendHandsTheFileToTheTransferWindow()
{
    QFETCH(linkrequest::RequestResult, answer);
    QFETCH(QStringList, messages);
    QFETCH(int, opens);
    QFETCH(bool, damaged);
    TempAppPaths app;
    const QString path = app.folder() + u"loader.ssu"_s;
    // 2 * 1024 + 300 = 2348 bytes.
    QByteArray file = loaderFile(2 * 1024 + 300);
    if (damaged)
        file[100] = static_cast<char>(file.at(100) ^ 1);
    testsupport::writeFile(path, file);
    // The read-back after the write has tests of its own.
    QVERIFY(verify::setAfterWriting(app.paths().settingsFile(), false));

    transfertest::FakeClock clock;
    std::atomic_bool peerCancel{false};
    // Plays the receiver on the fake clock; peerCancel stays false, so the peer never cancels.
    transfertest::ReceiverPeer receiver(clock, {}, peerCancel);
    int portOpens = 0;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    chooser.chooseNext(path);
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    setLink(window, true);
    TransferCommands commands(window, prompt);
    // The request and the transfer window both get lines around this same receiver, and portOpens
    // counts opens from both.
    commands.setLineFactory(countedLine(receiver, clock, portOpens));
    QByteArray offered;
    bool portOpenForRequest = false;
    commands.setRequests(
        [&](SerialPort &port, Clock &, Prompt &, const QByteArray &header, const std::atomic_bool &) {
            offered = header;
            portOpenForRequest = port.isOpen();
            return answer;
        },
        {});

    // Uses the toolbar's SEND button rather than the menu item, so both routes are covered.
    window.button(u"SEND"_s)->trigger();

    // The file reaches the receiver only when the request is accepted and the file is not damaged.
    const bool sent = answer == linkrequest::RequestResult::Accepted && !damaged;
    QCOMPARE(prompt.texts(), messages);
    QCOMPARE(portOpenForRequest, !damaged);
    // The header offered is exactly the first kHeaderSize bytes of the file.
    QVERIFY(offered == (damaged ? QByteArray() : file.left(ssu::kHeaderSize)));
    QCOMPARE(portOpens, opens);
    QVERIFY(!receiver.isOpen());
    // startsWith, not equality, so anything the peer holds after the file's bytes is ignored.
    QCOMPARE(receiver.m_data.startsWith(file), sent);
    QCOMPARE(window.findChild<QLabel *>(u"STAT"_s)->text().startsWith(u"Sent "_s + QDir::toNativeSeparators(path)),
             sent);
    QCOMPARE(locks(window), u"11111"_s);
}

void TestTransferCommands::receiveAsksForTheChosenKind_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("whole") << false;
    // The sender stops after its first block.
    QTest::newRow("sender cancels after a block") << true;
}

// The kind chosen in "Select Receive Type" goes to the request, and what the
// receiver then sends lands in the chosen file; a transfer that ends short
// leaves the file that was there as it was.
void TestTransferCommands::receiveAsksForTheChosenKind()
{
    QFETCH(bool, cancelled);
    TempAppPaths app;
    const QByteArray file = loaderFile(3 * 1024);
    transfertest::Bytes frames;
    // loaderFile(3 * 1024) is exactly three 1024-byte blocks, numbered 1 to 3. The cancelled row
    // sends only block 1, then CAN instead of EOT.
    for (int n = 0; n < (cancelled ? 1 : 3); ++n)
        frames << xmodem::dataBlock(n + 1, file.mid(n * 1024, 1024));
    frames << QByteArray(1, transfertest::ch(cancelled ? xmodem::kCan : xmodem::kEot));
    // The target already holds this, so a transfer that ends short must leave it untouched.
    const QByteArray older = "a file received before"_ba;

    transfertest::FakeClock clock;
    std::atomic_bool peerCancel{false};
    transfertest::SenderPeer sender(clock, frames, 0, peerCancel);
    int portOpens = 0;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    const QString path = app.folder() + u"flash.ssu"_s;
    testsupport::writeFile(path, older);
    chooser.chooseNext(path);
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    setLink(window, true);
    TransferCommands commands(window, prompt);
    commands.setLineFactory(countedLine(sender, clock, portOpens));
    QString asked;
    // The receive request formats type, bank and target path into `asked` and accepts.
    commands.setRequests({}, [&](SerialPort &, Clock &, Prompt &, int fileType, int bank, const QString &where,
                                 const std::atomic_bool &) {
        asked = u"%1 %2 %3"_s.arg(fileType).arg(bank).arg(where);
        return linkrequest::RequestResult::Accepted;
    });

    QTimer dialogDriver;
    dialogDriver.setInterval(20);
    connect(&dialogDriver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != u"frmReceive"_s)
            return;
        // Chooses a specific bank, 12, and confirms the dialog.
        testsupport::child<QRadioButton>(modal, u"optSpec"_s)->click();
        testsupport::child<QLineEdit>(modal, u"txtBankNum"_s)->setText(u"12"_s);
        testsupport::child<QPushButton>(modal, u"cmdOK"_s)->click();
    });
    dialogDriver.start();

    window.menuItem(u"mnuOpt_Receive"_s)->trigger();

    // The request must get type 15, bank 12 from txtBankNum, and the chosen path.
    QCOMPARE(asked, u"15 12 "_s + path);
    // Hidden files are included, so any temporary or extra copy matching *flash* left beside the
    // target would fail this check.
    QCOMPARE(QDir(app.folder()).entryList({u"*flash*"_s}, QDir::Files | QDir::Hidden), QStringList{u"flash.ssu"_s});
    const QString trace = window.findChild<QLabel *>(u"STAT"_s)->text();
    if (cancelled) {
        // A cancelled transfer shows the sender's cancel and then the CRC error, in that order.
        QCOMPARE(prompt.texts(), (QStringList{u"Sender cancelled the transfer!!"_s, u"File CRC Err "_s}));
        QVERIFY(testsupport::readFile(path) == older);
        QVERIFY2(!trace.startsWith(u"Received "_s), qPrintable(trace));
    } else {
        QCOMPARE(prompt.texts(), QStringList());
        QVERIFY(testsupport::readFile(path) == file);
        // What was received stays in the status bar after the window has gone.
        QVERIFY2(trace.startsWith(u"Received "_s + QDir::toNativeSeparators(path) + u": "_s
                                  + QLocale().toString(file.size()) + u" bytes in "_s),
                 qPrintable(trace));
        QVERIFY2(trace.endsWith(u" bytes/s)"_s), qPrintable(trace));
    }
    // Both outcomes open the port twice, once for the request and once for the transfer.
    QCOMPARE(portOpens, 2);
    QCOMPARE(locks(window), u"11111"_s);
    // The chooser saw this filter on its first request, the one for the target file.
    QCOMPARE(chooser.requests().front().filter, u"Received Flash Data Files (*.ssu)|*.ssu"_s);
}

// QTEST_MAIN creates the QApplication that the widgets need; the .moc include is required because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestTransferCommands)
#include "test_transfercommands.moc"
