// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/connect.h"
#include "link/ui/linkcommands.h"
#include "link/linksession.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "testdata.h"
#include "testsupport.h"

#include <QAction>
#include <QPushButton>
#include <QLabel>
#include <QDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestLinkCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void connectAndDisconnectFromTheWindow();
    void refusedConnectLeavesTheWindowAlone();
    void unsavedDocumentsBeforeDisconnect();
    void receiverGoneWhileLinked();
    void cancelEndsTheConnect();
    void closingWhileLinkedDisconnectsFirst();

private:
    // The serial settings each window starts with.
    CommSettings m_comm;
};

namespace {

// What the window shows about the link, in one comparable line.
QString linkState(frmMDIMain &w)
{
    // For an action whose enabled state matters, on gives "1" or "0" for isEnabled, and otherwise
    // for isVisible. The six digits are: Disconnect button and menu visible, Connect button and
    // menu enabled, Config button and menu enabled. "001111" means unlinked and "110000" means
    // linked.
    const auto on = [](QAction *a, bool enabled) {
        return QString::number(enabled ? a->isEnabled() : a->isVisible());
    };
    return on(w.button(u"DISCONNECT"_s), false) + on(w.menuItem(u"mnuOpt_DisConnect"_s), false)
        + on(w.button(u"CONNECT"_s), true) + on(w.menuItem(u"mnuOpt_Connect"_s), true)
        + on(w.button(u"CONFIG"_s), true) + on(w.menuItem(u"mnuFile_cfg"_s), true);
}

// Whether the window is locked as for long work.
bool locked(frmMDIMain &w)
{
    // All four must hold at once: the document state is not idle, and the toolbar, the tab bar and
    // the menu bar are all disabled.
    return !w.documentState().bIdle && !w.findChild<QToolBar *>(u"Toolbar1"_s)->isEnabled()
           && !w.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled() && !w.menuBar()->isEnabled();
}

// The virtual receiver as a program on a pseudo-terminal.
class Simulator {
public:
    // Starts the simulator program and takes the first line it prints as its device path. If the
    // program does not start, or prints nothing within 5 s, the device stays empty.
    explicit Simulator(const QStringList &args = {})
    {
        m_process.start(QStringLiteral(STBSIM_PROGRAM), args);
        if (m_process.waitForStarted() && m_process.waitForReadyRead(5000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Simulator() { stop(); }
    // Terminates the process and waits up to 5 s for it. The destructor calls this as well, so a
    // test may stop the simulator early and still let it be destroyed.
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString device() const { return m_device; }

private:
    QProcess m_process;
    QString m_device;
};

// Runs one command and waits for the window to show its outcome.
template <typename Trigger>
bool runCommand(LinkCommands &commands, frmMDIMain &window, Trigger trigger, bool *lockedMeanwhile = nullptr)
{
    // The spy exists before the trigger, so a finished signal emitted inside the trigger is still
    // counted. That is why count() is checked before waiting.
    QSignalSpy finished(&commands, &LinkCommands::finished);
    trigger();
    // Measured straight after the trigger, while the exchange is still running. The command must
    // be busy and the window locked. A close is then tried, and the window has to still be visible
    // afterwards.
    if (lockedMeanwhile) {
        *lockedMeanwhile = commands.busy() && locked(window);
        // A close asked for while the exchange runs is refused.
        window.close();
        *lockedMeanwhile = *lockedMeanwhile && window.isVisible();
    }
    // Waits up to 30 s for finished if it has not already come.
    return finished.count() > 0 || finished.wait(30000);
}

} // namespace

void TestLinkCommands::init()
{
    // Reset before every test, so a device set by one test does not carry over to the next.
    m_comm = CommSettings{};
    m_comm.strCommSettings = u"115200,n,8,1"_s;
}

void TestLinkCommands::connectAndDisconnectFromTheWindow()
{
    STBSIM_OR_SKIP();
    TempAppPaths app;
    // "--banks 96" is what makes totalFlashBanks come back as 96 below.
    Simulator simulator({u"--banks"_s, u"96"_s, u"--nak-gap-ms"_s, u"100"_s});
    // The device path is given as the failure message, so an empty or wrong path shows up in the
    // log.
    QVERIFY2(QFileInfo::exists(simulator.device()), qPrintable(simulator.device()));
    m_comm.strCommDevice = simulator.device();

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    window.show();
    LinkCommands commands(window, prompt);
    const QString title = window.windowTitle();
    // "001111": not linked, with Connect and Config available.
    QCOMPARE(linkState(window), u"001111"_s);

    bool lockedMeanwhile = false;
    // The first round goes through the menu items and the second through the toolbar buttons, so
    // both ways of starting are covered.
    QVERIFY(runCommand(commands, window, [&] { window.menuItem(u"mnuOpt_Connect"_s)->trigger(); }, &lockedMeanwhile));
    QVERIFY(lockedMeanwhile);
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(commands.session().linked());
    QCOMPARE(commands.session().info().totalFlashBanks, 96);
    // The linked title is built from the original title and the session's receiver info. The
    // disconnect below restores the original title.
    QCOMPARE(window.windowTitle(), LinkedCaption(title, window.linkSession().info()));
    QCOMPARE(linkState(window), u"110000"_s);
    // A successful connect switches the window to the receiver-info tab.
    QCOMPARE(window.shownTab(), int(frmMDIMain::StbInfoTab));
    QVERIFY(!locked(window));

    QVERIFY(runCommand(commands, window, [&] { window.button(u"DISCONNECT"_s)->trigger(); }, &lockedMeanwhile));
    QVERIFY(lockedMeanwhile);
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(!window.linkSession().linked());
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(linkState(window), u"001111"_s);

    // And the receiver lets us in again.
    QVERIFY(runCommand(commands, window, [&] { window.button(u"CONNECT"_s)->trigger(); }));
    QVERIFY(window.linkSession().linked());
    QVERIFY(runCommand(commands, window, [&] { window.menuItem(u"mnuOpt_DisConnect"_s)->trigger(); }));
    QVERIFY(!window.linkSession().linked());
    QCOMPARE(prompt.texts(), QStringList());
}

void TestLinkCommands::refusedConnectLeavesTheWindowAlone()
{
    TempAppPaths app;
    // A path inside the temp folder that does not exist, so opening the port fails.
    m_comm.strCommDevice = app.folder() + u"no-such-tty"_s;

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    LinkCommands commands(window, prompt);
    const QString title = window.windowTitle();

    // Called directly rather than through an action; it still ends with finished.
    QVERIFY(runCommand(commands, window, [&] { commands.connectToReceiver(); }));
    // The device is not there, and the message says so.
    QCOMPARE(prompt.texts(),
             QStringList{u"Serial port "_s + app.folder() + u"no-such-tty does not exist: No such file or directory"_s});
    // A refused connect leaves the link state, the title, the actions and the lock as they were.
    QVERIFY(!window.linkSession().linked());
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(linkState(window), u"001111"_s);
    QVERIFY(!locked(window));
}

void TestLinkCommands::unsavedDocumentsBeforeDisconnect()
{
    STBSIM_OR_SKIP();
    TempAppPaths app;
    Simulator simulator;
    m_comm.strCommDevice = simulator.device();

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    LinkCommands commands(window, prompt);
    QVERIFY(runCommand(commands, window, [&] { commands.connectToReceiver(); }));
    QVERIFY(window.linkSession().linked());

    // Cancel in the question keeps the link, and the button to end it.
    window.documentState().bWPModified = true;
    // The scripted prompt replies Cancel to the question asked about the unsaved wallpaper.
    prompt.answerNext(prompt::Answer::Cancel);
    // Called directly, not through runCommand: after Cancel no exchange starts, so nothing is busy
    // and there is no finished to wait for.
    commands.disconnectFromReceiver();
    QVERIFY(!commands.busy());
    QCOMPARE(prompt.texts().size(), 1);
    QVERIFY(prompt.texts().first().startsWith(u"The wallpaper data has not been saved!"_s));
    QVERIFY(window.linkSession().linked());
    QCOMPARE(linkState(window), u"110000"_s);

    // No: the link ends; the document stays as it was.
    prompt.answerNext(prompt::Answer::No);
    // With No, the disconnect runs without saving, and bWPModified is left as it was.
    QVERIFY(runCommand(commands, window, [&] { commands.disconnectFromReceiver(); }));
    QVERIFY(!window.linkSession().linked());
    QCOMPARE(linkState(window), u"001111"_s);
}

void TestLinkCommands::receiverGoneWhileLinked()
{
    TempAppPaths app;
    // Held through a unique_ptr so the simulator can be destroyed in the middle of the test.
    auto simulator = std::make_unique<Simulator>();
    m_comm.strCommDevice = simulator->device();

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    LinkCommands commands(window, prompt);
    // With a 50 ms watch interval, the lost port is noticed well within the 5 s allowed below.
    commands.setWatchInterval(50);
    QVERIFY(runCommand(commands, window, [&] { commands.connectToReceiver(); }));
    QVERIFY(window.linkSession().linked());

    // The device name is copied before reset, because the simulator object goes away with it.
    const QString device = simulator->device();
    simulator.reset();
    // The watch notices the port is gone and drops the link by itself, with one message naming the
    // device.
    QTRY_VERIFY_WITH_TIMEOUT(!window.linkSession().linked(), 5000);
    QCOMPARE(prompt.texts(), QStringList{PortLostMessage(device)});
    QCOMPARE(linkState(window), u"001111"_s);
    QCOMPARE(window.windowTitle(), window.linkSession().appTitle());

    // A receiver on another device: Connect works without a restart.
    Simulator another({u"--banks"_s, u"80"_s});
    // The new device is written into the running window's settings, and the next connect uses it.
    window.commSettings().strCommDevice = another.device();
    QVERIFY(runCommand(commands, window, [&] { commands.connectToReceiver(); }));
    QVERIFY(window.linkSession().linked());
    QCOMPARE(window.linkSession().info().totalFlashBanks, 80);

    // Gone during Disconnect: the link is let go all the same.
    another.stop();
    // Clears the earlier messages, so prompt.texts() starts empty before the disconnect runs.
    prompt.clear();
    QVERIFY(runCommand(commands, window, [&] { commands.disconnectFromReceiver(); }));
    QVERIFY(!window.linkSession().linked());
    QCOMPARE(linkState(window), u"001111"_s);
}

void TestLinkCommands::cancelEndsTheConnect()
{
    STBSIM_OR_SKIP();
    TempAppPaths app;
    // "--silent" makes the simulator never answer, so the connect stays waiting until it is
    // cancelled.
    Simulator simulator({u"--silent"_s});
    m_comm.strCommDevice = simulator.device();

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    LinkCommands commands(window, prompt);
    QSignalSpy finished(&commands, &LinkCommands::finished);
    commands.connectToReceiver();
    // The connecting dialog exists while the connect runs and is found by its object name.
    auto *connecting = window.findChild<QDialog *>(u"frmConnecting"_s);
    QVERIFY(connecting && connecting->isVisible());
    QTRY_COMPARE(connecting->findChild<QLabel *>(u"lblConnect"_s)->text(), u"Connecting with STB......"_s);
    QTest::qWait(300); // into the wake-up's wait
    // A cancel from the dialog ends the connect without any message to the user.
    QTest::mouseClick(connecting->findChild<QPushButton *>(u"cmdCancel"_s), Qt::LeftButton);
    QVERIFY(finished.wait(2000));
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(!window.linkSession().linked());
    QVERIFY(!locked(window));
    // Once the connect has finished, the dialog is destroyed, not just hidden.
    QVERIFY(!window.findChild<QDialog *>(u"frmConnecting"_s));
    QCOMPARE(linkState(window), u"001111"_s);
}

void TestLinkCommands::closingWhileLinkedDisconnectsFirst()
{
    STBSIM_OR_SKIP();
    TempAppPaths app;
    Simulator simulator;
    m_comm.strCommDevice = simulator.device();

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, m_comm, nullptr, AppFolders::of(app.paths()));
    window.show();
    LinkCommands commands(window, prompt);
    QVERIFY(runCommand(commands, window, [&] { commands.connectToReceiver(); }));
    QVERIFY(window.linkSession().linked());

    // The spy is made before close, so a finished signal caused by the close is not missed.
    QSignalSpy finished(&commands, &LinkCommands::finished);
    // Closing while linked starts the disconnect first and refuses this close for now.
    window.close();
    QVERIFY(window.isVisible()); // not before the receiver has been told
    QVERIFY(finished.wait(5000));
    QVERIFY(!window.linkSession().linked());
    // The window closes only after finished, and asynchronously, so the test polls with QTRY.
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(prompt.texts(), QStringList());
}

QTEST_MAIN(TestLinkCommands)
#include "test_linkcommands.moc"
