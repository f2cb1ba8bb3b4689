// SPDX-License-Identifier: GPL-3.0-or-later
// Backup Receiver, Restore Receiver, Verify after writing and Transfer Log
// in the main window, against the virtual receiver on virtual time.
#include "borrowedline.h"
#include "link/connect.h"
#include "link/linksession.h"
#include "link/transferlog.h"
#include "flashmap.h"
#include "link/ui/safeflashcommands.h"
#include "link/ui/transfercommands.h"
#include "link/verify.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "testsupport.h"
#include "virtualline.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray patternFlash(quint32 seed)
{
    return testsupport::patternBytes(qint64(defaultReceiver().totalFlashBanks) * ssu::kBankSize, seed);
}

// Toolbar, tab strip, File and Command menus, "1" when enabled.
QString locks(frmMDIMain &w)
{
    const auto on = [](bool enabled) { return enabled ? u"1"_s : u"0"_s; };
    return on(w.findChild<QToolBar *>(u"Toolbar1"_s)->isEnabled())
        + on(w.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuFile"_s)->menuAction()->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuOpt"_s)->menuAction()->isEnabled());
}

} // namespace

class TestSafeFlashCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backupRestoreAndLog();
    void verifyAfterWritingIsKept();
    void sendFileVerifies_data();
    void sendFileVerifies();
    void transferLogOpensAtTheStartOfItsLines();
};

// The window's backup and restore bring the flash back, lock the window
// while they run, and leave their lines in the service record, which the
// log window shows.
void TestSafeFlashCommands::backupRestoreAndLog()
{
    TempAppPaths app;
    const QString settings = app.folder() + u"dur32.ini"_s;
    const QString log = app.folder() + u"transfer.log"_s;
    QVERIFY(verify::setAfterWriting(settings, true));

    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver receiver;
    receiver.flash() = patternFlash(1);
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    std::atomic_bool never{false};
    LinkHooks hooks{never};
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    QCOMPARE(ConnectSTB(window.linkSession().state(), window.folders().configFolder(), line, clock, prompt, hooks), ConnectResult::Connected);

    SafeFlashCommands commands(window, prompt, settings, log);
    commands.setLineFactory([&line, &clock] {
        return frmXModem::Line{std::make_unique<transfertest::BorrowedPort>(line),
                               std::make_unique<transfertest::BorrowedClock>(clock)};
    });
    const QString folder = app.folder() + u"backup"_s;
    commands.setFolderChooser([&folder](const QString &) { return folder; });
    QString seen;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget() && seen.isEmpty())
            seen = locks(window);
    });
    watch.start();

    prompt.clear();
    window.menuItem(u"mnuOpt_Backup"_s)->trigger();
    QCOMPARE(prompt.texts().last(), u"Backup done: 26 parts of the receiver's flash in "_s
                                        + QDir::toNativeSeparators(folder) + u'.');
    QCOMPARE(locks(window), u"1111"_s);

    receiver.flash() = patternFlash(2);
    prompt.clear();
    window.menuItem(u"mnuOpt_Restore"_s)->trigger();
    QCOMPARE(prompt.texts().last(), u"Restore done: 21 parts written and verified."_s);
    const qint64 loaderEnd = 2 * ssu::kBankSize;
    QVERIFY(receiver.flash().mid(loaderEnd) == patternFlash(1).mid(loaderEnd));
    QCOMPARE(seen, u"0000"_s);
    QCOMPARE(locks(window), u"1111"_s);

    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog && dialog->objectName() == u"frmTransferLog"_s);
        shown = testsupport::child<QPlainTextEdit>(dialog, u"txtLog"_s)->toPlainText();
        static_cast<QDialog *>(dialog)->reject();
    });
    window.menuItem(u"mnuHelp_TransferLog"_s)->trigger();
    const QStringList lines = shown.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(u"  backup  done  quillmar / 731 / pelorine / 0.01a  "_s), qPrintable(shown));
    QVERIFY2(lines.at(1).contains(u"  restore  done  "_s) && lines.at(1).endsWith(u"Restore done: 21 parts written and verified."_s),
             qPrintable(shown));
}

