// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "interchange/channelcsv.h"
#include "interchange/csvreader.h"
#include "interchange/ui/frmimportsatellites.h"
#include "interchange/ui/interchangecommands.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "store/maintenance.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {
// The test database must hold exactly this many services after opening; init checks it.
constexpr int kServices = 44; // in tests/data/lamedb
}

// The File menu's import, export and reorder commands on a database opened
// in the main window, with the file dialogs scripted.
class TestInterchangeCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void importChosenSatellitesAndSave();
    void exportsCsvAndPdf();
    void appliesReferenceList();
    void refusesBrokenFiles();
    void serviceListAsksAboutDvbS2_data();
    void serviceListAsksAboutDvbS2();
    void importListSearch();
    void updatesTranspondersAsReviewed();
    void importsCsvAsOneStep();

private:
    // The name is appended to folder() as it is, with no separator added.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // Runs handle on every modal dialog that shows until the test ends.
    void onDialogs(std::function<void(QDialog *)> handle) { m_handle = std::move(handle); }
    QAction *menuItem(const QString &name) const { return m_main->findChild<QAction *>(name); }
    // Returns the first column of every row as text. If the query fails to execute, the result is
    // an empty list rather than an error, so callers compare it with what they expect.
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(store().database());
        QStringList out;
        if (query.exec(sql))
            while (query.next())
                out << query.value(0).toString();
        return out;
    }

    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    // Members are destroyed in reverse order of declaration, so m_main goes before m_prompt and
    // m_chooser, which it holds by reference. cleanup also resets it explicitly.
    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
    // chooseNext queues the path that the next file dialog returns.
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    // Polls for a modal dialog every 20 ms. This is how dialogs opened inside a blocking trigger()
    // get answered.
    QTimer m_dialogs;
    std::function<void(QDialog *)> m_handle;
};

void TestInterchangeCommands::init()
{
    // Clears messages left by the previous test, so counts of messages start at zero.
    m_prompt.clear();
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    // The window takes ownership of the store. From here on, store() reaches it through the
    // window.
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    // Both command objects take the window by reference, so they are made after it. The tests
    // reach the actions they use by object name through menuItem.
    new DocumentCommands(*m_main, m_prompt);
    new InterchangeCommands(*m_main, m_prompt, m_chooser);
    // The default answers every dialog with accept, so questions a test does not script take their
    // default answer.
    m_handle = [](QDialog *dialog) { dialog->accept(); };
    // Only a QDialog that is the active modal widget is handed on. Other modal widgets are left
    // alone.
    connect(&m_dialogs, &QTimer::timeout, this, [this] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            m_handle(dialog);
    });
    m_dialogs.start(20);

    // A database of our own service list.
    QVERIFY(testsupport::writeLamedbDatabase(path(u"db.ssu"_s)));
    m_chooser.chooseNext(path(u"db.ssu"_s));
    // Opening must raise no message. If it does, the joined texts are shown in the failure.
    m_main->button(u"OPEN"_s)->trigger();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), kServices);
}

void TestInterchangeCommands::cleanup()
{
    // The timer is stopped first, so the handler cannot run while the window is being destroyed.
    m_dialogs.stop();
    m_main.reset();
}

