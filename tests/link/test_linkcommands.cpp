#include "link/connect.h"
#include "link/linkcommands.h"
#include "link/serialsettings.h"
#include "link/stbinfo.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/documentstate.h"
#include "shell/frmmdimain.h"
#include "testdata.h"
#include "testsupport.h"

#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestLinkCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectAndDisconnectFromTheWindow();
    void refusedConnectLeavesTheWindowAlone();
};

namespace {

// What the window shows about the link, in one comparable line.
QString linkState(frmMDIMain &w)
{
    const auto on = [](QAction *a, bool enabled) {
        return QString::number(enabled ? a->isEnabled() : a->isVisible());
    };
    return on(w.button(u"DISCONNECT"_s), false) + on(w.menuItem(u"mnuOpt_DisConnect"_s), false)
        + on(w.button(u"CONNECT"_s), true) + on(w.menuItem(u"mnuOpt_Connect"_s), true)
        + on(w.button(u"CONFIG"_s), true) + on(w.menuItem(u"mnuFile_cfg"_s), true);
}

} // namespace

void TestLinkCommands::connectAndDisconnectFromTheWindow()
{
    STBSIM_OR_SKIP();
    ResetDocumentState();
    TempAppPaths app;
    g_strAppPath = app.folder();

    QProcess simulator;
    simulator.start(QStringLiteral(STBSIM_PROGRAM), {u"--banks"_s, u"96"_s});
    QVERIFY2(simulator.waitForStarted(), qPrintable(simulator.errorString()));
    const auto stop = qScopeGuard([&simulator] {
        simulator.terminate();
        simulator.waitForFinished(5000);
    });
    QVERIFY(simulator.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(simulator.readLine()).trimmed();
    QVERIFY2(QFileInfo::exists(device), qPrintable(device));
    SetCommDevice(device);
    SetCommSettings(u"115200,n,8,1"_s);

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser);
    LinkCommands commands(window, prompt);
    const QString title = window.windowTitle();
    QCOMPARE(linkState(window), u"001111"_s);

    window.menuItem(u"mnuOpt_Connect"_s)->trigger();
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(g_bLinked);
    QCOMPARE(g_STBInfo.totalFlashBanks, 96);
    QCOMPARE(window.windowTitle(), LinkedCaption(title, g_STBInfo));
    QCOMPARE(linkState(window), u"110000"_s);
    QCOMPARE(window.shownTab(), int(frmMDIMain::StbInfoTab));

    window.button(u"DISCONNECT"_s)->trigger();
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(!g_bLinked);
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(linkState(window), u"001111"_s);

    // And the receiver lets us in again.
    window.button(u"CONNECT"_s)->trigger();
    QVERIFY(g_bLinked);
    window.menuItem(u"mnuOpt_DisConnect"_s)->trigger();
    QVERIFY(!g_bLinked);
    QCOMPARE(prompt.texts(), QStringList());
}

void TestLinkCommands::refusedConnectLeavesTheWindowAlone()
{
    ResetDocumentState();
    TempAppPaths app;
    g_strAppPath = app.folder();
    SetCommDevice(app.folder() + u"no-such-tty"_s);
    SetCommSettings(u"115200,n,8,1"_s);

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser);
    LinkCommands commands(window, prompt);
    const QString title = window.windowTitle();

    QVERIFY(!commands.connectToReceiver());
    QCOMPARE(prompt.texts(), QStringList{PortInUseMessage()});
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(linkState(window), u"001111"_s);
}

QTEST_MAIN(TestLinkCommands)
#include "test_linkcommands.moc"