void TestSafeFlashCommands::verifyAfterWritingIsKept()
{
    TempAppPaths app;
    const QString settings = app.folder() + u"dur32.ini"_s;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    for (const bool expected : {true, false}) {
        frmMDIMain window(prompt, chooser);
        SafeFlashCommands commands(window, prompt, settings, app.folder() + u"transfer.log"_s);
        QAction *item = window.menuItem(u"mnuOpt_VerifyAfterWriting"_s);
        QVERIFY(item->isCheckable());
        QCOMPARE(item->isChecked(), expected);
        item->setChecked(false);
    }
    QVERIFY(!verify::afterWriting(settings));
    QCOMPARE(prompt.texts(), QStringList());
}

void TestSafeFlashCommands::sendFileVerifies_data()
{
    QTest::addColumn<int>("corruptBank");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("flash holds the file") << -1
                                          << QStringList{u"Update Success!"_s,
                                                         u"Verified: the receiver's flash holds the file."_s};
    QTest::newRow("a bad sector") << 50
                                  << QStringList{u"Update Success!"_s,
                                                 u"Verify failed: bank 50 differs from the file at offset 0x1234."_s};
}

// Send File with "Verify after writing" on reads the bank back in a second
// transfer window and compares it; the service record keeps the outcome.
void TestSafeFlashCommands::sendFileVerifies()
{
    QFETCH(int, corruptBank);
    QFETCH(QStringList, messages);
    TempAppPaths app;
    QVERIFY(verify::setAfterWriting(app.paths().settingsFile(), true));

    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver::Knobs knobs;
    knobs.corruptBank = corruptBank;
    stbsim::VirtualReceiver receiver(defaultReceiver(), knobs);
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    std::atomic_bool never{false};
    LinkHooks hooks{never};
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    QCOMPARE(ConnectSTB(window.linkSession().state(), window.folders().configFolder(), line, clock, prompt, hooks), ConnectResult::Connected);
    const QString file = app.folder() + u"bank.ssu"_s;
    testsupport::writeFile(file,
                           stbsim::flashFile(window.linkSession().info(), patternFlash(3), ssu::SpecifiedBank, 50));
    chooser.chooseNext(file);
    TransferCommands commands(window, prompt);
    commands.setLineFactory([&line, &clock] {
        return frmXModem::Line{std::make_unique<transfertest::BorrowedPort>(line),
                               std::make_unique<transfertest::BorrowedClock>(clock)};
    });
    prompt.clear();
    window.menuItem(u"mnuOpt_Send"_s)->trigger();
    QCOMPARE(prompt.texts(), messages);
    const transferlog::Contents log = transferlog::read(app.folder() + u"transfer.log"_s);
    QCOMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries.first().outcome, corruptBank < 0 ? u"done"_s : u"failed"_s);
    QCOMPARE(log.entries.first().message, messages.last());
}

// Lines longer than the window: the log opens on the newest line, scrolled
// to its start where the time and the action are.
void TestSafeFlashCommands::transferLogOpensAtTheStartOfItsLines()
{
    TempAppPaths app;
    const QString log = app.folder() + u"transfer.log"_s;
    for (int i = 0; i < 3; ++i) {
        transferlog::Entry entry;
        entry.time = QDateTime::currentDateTimeUtc();
        entry.action = u"send"_s;
        entry.port = u"/dev/ttyUSB0"_s;
        entry.file = u"/a/rather/long/folder/name/"_s + QString(200, u'x') + u".ssu"_s;
        entry.outcome = u"done"_s;
        entry.message = u"Update Success!"_s;
        QVERIFY(transferlog::append(log, entry));
    }
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser);
    SafeFlashCommands commands(window, prompt, app.folder() + u"dur32.ini"_s, log);
    int scrolled = -1;
    int line = -1;
    int maximum = 0;
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto *text = testsupport::child<QPlainTextEdit>(dialog, u"txtLog"_s);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        scrolled = text->horizontalScrollBar()->value();
        maximum = text->horizontalScrollBar()->maximum();
        line = text->textCursor().blockNumber();
        static_cast<QDialog *>(dialog)->reject();
    });
    window.menuItem(u"mnuHelp_TransferLog"_s)->trigger();
    QVERIFY(maximum > 0); // the lines do not fit
    QCOMPARE(scrolled, 0);
    QCOMPARE(line, 2);
}

QTEST_MAIN(TestSafeFlashCommands)
#include "test_safeflashcommands.moc"
