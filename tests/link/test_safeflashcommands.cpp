// SPDX-License-Identifier: GPL-3.0-or-later
// Backup Receiver, Restore Receiver, Verify after writing and Transfer Log
// in the main window, against the virtual receiver on virtual time.
#include "borrowedline.h"
#include "link/connect.h"
#include "link/backupset.h"
#include "link/linksession.h"
#include "link/serialsettings.h"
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
#include <memory>

// Registers the answer list as a metatype so restoreAsksFirst_data can use it as a QTest data
// column.
Q_DECLARE_METATYPE(QList<prompt::Answer>)

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a whole flash image, totalFlashBanks times kBankSize bytes, filled from the seed; the
// tests rely on seeds 1, 2 and 3 giving images that differ, so a later compare tells which one the
// receiver holds.
QByteArray patternFlash(quint32 seed)
{
    return testsupport::patternBytes(qint64(defaultReceiver().totalFlashBanks) * ssu::kBankSize, seed);
}

// Toolbar, tab strip, File and Command menus, "1" when enabled.
QString locks(frmMDIMain &w)
{
    // Each flag becomes one character, so the result is four characters in the order toolbar, tab
    // bar, File, Command: "1111" when idle and "0000" when everything is locked.
    const auto on = [](bool enabled) { return enabled ? u"1"_s : u"0"_s; };
    // Menus are read through their menuAction, because that action's enabled state is what greys
    // the entry in the menu bar.
    return on(w.findChild<QToolBar *>(u"Toolbar1"_s)->isEnabled())
        + on(w.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuFile"_s)->menuAction()->isEnabled())
        + on(w.findChild<QMenu *>(u"mnuOpt"_s)->menuAction()->isEnabled());
}

} // namespace