void TestInterchangeCommands::importChosenSatellitesAndSave()
{
    QVERIFY(menuItem(u"mnuFile_ImportSatellites"_s));
    // Tick 16.0E, new, and 19.2E, already there.
    QStringList shown;
    // Dialogs without the satellite list, such as the closing summary, are just accepted. In the
    // list, 16.0E and 19.2E are ticked, and their texts are kept in list order.
    onDialogs([&](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(u"lstSatellites"_s);
        if (!list)
            return dialog->accept();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            if (item->text().startsWith(u"[16.0E]"_s) || item->text().startsWith(u"[19.2E]"_s)) {
                item->setCheckState(Qt::Checked);
                shown << item->text();
            }
        }
        dialog->findChild<QPushButton *>(u"cmdOk"_s)->click();
    });
    m_chooser.chooseNext(testsupport::dataFile(u"satellites.xml"_s));
    menuItem(u"mnuFile_ImportSatellites"_s)->trigger();
    QCOMPARE(shown.size(), 2);
    // 19.2E comes after 16.0E in the list, and its entry is marked as already in the database.
    QVERIFY(shown.last().contains(u"in the database"_s));
    QCOMPARE(m_prompt.messages().size(), 1);
    QVERIFY2(m_prompt.messages().first().text.startsWith(u"Added 1 satellite"_s),
             qPrintable(m_prompt.messages().first().text));
    // Only 16.0E is new. 19.2E must not be added a second time.
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 4);
    QVERIFY(m_main->documentState().bDBModified);
    // Kept to check that saving and reopening neither loses nor duplicates transponders.
    const int transponders = CountRows(store(), u"FROM SatTransponder"_s);

    // Saved and opened again, the file holds the import and the services.
    m_main->button(u"SAVE"_s)->trigger();
    QVERIFY(!m_main->documentState().bDBModified);
    m_chooser.chooseNext(path(u"db.ssu"_s));
    m_main->button(u"OPEN"_s)->trigger();
    QCOMPARE(CountRows(store(), u"FROM SatNetwork WHERE Longitude=160"_s), 1);
    QCOMPARE(CountRows(store(), u"FROM SatTransponder"_s), transponders);
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), kServices);
}

void TestInterchangeCommands::exportsCsvAndPdf()
{
    // The list type question is answered with its first entry, TV.
    m_chooser.chooseNext(path(u"tv.csv"_s));
    menuItem(u"mnuFile_ExportCsv"_s)->trigger();
    const QByteArray csv = testsupport::readFile(path(u"tv.csv"_s));
    // One CRLF per line: a header line plus one line per TV service (ServiceType 0).
    QCOMPARE(csv.count("\r\n"), CountRows(store(), u"FROM SatService WHERE ServiceType=0"_s) + 1);

    m_chooser.chooseNext(path(u"tv.pdf"_s));
    menuItem(u"mnuFile_ExportPdf"_s)->trigger();
    QVERIFY(testsupport::readFile(path(u"tv.pdf"_s)).startsWith("%PDF"));
    // No tv.pdf.part may be left beside the finished file.
    QVERIFY(!QFileInfo::exists(path(u"tv.pdf.part"_s)));
    QVERIFY(m_prompt.messages().isEmpty());
    // Exporting leaves the document unmodified.
    QVERIFY(!m_main->documentState().bDBModified);
    // The status bar says where the list went.
    QStringList status;
    for (const QLabel *label : m_main->statusBar()->findChildren<QLabel *>())
        status << label->text();
    QVERIFY2(status.contains(u"Channel list exported to "_s + QDir::toNativeSeparators(path(u"tv.pdf"_s))),
             qPrintable(status.join(u'|')));
}

void TestInterchangeCommands::appliesReferenceList()
{
    // Two radio services named first, by name; the rest follow.
    QSqlQuery query(store().database());
    // DESC puts channel 7 first and channel 3 second. The reference file then asks for them as 1
    // and 2, which is the reverse of their current relative order.
    query.exec(u"SELECT ServiceName FROM SatService WHERE ServiceType=1 AND ChannelNo IN (7, 3) ORDER BY ChannelNo DESC"_s);
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    QCOMPARE(names.size(), 2);
    // Each line of the reference file is "number;name".
    testsupport::writeFile(path(u"ref.txt"_s), (u"1;"_s + names[0] + u"\n2;"_s + names[1] + u"\n"_s).toUtf8());
    onDialogs([](QDialog *dialog) {
        // "Radio" in the list type question.
        if (auto *combo = dialog->findChild<QComboBox *>())
            combo->setCurrentIndex(1);
        dialog->accept();
    });
    m_chooser.chooseNext(path(u"ref.txt"_s));
    menuItem(u"mnuFile_ApplyReference"_s)->trigger();
    QCOMPARE(m_prompt.messages().size(), 1);
    QVERIFY(m_main->documentState().bDBModified);
    // After the reference is applied, radio channels 1 and 2 must be the two named services in the
    // file's order.
    query.exec(u"SELECT ServiceName FROM SatService WHERE ServiceType=1 AND ChannelNo<=2 ORDER BY ChannelNo"_s);
    QStringList first;
    while (query.next())
        first << query.value(0).toString();
    QCOMPARE(first, names);
}

