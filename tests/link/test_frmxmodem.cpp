// SPDX-License-Identifier: GPL-3.0-or-later
#include "borrowedline.h"
#include "link/ui/frmxmodem.h"
#include "link/serialsettings.h"
#include "link/xmodem.h"
#include "ptyport.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "transferpeers.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace transfertest;
using transfer::Field;
using transfer::Mode;
using transfer::Outcome;

class TestFrmXModem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsAndShowsTheVerdict();
    void receivesFromAStandardSender();
    void cancelReachesTheEngine();
    void opensTheSerialPortOfTheSettings();
};

namespace {

// Builds a test SSU file from seeded pattern bytes. The length field is set to the file's own size
// and the CRC is rewritten after it, so the header agrees with the content.
QByteArray ssuFile(qsizetype size, quint32 seed)
{
    QByteArray file = testsupport::patternBytes(size, seed);
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<quint32>(size));
    ssu::writeCrc(file);
    return file;
}

// Each call of the factory makes a fresh Line that borrows the test's port and clock rather than
// owning them. Both are captured by reference, so they must outlive every transfer the window
// starts.
frmXModem::LineFactory borrowed(SerialPort &port, Clock &clock)
{
    return [&port, &clock] {
        return frmXModem::Line{std::make_unique<BorrowedPort>(port), std::make_unique<BorrowedClock>(clock)};
    };
}

} // namespace

// The engine runs on the window's thread of its own against a receiver that
// checks every block; its verdict comes back as the window's message.
void TestFrmXModem::sendsAndShowsTheVerdict()
{
    TempAppPaths temp;
    const QString path = temp.folder() + u"db.ssu"_s;
    // The file is 3 × 1024 + 100 = 3172 bytes: three full 1 KB blocks plus a 100-byte tail. That
    // gives the 4 packages and the "3KB / 3KB" checked below.
    const QByteArray file = ssuFile(3 * 1024 + 100, 7);
    testsupport::writeFile(path, file);

    FakeClock clock;
    std::atomic_bool peerCancel{false};
    ReceiverPeer receiver(clock, ReceiverScript{}, peerCancel);
    ScriptedPrompt prompt;
    frmXModem window(prompt, CommSettings{});
    window.setLineFactory(borrowed(receiver, clock));

    // SendFile returns only once the engine has ended, so everything after this line sees the
    // finished transfer.
    QCOMPARE(window.SendFile(path, QString(), transfer::kSendLimit), transfer::kResultDone);
    QCOMPARE(window.outcome(), Outcome::Updated);
    QCOMPARE(prompt.texts(), QStringList{u"Update Success!"_s});
    QCOMPARE(prompt.messages().front().title, u"Info"_s);
    // Compared with startsWith because XModem pads the last block, so the peer may hold bytes past
    // the end of the file.
    QVERIFY(receiver.m_data.startsWith(file));
    // The borrowed line is closed again once the send has ended.
    QVERIFY(!receiver.isOpen());

    // The window is hidden again after the transfer. cancelReachesTheEngine checks that it is
    // visible while the transfer runs.
    QVERIFY(window.isHidden());
    QCOMPARE(window.windowTitle(), u"Send file with 1K-XModem CRC protocol."_s);
    QCOMPARE(testsupport::child<QLineEdit>(&window, u"txtSend"_s)->text(), path);
    QCOMPARE(window.fieldText(Mode::Send, Field::Package), u"4"_s);
    QCOMPARE(window.fieldText(Mode::Send, Field::Send), u"3KB / 3KB"_s);
    QCOMPARE(window.fieldText(Mode::Send, Field::TotalRetryCount), u"0"_s);
    auto *progress = testsupport::child<QProgressBar>(&window, u"ProgressBar1"_s);
    // The progress bar counts bytes, not blocks: both its maximum and its final value are the file
    // size.
    QCOMPARE(progress->maximum(), int(file.size()));
    QCOMPARE(progress->value(), int(file.size()));
}

// A standard XModem sender (lrzsz's sx) on a pseudo-terminal.
void TestFrmXModem::receivesFromAStandardSender()
{
    TempAppPaths temp;
    // 40 × 1024 + 555 bytes. The 555-byte tail takes ceil(555 / 128) = 5 short blocks, which is
    // where the 45 packages below come from.
    const QByteArray file = ssuFile(40 * 1024 + 555, 13);
    testsupport::writeFile(temp.folder() + u"src.ssu"_s, file);
    PtyPort pty;
    QVERIFY(!pty.slaveName().isEmpty());
    QProcess sx;
    // The guard stops sx on every way out of the test, including an early return from a failed
    // QVERIFY.
    const auto cleanup = qScopeGuard([&sx] { stopPeer(sx); });
    // In lrzsz's sx, -k asks for 1 KB blocks and -q keeps it quiet. It runs in the temp folder so
    // the bare file name resolves.
    QVERIFY2(startPeer(sx, pty, u"sx"_s, {u"-k"_s, u"-q"_s, u"src.ssu"_s}, temp.folder()),
             "sx from lrzsz is not installed or does not start");

    transfertest::SteadyClock clock;
    ScriptedPrompt prompt;
    frmXModem window(prompt, CommSettings{});
    window.setLineFactory(borrowed(pty, clock));
    const QString path = temp.folder() + u"in.ssu"_s;

    QCOMPARE(window.ReceiveFile(path), transfer::kResultDone);
    QCOMPARE(window.outcome(), Outcome::Received);
    QCOMPARE(prompt.texts(), QStringList());
    // sx must have exited by itself once the transfer ended.
    QVERIFY(finished(sx));
    // Compared whole, unlike the send test: the received file must hold exactly the file's bytes.
    QVERIFY(testsupport::readFile(path) == file);
    QCOMPARE(window.windowTitle(), u"Receive data with 1K-XModem CRC protocol."_s);
    QCOMPARE(testsupport::child<QLineEdit>(&window, u"txtRecv"_s)->text(), path);
    // 40 blocks of 1 KB, then sx sends the tail in 128-byte blocks.
    QCOMPARE(window.fieldText(Mode::Receive, Field::Package), u"45"_s);
    QCOMPARE(window.fieldText(Mode::Receive, Field::ErrorMessage), QString());
}