// Each private slot runs as one test; a slot ending in _data fills the rows for the slot of the
// same name.
class TestSafeFlashCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backupRestoreAndLog();
    void restoreAsksFirst_data();
    void restoreAsksFirst();
    void receiverLostDuringBackup();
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
    // Settings file and log both live in the temporary folder, so each run starts with neither
    // present.
    TempAppPaths app;
    const QString settings = app.folder() + u"dur32.ini"_s;
    const QString log = app.folder() + u"transfer.log"_s;
    // Verify after writing is switched on before the commands are built, which is why the restore
    // reports its parts as written and verified.
    QVERIFY(verify::setAfterWriting(settings, true));

    // The receiver starts with the seed-1 image, which the backup below saves.
    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver receiver;
    receiver.flash() = patternFlash(1);
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    // The flag handed to LinkHooks is never set anywhere in this test.
    std::atomic_bool never{false};
    LinkHooks hooks{never};
    ScriptedFileChooser chooser;
    frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    // The window must be linked before the commands run; the receiver identity read here is what
    // the log lines checked at the end show.
    QCOMPARE(ConnectSTB(window.linkSession().state(), window.folders().configFolder(), line, clock, prompt, hooks), ConnectResult::Connected);

    SafeFlashCommands commands(window, prompt, settings, log);
    // Whenever the commands need a transfer line they get wrappers around this test's line and
    // clock, so every transfer runs on the virtual receiver in virtual time rather than on a
    // serial port.
    commands.setLineFactory([&line, &clock] {
        return frmXModem::Line{std::make_unique<transfertest::BorrowedPort>(line),
                               std::make_unique<transfertest::BorrowedClock>(clock)};
    });
    const QString folder = app.folder() + u"backup"_s;
    // The chooser ignores its argument and always answers the same folder, so the restore reads
    // back exactly what the backup wrote.
    commands.setFolderChooser([&folder](const QString &) { return folder; });
    QString seen;
    // Polling every 5 ms catches the window while a command's modal window is up; only the first
    // snapshot is kept, because seen is filled once and then left alone.
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget() && seen.isEmpty())
            seen = locks(window);
    });
    watch.start();

    prompt.clear();
    window.menuItem(u"mnuOpt_Backup"_s)->trigger();
    // The folder is compared in native separators, so the expected text holds on every platform.
    QCOMPARE(prompt.texts().last(), u"Backup done: 26 parts of the receiver's flash in "_s
                                        + QDir::toNativeSeparators(folder) + u'.');
    // Once the command has returned, all four parts of the window are enabled again.
    QCOMPARE(locks(window), u"1111"_s);

    // Changing the flash to the seed-2 image makes any byte the restore fails to write show up in
    // the compare below.
    receiver.flash() = patternFlash(2);
    prompt.clear();
    // The single queued Yes answers the summary question the restore asks before writing anything.
    prompt.answerNext(prompt::Answer::Yes); // what will be written: go on
    window.menuItem(u"mnuOpt_Restore"_s)->trigger();
    QCOMPARE(prompt.texts().last(), u"Restore done: 21 parts written and verified."_s);
    // The first two banks are left out of the compare: with kBankSize bytes per bank, everything
    // from 2 * kBankSize on must equal the backed-up image, while the loader is not written.
    const qint64 loaderEnd = 2 * ssu::kBankSize;
    QVERIFY(receiver.flash().mid(loaderEnd) == patternFlash(1).mid(loaderEnd));
    // "0000" proves that while a modal window was showing, the toolbar, tabs and both menus were
    // all disabled.
    QCOMPARE(seen, u"0000"_s);
    QCOMPARE(locks(window), u"1111"_s);

    QString shown;
    // The zero-delay timer fires inside the modal loop of the log dialog, since trigger() does not
    // return until the dialog closes; rejecting it is what lets trigger() return.
    QTimer::singleShot(0, this, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog && dialog->objectName() == u"frmTransferLog"_s);
        shown = testsupport::child<QPlainTextEdit>(dialog, u"txtLog"_s)->toPlainText();
        static_cast<QDialog *>(dialog)->reject();
    });
    window.menuItem(u"mnuHelp_TransferLog"_s)->trigger();
    // Exactly two lines means one entry for the backup and one for the restore, with no trailing
    // empty line.
    const QStringList lines = shown.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(u"  backup  done  quillmar / 731 / pelorine / 0.01a  "_s), qPrintable(shown));
    QVERIFY2(lines.at(1).contains(u"  restore  done  "_s) && lines.at(1).endsWith(u"Restore done: 21 parts written and verified."_s),
             qPrintable(shown));
}

