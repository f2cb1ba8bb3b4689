// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Check Database on a database opened in the main window: the list,
// Fix and Fix All Safe as steps of Undo, the way to a row; and Send File
// stopping at the check's errors.

#include "check/ui/checkcommands.h"
#include "check/ui/frmcheckdatabase.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "lamedb.h"
#include "link/linksession.h"
#include "link/serialport.h"
#include "link/transferlog.h"
#include "link/verify.h"
#include "link/ui/transfercommands.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "state/stbinfo.h"
#include "storecontents.h"
#include "syntheticdb.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// A line that takes everything and answers nothing: the sends here stop at
// the request.
class QuietPort final : public SerialPort {
public:
    // open always succeeds; write reports every byte as written, while read and waitForInput never
    // give anything back, so any exchange gets no reply.
    bool open(const QString &, const SerialSettings &) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override { return bytes.size(); }
    qint64 bytesAvailable() override { return 0; }
    QByteArray read(qint64) override { return {}; }
    void clear() override {}
    bool waitForInput(int) override { return false; }

private:
    bool m_open = false;
};

// Time stays at 0 and sleep returns at once, so no wait in a send holds up the test.
class NoClock final : public Clock {
public:
    qint64 nowMs() override { return 0; }
    void sleep(int) override {}
};

// Gives the index of the first problem of the report whose kind name matches, or -1; the tests use
// it as a row of the list, which holds the problems in the report's order.
int rowOf(const frmCheckDatabase &window, const QString &kind)
{
    for (int i = 0; i < window.report().problems.size(); ++i)
        if (dbcheck::kindName(window.report().problems.at(i).kind) == kind)
            return i;
    return -1;
}

} // namespace

class TestCheckWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fixAllSafeIsOneStepOfUndo();
    void aMergeWithErrorsOpensTheList();
    void unsafeFixAsksFirst();
    void doubleClickGoesToTheRow();
    void sendStopsAtErrors_data();
    void sendStopsAtErrors();

private:
    // m_dir is made afresh in init, so each test's files lie in a folder of their own.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    QAction *item(const QString &name) const { return m_main->menuItem(name); }
    Store &store() const { return *m_main->store(); }
    // Changes made as an edit of the window would make them: one step.
    void edit(const QStringList &statements);
    frmCheckDatabase &openCheck();

    // Held by pointer so that init can replace the folder for every test.
    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    CheckCommands *m_checks = nullptr;
    // Driven by acceptModalDialogs so that modal dialogs opened by the window are accepted;
    // cleanup stops it before the window goes.
    QTimer m_dialogs;
};

// The order matters: the prompt is cleared first so the open's check sees only its own messages,
// the store is handed to the main window, and the commands exist before OPEN is triggered.
void TestCheckWindow::init()
{
    m_prompt.clear();
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    new DocumentCommands(*m_main, m_prompt);
    m_checks = new CheckCommands(*m_main, *m_main, m_prompt);
    testsupport::acceptModalDialogs(m_dialogs);
    QVERIFY(testsupport::writeRecordsDatabase(path(u"db.ssu"_s), testsupport::syntheticRecords(2, 4, 8), 2, 1));
    // Before a database is open there is nothing to check.
    QVERIFY(!item(u"mnuEdit_CheckDatabase"_s)->isEnabled());
    // The chooser returns this path for the next file dialog, so OPEN opens db.ssu without a
    // dialog.
    m_chooser.chooseNext(path(u"db.ssu"_s));
    m_main->button(u"OPEN"_s)->trigger();
    // Opening must show no message at all; on failure the texts are printed joined by "|".
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QVERIFY(item(u"mnuEdit_CheckDatabase"_s)->isEnabled());
}

void TestCheckWindow::cleanup()
{
    // Stopped before the window is deleted so that it does not fire at dialogs being torn down.
    m_dialogs.stop();
    m_main.reset();
}

// Store::exec gives a false value on success; each failing statement is recorded by QVERIFY, which
// returns from this helper only. SetModified then marks the database changed as an edit in the
// window would.
void TestCheckWindow::edit(const QStringList &statements)
{
    for (const QString &sql : statements)
        QVERIFY(!store().exec(sql));
    m_main->SetModified(ssu::Database);
}

// Called again after an edit, it gives a window whose list reflects the database as it is then.
frmCheckDatabase &TestCheckWindow::openCheck()
{
    item(u"mnuEdit_CheckDatabase"_s)->trigger();
    frmCheckDatabase *window = m_checks->checkWindow();
    SETUP_VERIFY(window && window->isVisible());
    return *window;
}