void TestInterchangeCommands::refusesBrokenFiles()
{
    // A satellites.xml cut off inside an attribute, and a lamedb whose header says version 3.
    testsupport::writeFile(path(u"broken.xml"_s), "<satellites><sat name=");
    testsupport::writeFile(path(u"lamedb3"_s), "eDVB services /3/\n");
    m_chooser.chooseNext(path(u"broken.xml"_s));
    menuItem(u"mnuFile_ImportSatellites"_s)->trigger();
    m_chooser.chooseNext(path(u"lamedb3"_s));
    menuItem(u"mnuFile_ImportServices"_s)->trigger();
    // Each refusal produces exactly one message, and nothing in the database changes.
    QCOMPARE(m_prompt.messages().size(), 2);
    QVERIFY(m_prompt.messages()[0].text.startsWith(u"The satellite list cannot be read"_s));
    QVERIFY(m_prompt.messages()[1].text.contains(u"versions 4 and 5"_s));
    QVERIFY(!m_main->documentState().bDBModified);
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), kServices);
}

// Three ways through the DVB-S2 question: untick it, tick it, or cancel the import.
void TestInterchangeCommands::serviceListAsksAboutDvbS2_data()
{
    QTest::addColumn<bool>("include");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("left out") << false << false;
    QTest::newRow("included") << true << false;
    QTest::newRow("cancelled") << false << true;
}

// Our list holds DVB-S2 transponders: the import asks first, with the box
// off; the database already holds the list, so its services are found
// there, not added again.
void TestInterchangeCommands::serviceListAsksAboutDvbS2()
{
    QFETCH(bool, include);
    QFETCH(bool, cancel);
    QString shown;
    onDialogs([&](QDialog *dialog) {
        // Only the DVB-S2 question has chkDvbS2, and every other dialog is accepted. The box must
        // start unchecked before the row's choice is set.
        auto *box = dialog->findChild<QCheckBox *>(u"chkDvbS2"_s);
        if (!box)
            return dialog->accept();
        shown = dialog->findChild<QLabel *>(u"lblSummary"_s)->text();
        QVERIFY(!box->isChecked());
        box->setChecked(include);
        dialog->findChild<QPushButton *>(cancel ? u"cmdCancel"_s : u"cmdOk"_s)->click();
    });
    m_chooser.chooseNext(testsupport::lamedbPath());
    menuItem(u"mnuFile_ImportServices"_s)->trigger();
    QVERIFY2(shown.contains(u"2 of the transponders, with 10 service(s), are DVB-S2"_s), qPrintable(shown));
    // The services are already in the database, so the count stays the same in every row, cancel
    // included.
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), kServices);
    if (cancel) {
        QVERIFY(m_prompt.messages().isEmpty());
        QVERIFY(!m_main->documentState().bDBModified);
        return;
    }
    QCOMPARE(m_prompt.messages().size(), 1);
    const QString summary = m_prompt.messages().first().text;
    // Nothing is added because the list is already there. The rest of the summary depends on the
    // choice.
    QVERIFY2(summary.startsWith(u"Added 0 satellites, 0 transponders and 0 services."_s), qPrintable(summary));
    QVERIFY2(summary.contains(include ? u"taken as asked"_s : u"10 services on 2 DVB-S2 transponders left out"_s),
             qPrintable(summary));
    // Updated plus left covers every service the import looked at. That is all 44 when DVB-S2 is
    // taken, and 44 - 10 = 34 when its 10 services are left out.
    const QRegularExpression already(u"Services already there: (\\d+) updated \\(name, PIDs or flags\\), (\\d+) left"_s);
    const QRegularExpressionMatch match = already.match(summary);
    QVERIFY2(match.hasMatch(), qPrintable(summary));
    QCOMPARE(match.captured(1).toInt() + match.captured(2).toInt(), include ? kServices : kServices - 10);
}