namespace {

// A window linked to a virtual receiver, with the backup and restore
// commands on its line and the test's folder chooser.
struct LinkedWindow {
    // Members are built in the order they are declared, so app, folder, clock and receiver all
    // exist before line and hooks take references to them; the knobs reach the receiver through
    // the initializer list.
    explicit LinkedWindow(const stbsim::VirtualReceiver::Knobs &knobs = {})
        : receiver(defaultReceiver(), knobs)
    {
        // The flash is set before the window and connection are made, so the receiver already
        // holds the seed-1 image when the link starts.
        receiver.flash() = patternFlash(1);
        // The connection result is only recorded here; each test checks connected itself before
        // going on.
        window = std::make_unique<frmMDIMain>(prompt, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
        connected = ConnectSTB(window->linkSession().state(), window->folders().configFolder(), line, clock, prompt,
                               hooks)
                    == ConnectResult::Connected;
        commands = std::make_unique<SafeFlashCommands>(*window, prompt, app.folder() + u"dur32.ini"_s, log());
        // The factory captures this, so it always refers to this rig's line and clock.
        commands->setLineFactory([this] {
            return frmXModem::Line{std::make_unique<transfertest::BorrowedPort>(line),
                                   std::make_unique<transfertest::BorrowedClock>(clock)};
        });
        // Capturing this rather than a copy means a test may change folder after construction and
        // the chooser answers the new value.
        commands->setFolderChooser([this](const QString &) { return folder; });
    }
    // Derived from the temporary folder on every call, so it always matches the path given to
    // SafeFlashCommands.
    QString log() const { return app.folder() + u"transfer.log"_s; }

    TempAppPaths app;
    // Initialised from app, which is declared above it and so already constructed.
    QString folder = app.folder() + u"backup"_s;
    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver receiver;
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    std::atomic_bool never{false};
    LinkHooks hooks{never};
    // Held by unique_ptr so both are built in the constructor body after the line and receiver are
    // ready; being declared after window, commands is destroyed before the window it refers to.
    std::unique_ptr<frmMDIMain> window;
    std::unique_ptr<SafeFlashCommands> commands;
    bool connected = false;
};

} // namespace

void TestSafeFlashCommands::restoreAsksFirst_data()
{
    // Only the model entry in the manifest is changed, which makes the backup look like another
    // receiver's.
    QTest::addColumn<QString>("backupModel"); // as the manifest names the receiver backed up
    QTest::addColumn<QList<prompt::Answer>>("answers");
    QTest::addColumn<bool>("written");
    // The number of Yes/No questions expected during the restore.
    QTest::addColumn<int>("questions");
    // The default receiver's own model, so these rows restore a backup of the same receiver.
    const QString same = defaultReceiver().productModel;
    using A = prompt::Answer;
    // Any answer other than Yes to the summary ends the restore with nothing written.
    QTest::newRow("no") << same << QList<A>{A::No} << false << 1;
    QTest::newRow("cancel") << same << QList<A>{A::Cancel} << false << 1;
    QTest::newRow("yes") << same << QList<A>{A::Yes} << true << 1;
    // Another receiver's backup is asked about once more, on its own.
    QTest::newRow("another receiver, yes then no") << u"otherbox"_s << QList<A>{A::Yes, A::No} << false << 2;
    QTest::newRow("another receiver, yes twice") << u"otherbox"_s << QList<A>{A::Yes, A::Yes} << true << 2;
}

// Restore Receiver shows the receiver, whose backup it is, when it was read
// and the parts it will write, and writes nothing unless the answer is Yes.
void TestSafeFlashCommands::restoreAsksFirst()
{
    QFETCH(QString, backupModel);
    QFETCH(QList<prompt::Answer>, answers);
    QFETCH(bool, written);
    QFETCH(int, questions);
    // A fresh rig for every row, so no backup folder or flash contents carry over between rows.
    LinkedWindow rig;
    QVERIFY(rig.connected);
    // The backup runs first, so a manifest exists for the restore to read.
    rig.window->menuItem(u"mnuOpt_Backup"_s)->trigger();
    QVERIFY(QFileInfo::exists(rig.folder + u"/manifest.json"_s));
    if (backupModel != defaultReceiver().productModel) {
        const QString manifest = rig.folder + u"/manifest.json"_s;
        QByteArray json = testsupport::readFile(manifest);
        // The replace matches the model entry exactly as the backup writes it, spacing and quotes
        // included.
        json.replace("\"model\": \"pelorine\"", "\"model\": \"" + backupModel.toLatin1() + '"');
        testsupport::writeFile(manifest, json);
    }

    rig.receiver.flash() = patternFlash(2);
    // The count of line opens taken before the restore lets a refused restore prove that it never
    // opened the line at all.
    const int opensBefore = rig.line.opens();
    rig.prompt.clear();
    // Answers are queued in order; the second one is used only when the backup is of another
    // model.
    for (const prompt::Answer answer : answers)
        rig.prompt.answerNext(answer);
    rig.window->menuItem(u"mnuOpt_Restore"_s)->trigger();

    QList<prompt::Message> asked;
    // Only Yes/No messages are counted, so the closing "Restore done" or any other plain message
    // does not add to the number of questions.
    for (const prompt::Message &m : rig.prompt.messages())
        if (m.buttons == prompt::Buttons::YesNo)
            asked.append(m);
    QCOMPARE(asked.size(), questions);
    // The first question is always the summary, whatever the model.
    const prompt::Message &summary = asked.first();
    QCOMPARE(summary.title, u"Restore Receiver"_s);
    // No is the default answer, so pressing Enter on the summary writes nothing.
    QCOMPARE(summary.defaultAnswer, std::optional<prompt::Answer>(prompt::Answer::No));
    // The backup was made moments earlier in this test, so its read date is today's date.
    const QString today = QDateTime::currentDateTime().toString(u"yyyy-MM-dd"_s);
    // Each part must appear in the summary text; on a miss, the failure message prints the whole
    // text and the missing part.
    for (const QString &part : {u"Receiver on the line: quillmar / 731 / pelorine / 0.01a"_s,
                                u"Backup of: quillmar / 731 / "_s + backupModel + u" / 0.01a, read "_s + today,
                                u"21 parts will be written, in this order: database (banks 43-47), share (banks 40-41), "_s
                                    u"ca (bank 42), wallpaper (banks 38-39), banks 48-63 one by one, app1 (banks 2-37)."_s, u"The loader stays as it is."_s})
        QVERIFY2(summary.text.contains(part), qPrintable(summary.text + u"\n--- lacks: "_s + part));

    const qint64 loaderEnd = 2 * ssu::kBankSize;
    // The flash from the loader on equals the backup exactly when the row expects a write.
    QCOMPARE(rig.receiver.flash().mid(loaderEnd) == patternFlash(1).mid(loaderEnd), written);
    if (!written) {
        // Without a write the whole seed-2 image, loader included, must be untouched.
        QVERIFY(rig.receiver.flash() == patternFlash(2));
        QCOMPARE(rig.line.opens(), opensBefore);
    }
}

// A receiver pulled off the line in the middle of a backup: one message,
// in the window's words, and the link is over.
void TestSafeFlashCommands::receiverLostDuringBackup()
{
    // Three parts in, the receiver falls silent and its port goes away.
    stbsim::VirtualReceiver::Knobs knobs;
    // The receiver stops answering after three requests, so three parts reach the disk.
    knobs.goneAfterRequests = 3;
    LinkedWindow rig(knobs);
    QVERIFY(rig.connected);
    // Reporting every port as absent is what makes the message say the serial port is gone.
    rig.commands->setPortPresence([](const QString &) { return false; });
    rig.prompt.clear();
    rig.window->menuItem(u"mnuOpt_Backup"_s)->trigger();

    // Exactly one message: the loss is reported once, with no second error on top.
    QCOMPARE(rig.prompt.messages().size(), 1);
    const QString text = rig.prompt.messages().first().text;
    // The manifest is still readable after the failed backup; it lists every part, and missing()
    // names those not saved, so files minus missing gives 3.
    const std::optional<backupset::Manifest> manifest = backupset::readManifest(rig.folder, nullptr);
    QVERIFY(manifest);
    const qsizetype saved = manifest->files.size() - manifest->missing().size();
    QCOMPARE(saved, 3);
    // Default CommSettings give the port name the message is expected to show.
    const QString port = CommPortName(CommSettings{});
    QCOMPARE(text, u"The receiver was lost during the backup: serial port "_s + port + u" is gone. "_s
                       + u"%1 of %2 parts are saved in "_s.arg(saved).arg(manifest->files.size())
                       + QDir::toNativeSeparators(rig.folder)
                       + u". Check the cable and the receiver, connect again, then choose the same folder again to resume."_s);
    // The message points to choosing the same folder again, not to a command-line option.
    QVERIFY(!text.contains(u"--resume"_s));
    // After the loss the window's session is no longer linked.
    QVERIFY(!rig.window->linkSession().linked());
    const transferlog::Contents log = transferlog::read(rig.log());
    // The failure leaves one log entry whose message is the text the user saw.
    QCOMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries.first().outcome, u"failed"_s);
    QCOMPARE(log.entries.first().message, text);
}