// The edits leave two problems: TV numbers 1, 2, then 13 and up (a gap, a warning), and a
// transponder at 0 with no channel.
void TestCheckWindow::fixAllSafeIsOneStepOfUndo()
{
    frmCheckDatabase &clean = openCheck();
    QCOMPARE(clean.findChild<QLabel *>(u"lblSummary"_s)->text(), u"No problems found."_s);
    QVERIFY(!clean.findChild<QPushButton *>(u"cmdFixAllSafe"_s)->isEnabled());

    // A gap in the TV list and a transponder without channels.
    edit({u"UPDATE SatService SET ChannelNo=ChannelNo+10 WHERE ServiceType=0 AND ChannelNo>2"_s,
          u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,LocalFrequency) "
          u"VALUES (0,9,12603,27500,0,10600)"_s});
    // Taken after the edit, so the Undo below must come back to this broken state, which proves
    // both fixes were one step.
    const QStringList broken = testsupport::storeContents(store());
    frmCheckDatabase &window = openCheck();
    QCOMPARE(window.list()->rowCount(), 2);
    QCOMPARE(window.list()->item(0, 0)->text(), u"Warning"_s);
    // Column 3 holds the fix; row 0 is the gap warning.
    QCOMPARE(window.list()->item(0, 3)->text(), u"Renumber the channels 1 to n"_s);
    QPushButton *fixAll = window.findChild<QPushButton *>(u"cmdFixAllSafe"_s);
    QVERIFY(fixAll->isEnabled());

    fixAll->click();
    QCOMPARE(window.list()->rowCount(), 0);
    QCOMPARE(window.findChild<QLabel *>(u"lblSummary"_s)->text(), u"No problems found."_s);
    QVERIFY(m_main->documentState().bDBModified);
    // Renumbering 1 to n makes the largest TV number the count of TV channels, 7 in this database.
    QCOMPARE(store().scalar(u"SELECT MAX(ChannelNo) FROM SatService WHERE ServiceType=0"_s)->toInt(), 7);

    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(testsupport::storeContents(store()), broken);
}

// checkAfter opens the window only when there are errors: first nothing is wrong, then the gap is
// a warning only.
void TestCheckWindow::aMergeWithErrorsOpensTheList()
{
    // Nothing wrong, or only warnings: nothing opens.
    m_checks->checkAfter(u"the merge"_s);
    QVERIFY(!m_checks->checkWindow());
    edit({u"UPDATE SatService SET ChannelNo=ChannelNo+10 WHERE ServiceType=0 AND ChannelNo>2"_s});
    m_checks->checkAfter(u"the merge"_s);
    QVERIFY(!m_checks->checkWindow());

    // Two channels under one number: an error.
    edit({u"UPDATE SatService SET ChannelNo=1 WHERE ServiceType=0 AND ChannelNo=2"_s});
    m_checks->checkAfter(u"the merge"_s);
    QVERIFY(m_checks->checkWindow() && m_checks->checkWindow()->isVisible());
    QCOMPARE(m_checks->checkWindow()->findChild<QLabel *>(u"lblNote"_s)->text(),
             u"After the merge the database has 1 error(s) and 1 warning(s)."_s);
}

// The copy of TV 1 goes in as TV 8 with its video PID one higher, so it is a duplicate whose fix
// is not safe and asks before removing.
void TestCheckWindow::unsafeFixAsksFirst()
{
    // A copy of TV 1 with a video PID of its own.
    edit({u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
          u"pcrPID,vidPID,audPID,ttxPID) SELECT Longitude,TransportNo,0,8,ServiceName,ServiceID,pmtPID,pcrPID,"
          u"vidPID+1,audPID,ttxPID FROM SatService WHERE ServiceType=0 AND ChannelNo=1"_s});
    frmCheckDatabase &window = openCheck();
    const int row = rowOf(window, u"duplicate-channel"_s);
    QVERIFY(row >= 0);
    QCOMPARE(window.list()->item(row, 3)->text(), u"Remove the channel (asks first)"_s);
    window.selectProblem(row);
    const QStringList before = testsupport::storeContents(store());

    // The queued answer is what the fix's question gets; No must leave the store untouched with
    // exactly one message asked.
    m_prompt.answerNext(prompt::Answer::No);
    window.findChild<QPushButton *>(u"cmdFix"_s)->click();
    QCOMPARE(m_prompt.messages().size(), 1);
    QCOMPARE(m_prompt.messages().first().title, u"Check Database"_s);
    QCOMPARE(testsupport::storeContents(store()), before);

    m_prompt.answerNext(prompt::Answer::Yes);
    window.findChild<QPushButton *>(u"cmdFix"_s)->click();
    QCOMPARE(rowOf(window, u"duplicate-channel"_s), -1);
    // With the copy removed, the count goes back to the 7 TV channels of the database.
    QCOMPARE(store().scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s)->toInt(), 7);
    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(testsupport::storeContents(store()), before);
}