void TestInterchangeCommands::importListSearch()
{
    // Names start with the position. The second constructor argument holds 130, the longitude of
    // the Hot Bird entry.
    QList<satellitesxml::Satellite> satellites(3);
    satellites[0] = {u"19.2E Astra 1KR/1L/1M/1N"_s, 192, {}};
    satellites[1] = {u"13.0E Hot Bird"_s, 130, {}};
    satellites[2] = {u"28.2E Astra 2E/2F/2G"_s, 282, {}};
    frmImportSatellites dialog(satellites, {130});
    QListWidget *list = dialog.list();
    // The position is not said twice.
    QCOMPARE(list->item(0)->text().left(30), u"[19.2E] Astra 1KR/1L/1M/1N  (0"_s);
    // The search ignores case: "astra" hides only Hot Bird.
    dialog.findChild<QLineEdit *>(u"txtSearch"_s)->setText(u"astra"_s);
    QVERIFY(!list->item(0)->isHidden());
    QVERIFY(list->item(1)->isHidden());
    QVERIFY(!list->item(2)->isHidden());
    // Select All takes what the search shows.
    dialog.findChild<QPushButton *>(u"cmdAll"_s)->click();
    QCOMPARE(dialog.chosen().size(), 2);
    QCOMPARE(dialog.chosen().last().longitude, 282);
}


// The review shows every change; only the ticked ones are made, as one
// step that Undo takes back whole.
void TestInterchangeCommands::updatesTranspondersAsReviewed()
{
    // A newer list for 19.2E: the first transponder with another rate, one
    // more, and every other one as it is.
    const QString tuning = u"SELECT Frequency||','||Polarization||','||SymbolRate FROM SatTransponder "
                           u"WHERE Longitude=192 ORDER BY TransportNo"_s;
    // Each row is "Frequency,Polarization,SymbolRate" in TransportNo order. At least two are
    // needed, so that one changed row sits among unchanged ones.
    const QStringList before = column(tuning);
    QVERIFY(before.size() >= 2);
    QByteArray xml = "<satellites><sat name=\"19.2E\" position=\"192\">";
    // Frequency and symbol rate are written times 1000, and the first rate is raised by 500 first.
    // Polarization 1 is written as 0 and anything else as 1, so every other transponder must match
    // unchanged. For example, "11362,1,22000" as the first row becomes frequency 11362000,
    // symbol_rate 22500000, polarization 0.
    for (int i = 0; i < before.size(); ++i) {
        const QStringList t = before[i].split(u',');
        xml += "<transponder frequency=\"" + QByteArray::number(t[0].toInt() * 1000) + "\" symbol_rate=\""
            + QByteArray::number((t[2].toInt() + (i == 0 ? 500 : 0)) * 1000) + "\" polarization=\""
            + (t[1] == u"1"_s ? "0" : "1") + "\"/>";
    }
    // One transponder that the database does not have, which the review lists as an Add.
    xml += "<transponder frequency=\"12999000\" symbol_rate=\"27500000\" polarization=\"0\"/></sat></satellites>";
    testsupport::writeFile(path(u"newer.xml"_s), xml);

    QStringList rows;
    // The review dialog has lstChanges. Any other dialog is rejected. Columns 1 and 2 give the
    // kind of change and its transponder, and every Add row is unticked before OK.
    onDialogs([&](QDialog *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(u"lstChanges"_s);
        if (!list)
            return dialog->reject();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            rows << item->text(1) + u' ' + item->text(2);
            if (item->text(1) == u"Add"_s)
                item->setCheckState(0, Qt::Unchecked);
        }
        dialog->findChild<QPushButton *>(u"cmdOk"_s)->click();
    });
    m_chooser.chooseNext(path(u"newer.xml"_s));
    menuItem(u"mnuFile_UpdateTransponders"_s)->trigger();
    // Two rows: the changed first transponder, and the new one with no transponder number yet,
    // hence "Add " with an empty second column.
    QCOMPARE(rows, (QStringList{u"Change TP1"_s, u"Add "_s}));
    QCOMPARE(m_prompt.messages().size(), 1);
    // The unticked Add is not made, so 0 added.
    QCOMPARE(m_prompt.messages().first().text, u"1 transponder(s) changed, 0 added, 0 removed."_s);
    QVERIFY(m_main->documentState().bDBModified);
    // The expected table is before with only the first row's rate 500 higher. Frequency and
    // polarization read back as they were.
    QStringList after = before;
    const QStringList first = before[0].split(u',');
    after[0] = first[0] + u',' + first[1] + u',' + QString::number(first[2].toInt() + 500);
    QCOMPARE(column(tuning), after);

    // A single undo must restore every row and clear the modified flag, which shows the update was
    // one step.
    m_main->undoEdit();
    QCOMPARE(column(tuning), before);
    QVERIFY(!m_main->documentState().bDBModified);
}

