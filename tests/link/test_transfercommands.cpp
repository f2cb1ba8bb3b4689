#include "link/serialsettings.h"
#include "link/stbinfo.h"
#include "link/transfercommands.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/documentstate.h"
#include "shell/frmmdimain.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

class TestTransferCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void earlyExits_data();
    void earlyExits();
};

namespace {

// What the commands did to the line.
struct LineLog {
    int opens = 0;
    int openNow = 0;
    bool openable = true;
};

// A line that answers nothing: the commands here end before they talk.
class LoggedPort final : public SerialPort {
public:
    explicit LoggedPort(LineLog &log) : m_log(log) {}
    ~LoggedPort() override { close(); }
    bool open(const QString &, const SerialSettings &) override
    {
        ++m_log.opens;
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
    qint64 write(QByteArrayView bytes) override { return bytes.size(); }
    qint64 bytesAvailable() override { return 0; }
    QByteArray read(qint64) override { return {}; }
    void clear() override {}
    bool waitForInput(int) override { return false; }

private:
    LineLog &m_log;
    bool m_open = false;
};

class NoClock final : public Clock {
public:
    qint64 nowMs() override { return 0; }
    void sleep(int) override {}
};

// Toolbar, tab strip, File and Command menus ("1" enabled, "0" disabled),
// then whether the window may close.
QString locks(frmMDIMain &w)
{
    const auto on = [](bool enabled) { return enabled ? u"1"_s : u"0"_s; };
    return on(w.findChild<QToolBar *>(u"Toolbar1"_s)->isEnabled())
        + on(w.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuFile"_s)->menuAction()->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuOpt"_s)->menuAction()->isEnabled()) + on(g_bIdle);
}

} // namespace

void TestTransferCommands::init()
{
    ResetDocumentState();
    g_STBInfo = defaultReceiver();
    SetCommDevice(QString());
    SetCommPort(1);
}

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
    QTest::addColumn<int>("opens");
    QTest::addColumn<QString>("locksDuring");

    const QString busy = u"Serial port 1has used by other application!"_s;
    QTest::newRow("send, not linked") << true << false << true << QString() << false
                                      << QStringList{u"Please Connect to STB first!"_s} << 0 << QString();
    QTest::newRow("receive, not linked") << false << false << true << QString() << false
                                         << QStringList{u"Please Connect to STB first!"_s} << 0 << QString();
    QTest::newRow("send, port busy") << true << true << false << QString() << false << QStringList{busy} << 1
                                     << QString();
    QTest::newRow("receive, port busy") << false << true << false << QString() << false << QStringList{busy} << 1
                                        << QString();
    QTest::newRow("send, no file chosen")
        << true << true << true << QString() << false << QStringList() << 1 << QString();
    QTest::newRow("send, file refused") << true << true << true << u"bad"_s << false
                                        << QStringList{u"*"_s, u"File Check rule fail"_s} << 1 << QString();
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
    g_strAppPath = app.folder();
    g_bLinked = linked;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    if (chosen == u"bad"_s) {
        chosen = app.folder() + u"bad.ssu"_s;
        testsupport::writeFile(chosen, QByteArray(100, '\0'));
    }
    chooser.chooseNext(chosen);
    frmMDIMain window(prompt, chooser);
    TransferCommands commands(window, prompt);
    LineLog log;
    log.openable = openable;
    commands.setLineFactory([&log] {
        return frmXModem::Line{std::make_unique<LoggedPort>(log), std::make_unique<NoClock>()};
    });

    // The receive type dialog: note the locks, then OK or Cancel.
    QString seen;
    QTimer dialogDriver;
    dialogDriver.setInterval(20);
    connect(&dialogDriver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != u"frmReceive"_s)
            return;
        seen = locks(window);
        testsupport::child<QPushButton>(modal, cancelDialog ? u"txtCancel"_s : u"cmdOK"_s)->click();
    });
    dialogDriver.start();

    window.menuItem(send ? u"mnuOpt_Send"_s : u"mnuOpt_Receive"_s)->trigger();

    QStringList texts = prompt.texts();
    if (!messages.isEmpty() && messages.front() == u"*"_s && !texts.isEmpty())
        texts.front() = u"*"_s; // the download rule's own reason
    QCOMPARE(texts, messages);
    QCOMPARE(log.opens, opens);
    QCOMPARE(log.openNow, 0);
    QCOMPARE(seen, locksDuring);
    QCOMPARE(locks(window), u"11111"_s);
    QCOMPARE(g_bLinked, linked);
}

QTEST_MAIN(TestTransferCommands)
#include "test_transfercommands.moc"