// "&Cancel" while the engine waits on a silent line: the engine tells the
// receiver, and its message is shown by the window's thread.
void TestFrmXModem::cancelReachesTheEngine()
{
    TempAppPaths temp;
    const QString path = temp.folder() + u"in.ssu"_s;
    PtyPort pty;
    QVERIFY(!pty.slaveName().isEmpty());
    transfertest::SteadyClock clock;
    ScriptedPrompt prompt;
    frmXModem window(prompt, CommSettings{});
    window.setLineFactory(borrowed(pty, clock));

    bool shownWhileRunning = false;
    // The timer is queued before ReceiveFile is called, yet it fires while ReceiveFile runs.
    // ReceiveFile must therefore keep the window's event loop turning while the engine works.
    QTimer::singleShot(300, &window, [&window, &shownWhileRunning] {
        // Records the visibility at that moment: the window is shown while the transfer runs.
        shownWhileRunning = window.isVisible();
        testsupport::child<QPushButton>(&window, u"cmdCancel"_s)->click();
    });
    // Nothing writes to the other end of the pty, so the engine waits until the click of cmdCancel
    // ends it.
    QCOMPARE(window.ReceiveFile(path), transfer::kResultUserCancelled);
    QVERIFY(shownWhileRunning);
    QCOMPARE(window.outcome(), Outcome::UserCancelled);
    // The CRC check of what arrived (nothing) follows the cancel.
    QCOMPARE(prompt.texts(), (QStringList{u"User cancel transmittion."_s, u"File CRC Err "_s}));
    QVERIFY(window.isHidden());
}

// The program's own line: a QSerialPort on the device of the settings,
// opened on the transfer's thread. The device is a pseudo-terminal whose far
// end is relayed to sx on a second one.
void TestFrmXModem::opensTheSerialPortOfTheSettings()
{
    TempAppPaths temp;
    // 20 × 1024 bytes, exactly 20 full 1 KB blocks.
    const QByteArray file = ssuFile(20 * 1024, 21);
    testsupport::writeFile(temp.folder() + u"src.ssu"_s, file);
    PtyPort toSx;
    PtyPort toWindow;
    QVERIFY(!toSx.slaveName().isEmpty() && !toWindow.slaveName().isEmpty());
    QProcess sx;
    const auto stop = qScopeGuard([&sx] { stopPeer(sx); });
    QVERIFY2(startPeer(sx, toSx, u"sx"_s, {u"-k"_s, u"-q"_s, u"src.ssu"_s}, temp.folder()),
             "sx from lrzsz is not installed or does not start");
    std::atomic_bool relaying{true};
    // The relay copies bytes both ways between the two pty masters, at most 1 << 16 = 65536 bytes
    // per read. It polls toWindow for up to 5 ms on each pass, and that also paces the loop.
    std::thread relay([&] {
        // Both masters are opened on the relay thread, which is the only thread that reads or
        // writes them.
        toSx.open({}, {});
        toWindow.open({}, {});
        while (relaying) {
            if (toWindow.waitForInput(5))
                toSx.write(toWindow.read(1 << 16));
            if (toSx.bytesAvailable() > 0)
                toWindow.write(toSx.read(1 << 16));
        }
    });
    // Declared after relay, this guard runs before relay is destroyed. Destroying a std::thread
    // that is still joinable terminates the program, so the join has to come first.
    const auto join = qScopeGuard([&] {
        relaying = false;
        relay.join();
    });
    CommSettings comm;
    // The window opens the far side of toWindow by its device name, just as it would open a real
    // serial port.
    comm.strCommDevice = toWindow.slaveName();
    // The settings string reads baud, parity, data bits and stop bits.
    comm.strCommSettings = u"115200,n,8,1"_s;

    ScriptedPrompt prompt;
    frmXModem window(prompt, comm);
    const QString path = temp.folder() + u"in.ssu"_s;
    // No line factory is set, so the window opens a port of its own from comm.
    QCOMPARE(window.ReceiveFile(path), transfer::kResultDone);
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(testsupport::readFile(path) == file);
}

QTEST_MAIN(TestFrmXModem)
#include "test_frmxmodem.moc"