void TestSafeFlashCommands::verifyAfterWritingIsKept()
{
    TempAppPaths app;
    const QString settings = app.folder() + u"dur32.ini"_s;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    // Two windows in a row on the same settings file: the first shows the option checked, since no
    // value is stored yet; unchecking it there must store false, so the second window opens with
    // it unchecked.
    for (const bool expected : {true, false}) {
        frmMDIMain window(prompt, chooser);
        SafeFlashCommands commands(window, prompt, settings, app.folder() + u"transfer.log"_s);
        QAction *item = window.menuItem(u"mnuOpt_VerifyAfterWriting"_s);
        QVERIFY(item->isCheckable());
        QCOMPARE(item->isChecked(), expected);
        item->setChecked(false);
    }
    // The stored value is read straight from the file, independent of any window.
    QVERIFY(!verify::afterWriting(settings));
    // Changing the option brings up no message.
    QCOMPARE(prompt.texts(), QStringList());
}

void TestSafeFlashCommands::sendFileVerifies_data()
{
    // -1 corrupts no bank; 50 is the bank the test file is written to.
    QTest::addColumn<int>("corruptBank");
    QTest::addColumn<QStringList>("messages");
    // With a correct read-back, both the transfer's own message and the verify message appear, in
    // that order.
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
    // TransferCommands gets no settings path, so the option is set in the app's own settings file.
    QVERIFY(verify::setAfterWriting(app.paths().settingsFile(), true));

    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver::Knobs knobs;
    // The knob makes the virtual receiver corrupt the given bank.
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
    // The file is built for the linked receiver and aimed at bank 50 alone, with the seed-3
    // pattern as its contents.
    testsupport::writeFile(file,
                           stbsim::flashFile(window.linkSession().info(), patternFlash(3), ssu::SpecifiedBank, 50));
    // The queued file answers the file dialog that Send File opens.
    chooser.chooseNext(file);
    TransferCommands commands(window, prompt);
    commands.setLineFactory([&line, &clock] {
        return frmXModem::Line{std::make_unique<transfertest::BorrowedPort>(line),
                               std::make_unique<transfertest::BorrowedClock>(clock)};
    });
    prompt.clear();
    window.menuItem(u"mnuOpt_Send"_s)->trigger();
    // All messages shown, compared in order.
    QCOMPARE(prompt.texts(), messages);
    const transferlog::Contents log = transferlog::read(app.folder() + u"transfer.log"_s);
    QCOMPARE(log.entries.size(), 1);
    // A corrupted bank turns the log outcome to failed even though the transfer itself reported
    // success.
    QCOMPARE(log.entries.first().outcome, corruptBank < 0 ? u"done"_s : u"failed"_s);
    // The log keeps the last message shown, which is the verify result.
    QCOMPARE(log.entries.first().message, messages.last());
}