void TestCheckWindow::doubleClickGoesToTheRow()
{
    // Channels above 4 move to 15 and up, so the list has one gap warning; the first channel after
    // the gap is number 15.
    edit({u"UPDATE SatService SET ChannelNo=ChannelNo+10 WHERE ServiceType=0 AND ChannelNo>4"_s});
    frmCheckDatabase &window = openCheck();
    QCOMPARE(window.list()->rowCount(), 1);
    // Emitting the signal stands for the double-click; the view must switch to page 2 with the
    // grid's current row showing 15 in column 2.
    Q_EMIT window.list()->cellDoubleClicked(0, 1);
    QCOMPARE(m_main->databaseView()->currentPage(), 2);
    DisplayGrid *grid = m_main->databaseView()->tvPage()->grid();
    QCOMPARE(grid->displayModel()->text(grid->currentCell().row(), 2), u"15"_s);
    // The note stays empty because the window was opened from the menu, not after a merge.
    QVERIFY(window.findChild<QLabel *>(u"lblNote"_s)->text().isEmpty());
}

// broken says whether a bad frequency is saved first, sendAnyway is the answer to the question on
// errors, asked whether that question must come, and requested whether the send must reach its
// request.
void TestCheckWindow::sendStopsAtErrors_data()
{
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("sendAnyway");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("requested");

    QTest::newRow("no errors") << false << false << false << true;
    QTest::newRow("errors, Cancel") << true << false << true << false;
    QTest::newRow("errors, Send anyway") << true << true << true << true;
}

void TestCheckWindow::sendStopsAtErrors()
{
    QFETCH(bool, broken);
    QFETCH(bool, sendAnyway);
    QFETCH(bool, asked);
    QFETCH(bool, requested);

    // The file on disk is what goes out: the open database saved with a
    // frequency the receiver does not tune, or as it is.
    if (broken) {
        // Frequency 8000 is an error for the check; saving writes it into db.ssu, the file SEND
        // picks below.
        edit({u"UPDATE SatTransponder SET Frequency=8000 WHERE TransportNo=1 AND Longitude=0"_s});
        m_main->button(u"SAVE"_s)->trigger();
    }
    // The session is marked linked to the default receiver without any exchange, so the send gets
    // as far as the check of the file.
    LinkState &link = m_main->linkSession().state();
    link.stbInfo = defaultReceiver();
    link.bLinked = true;
    QVERIFY(verify::setAfterWriting(m_dir->paths().settingsFile(), false));
    TransferCommands commands(*m_main, m_prompt);
    // Every line the send opens is a QuietPort with a NoClock, so no real port is touched.
    commands.setLineFactory(
        [] { return frmXModem::Line{std::make_unique<QuietPort>(), std::make_unique<NoClock>()}; });
    QString question;
    // Stands in for the dialog on errors: keeps the question's text and gives the row's answer.
    commands.setConfirmErrors([&](const QString &text) {
        question = text;
        return sendAnyway;
    });
    bool request = false;
    // Records that the request was reached and refuses it, so a send that goes ahead ends there.
    commands.setRequests(
        [&request](SerialPort &, Clock &, Prompt &, const QByteArray &, const std::atomic_bool &) {
            request = true;
            return linkrequest::RequestResult::Refused;
        },
        {});
    m_prompt.clear();
    m_chooser.chooseNext(path(u"db.ssu"_s));
    m_main->button(u"SEND"_s)->trigger();

    // A question comes exactly when the file has errors; it names the count and the transponder at
    // 8000 MHz.
    QCOMPARE(!question.isEmpty(), asked);
    if (asked)
        QVERIFY2(question.startsWith(u"The check of the database found 1 error(s)"_s) &&
                     question.contains(u"error: 0.0E Sat 1 / TP 1 (8000 MHz"_s),
                 qPrintable(question));
    QCOMPARE(request, requested);
    // The last log entry tells the two ends apart: "failed" when the request was made and refused,
    // "refused" when the user cancelled at the errors; an empty log matches neither.
    const transferlog::Contents record = transferlog::read(transferlog::logFileIn(m_main->folders().strAppPath));
    QCOMPARE(record.entries.isEmpty() ? QString() : record.entries.last().outcome,
             requested ? u"failed"_s : u"refused"_s);
}

QTEST_MAIN(TestCheckWindow)
#include "test_checkwindow.moc"