void TestInterchangeCommands::importsCsvAsOneStep()
{
    // The TV list (type 0) as the program exports it. It is used both as the source of the edit
    // and as the reference after undo.
    const QByteArray exported = interchange::ChannelListCsv(store(), 0);
    // The second TV channel to the front and renamed, in a ";" file.
    QList<csv::Record> records = csv::read(csv::decode(exported), u',').value_or(QList<csv::Record>{});
    QVERIFY(records.size() > 3);
    // records[0] is the header and records[1] the first channel, so records[2] is the second TV
    // channel. Field 1 is its channel number and field 2 its name.
    records[2].fields[1] = u"1"_s;
    records[2].fields[2] = u"Moved"_s;
    QStringList lines;
    for (const csv::Record &r : std::as_const(records)) {
        QStringList fields;
        // A field is quoted only if it contains ";" or a quote, and inner quotes are doubled, so
        // the ";" file reads back to the same fields.
        for (const QString &f : r.fields)
            fields << (f.contains(u';') || f.contains(u'"') ? u'"' + QString(f).replace(u"\""_s, u"\"\""_s) + u'"' : f);
        lines << fields.join(u';');
    }
    // Lines are joined with CRLF, with no line break after the last row.
    testsupport::writeFile(path(u"edited.csv"_s), lines.join(u"\r\n"_s).toUtf8());

    const QString names = u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s;
    const QStringList before = column(names);
    m_chooser.chooseNext(path(u"edited.csv"_s));
    menuItem(u"mnuFile_ImportCsv"_s)->trigger();
    QCOMPARE(m_prompt.messages().size(), 1);
    // Moving the second channel to 1 also moves the old first channel to 2, hence 2 renumbered.
    // The new name counts as 1 renamed.
    QVERIFY2(m_prompt.messages().first().text.contains(u"2 renumbered, 1 renamed"_s),
             qPrintable(m_prompt.messages().first().text));
    // The new order starts with the moved channel, then the old first, then the old third.
    QCOMPARE(column(names).mid(0, 3), (QStringList{u"Moved"_s, before[0], before[2]}));
    QVERIFY(m_main->documentState().bDBModified);

    // One undo brings back the names, the order and the exported bytes.
    m_main->undoEdit();
    QCOMPARE(column(names), before);
    QCOMPARE(interchange::ChannelListCsv(store(), 0), exported);
}

QTEST_MAIN(TestInterchangeCommands)
#include "test_interchangecommands.moc"