// Lines longer than the window: the log opens on the newest line, scrolled
// to its start where the time and the action are.
void TestSafeFlashCommands::transferLogOpensAtTheStartOfItsLines()
{
    TempAppPaths app;
    const QString log = app.folder() + u"transfer.log"_s;
    // Three entries, each carrying a file name of more than 200 characters, so every line is wider
    // than the dialog.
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
    // The -1 starting values show whether the callback ran at all.
    int scrolled = -1;
    int line = -1;
    int maximum = 0;
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto *text = testsupport::child<QPlainTextEdit>(dialog, u"txtLog"_s);
        // Waiting for the dialog to be exposed lets layout run, so the scroll bar has its real
        // range before it is read.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        scrolled = text->horizontalScrollBar()->value();
        maximum = text->horizontalScrollBar()->maximum();
        // Block number 2 is the third and newest line, where the cursor is expected.
        line = text->textCursor().blockNumber();
        static_cast<QDialog *>(dialog)->reject();
    });
    window.menuItem(u"mnuHelp_TransferLog"_s)->trigger();
    // A positive maximum proves the lines overflow, so a value of 0 really means scrolled to the
    // start.
    QVERIFY(maximum > 0); // the lines do not fit
    QCOMPARE(scrolled, 0);
    QCOMPARE(line, 2);
}

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestSafeFlashCommands)
#include "test_safeflashcommands.moc"
