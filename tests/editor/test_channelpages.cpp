// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channeledits.h"
#include "testdata.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editorfixture.h"
#include "lamedb.h"
#include "store/recordsfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// Tree items keep their node key under this role, such as "S0130" for a satellite and "S0192TP2"
// for a transponder.
constexpr int kKeyRole = Qt::UserRole;

// Two satellites with two transponders each; services are added per test,
// named so that they can be followed through renumbering.
struct Channels : EditorFixture {
    // Transponder frequencies are 11000 plus the transponder number, so transponder 1 reads 11001
    // in the lists.
    Channels()
    {
        addSatellite(1, 130, u"Hotbird"_s);
        addSatellite(2, 192, u"Astra"_s);
        for (int longitude : {130, 192})
            for (int tp = 1; tp <= 2; ++tp)
                addTransponder(longitude, tp, 11000 + tp);
    }
    // Adds channels first to last named prefix plus number, with service id 100 plus the number;
    // of the other fields only audio_mode is 1, all the rest 0.
    void add(int type, int longitude, int tp, int first, int last, const QString &prefix)
    {
        for (int n = first; n <= last; ++n)
            exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
                 u"pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,"
                 u"audio_mode,AudioVol,CASystemID,PCN) VALUES (?,?,?,?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0)"_s,
                 {longitude, tp, type, n, prefix + QString::number(n), 100 + n});
    }
    void favorite(int list, int type, int channel)
    {
        // The 0 fills the second column, the one that otherwise holds the system type.
        exec(u"INSERT INTO FavoriteListMember VALUES (?,0,?,?)"_s, {list, type, channel});
    }
    QStringList services(int type)
    {
        return column(u"SELECT ChannelNo||':'||ServiceName FROM SatService WHERE ServiceType=? ORDER BY ChannelNo"_s,
                      {type});
    }
    // Unlike the order tests, entries are sorted by channel number, so the expected lists follow
    // the services' numbers.
    QStringList favorites(int type)
    {
        return column(u"SELECT f.ListNo||':'||COALESCE(s.ServiceName,'?') FROM FavoriteListMember f LEFT JOIN "
                      u"SatService s ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo WHERE "
                      u"f.ServiceType=? ORDER BY f.ListNo, f.ChannelNo"_s,
                      {type});
    }
};

// Builds the "number:name" list that services() gives for names numbered 1 to n without gaps.
QStringList numbered(const QStringList &names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << QString::number(i + 1) + u':' + names[i];
    return out;
}

// The database window over the fixture's store, shown on a channel page.
struct Window {
    frmDatabase window;
    int type;
    // Page 2 of the window is the TV page and 3 the radio page; the window is shown and exposed
    // before any test clicks or types on it.
    Window(EditorFixture &f, int serviceType = kTV)
        : window(&f.store())
        , type(serviceType)
    {
        window.setPrompt(f.prompt);
        window.resize(1200, 600);
        window.show();
        window.selectPage(serviceType == kTV ? 2 : 3);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ChannelPage *page() { return type == kTV ? window.tvPage() : window.radioPage(); }
    DisplayGrid *grid() { return page()->grid(); }
    // The controls of each page carry the same base object name with this ending.
    QString suffix() const { return type == kTV ? u"TV"_s : u"RD"_s; }
    QPushButton *button(const QString &base)
    {
        return testsupport::child<QPushButton>(&window, base + suffix());
    }
    // The label reads "current row / rows shown", both counted from 1.
    QString counter() { return testsupport::child<QLabel>(&window, u"dataChannel"_s + suffix())->text(); }
    // Reads what the grid shows in column c, row by row, rather than what the store holds.
    QStringList column(int c)
    {
        QStringList out;
        for (int row = 0; row < grid()->displayModel()->rowCount(); ++row)
            out << grid()->displayModel()->text(row, c);
        return out;
    }
    QString current(int c)
    {
        return grid()->displayModel()->text(grid()->currentCell().row(), c);
    }
    // Row whose channel number column shows the number, or whatever find gives when none does.
    int rowOf(int channelNo) { return grid()->displayModel()->find(ChannelNo, QString::number(channelNo)); }
    // The first character typed on the grid opens the cell's editor, which takes focus, and the
    // rest is typed into it; a null result means no editor opened.
    QLineEdit *startTyping(int row, int c, const QString &text)
    {
        grid()->setCurrentCell(row, c);
        grid()->setFocus();
        QTest::keyClicks(grid(), text.left(1));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (editor)
            QTest::keyClicks(editor, text.mid(1));
        return editor;
    }
    void commit(QLineEdit *editor)
    {
        // The QPointer turns null when the editor is deleted, so the wait ends only once Return
        // has closed the editor.
        QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!open);
    }
    // Opens the cell's list (through its button) and takes the entry.
    void choose(int row, int c, const QString &entry)
    {
        grid()->setCurrentCell(row, c);
        grid()->setFocus();
        grid()->openDropDown();
        auto *list = grid()->findChild<DropDownEditor *>();
        QVERIFY(list);
        QTRY_VERIFY(list->view()->isVisible());
        // Entries are looked up by their shown text, so a row names the choice as the user sees
        // it.
        const int index = list->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        list->view()->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        // The drop-down editor is gone once the choice has been taken.
        QTRY_VERIFY(!grid()->findChild<DropDownEditor *>());
    }
};

// Runs script on the next modal dialog once it is shown.
void onDialog(const std::function<void(QDialog *)> &script)
{
    // A zero timer fires on the next turn of the event loop, which is inside the modal dialog's
    // loop, so this must be called before the click that opens the dialog.
    QTimer::singleShot(0, [script] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        script(dialog);
    });
}

void setText(QDialog *dialog, const QString &name, const QString &text)
{
    // Controls are found by object name; a failed check prints the missing name and ends only the
    // dialog script.
    auto *box = dialog->findChild<QLineEdit *>(name);
    QVERIFY2(box, qPrintable(name));
    box->setText(text);
}

void click(QDialog *dialog, const QString &name)
{
    auto *button = dialog->findChild<QPushButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

} // namespace

class TestChannelPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeDatabaseTreeAndLists_data();
    void wholeDatabaseTreeAndLists();
    void emptyStore();
    void typedCells_data();
    void typedCells();
    void clearedNumberIsZero();
    void dropDownChoices();
    void addThroughTheDialog();
    void removeSelectedRows();
    void removeActsOnTheRowShown_data();
    void removeActsOnTheRowShown();
    void nameTypedPastItsLength();
    void clearByNode();
    void moveDownWrapsAndMoveTo();
    void headerSorting();
    void channelManagerRefreshesInPlace();
    void nodesForNewServices();
    void refusals();
};

// Row "ours" loads the project's own lamedb test file; the field data row uses an outside file and
// is skipped when that file is absent.
void TestChannelPages::wholeDatabaseTreeAndLists_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("tv");
    QTest::addColumn<int>("radio");
    QTest::newRow("ours") << false << 34 << 10;
    QTest::newRow("field data") << true << 3216 << 484;
}

void TestChannelPages::wholeDatabaseTreeAndLists()
{
    QFETCH(bool, field);
    QFETCH(int, tv);
    QFETCH(int, radio);
    QString lamedb = testsupport::lamedbPath();
    if (field) {
        lamedb = testsupport::fieldDataFile(u"lamedb"_s);
        if (lamedb.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    }
    EditorFixture f;
    // The lamedb file is turned into a records file in the fixture's folder, and that file is what
    // the store is loaded from.
    testsupport::writeFile(f.dir.folder() + u"db.bin"_s, testsupport::lamedbRecords(lamedb));
    QVERIFY(!LoadRecordsFile(f.prompt, f.dir.folder() + u"db.bin"_s, f.store()).isEmpty());
    const QString tvCount = f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s);
    const QString radioCount = f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=1"_s);
    QCOMPARE(tvCount.toInt(), tv);
    QCOMPARE(radioCount.toInt(), radio);

    Window w(f);
    QTreeWidget *tree = testsupport::child<QTreeWidget>(&w.window, u"tvwListTV"_s);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), u"Network List"_s);
    // Only satellites with at least one service are expected under the root, in longitude order.
    const QStringList satellites = f.column(u"SELECT Longitude FROM SatNetwork WHERE Longitude IN (SELECT Longitude "
                                            u"FROM SatService) ORDER BY Longitude"_s);
    QCOMPARE(root->childCount(), satellites.size());
    const int longitude = satellites.first().toInt();
    QCOMPARE(root->child(0)->text(0),
             SatelliteText(longitude, f.value(u"SELECT SatName FROM SatNetwork WHERE Longitude=?"_s, {longitude})));
    // The first row is current, and the total counts every TV service in the store.
    QCOMPARE(w.counter(), u"1 / "_s + tvCount);
    QCOMPARE(w.grid()->model()->headerData(AudioVol, Qt::Horizontal).toString(), u"Audio Volumn"_s);
    QVERIFY(w.grid()->columnWidth(ServiceName) > w.grid()->columnWidth(Longitude));

    // The first visit of a satellite brings its transponders.
    QCOMPARE(root->child(0)->childCount(), 0);
    // Selecting a satellite adds only the transponders its services use, and the counter narrows
    // to that satellite's TV services.
    w.page()->selectNode(SatelliteKey(longitude));
    QTreeWidgetItem *satellite = root->child(0);
    const QStringList used = f.column(u"SELECT DISTINCT TransportNo FROM SatService WHERE Longitude=? ORDER BY "
                                      u"TransportNo"_s,
                                      {longitude});
    QCOMPARE(satellite->childCount(), used.size());
    QCOMPARE(satellite->child(0)->data(0, kKeyRole).toString(), TransponderKey(longitude, used.first().toInt()));
    QCOMPARE(w.counter(),
             u"1 / "_s + f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0 AND Longitude=?"_s, {longitude}));
    w.page()->selectNode(TransponderKey(longitude, used.first().toInt()));
    const QStringList numbers = w.column(TransportNo);
    // Every row shown under the transponder node carries its transport number.
    QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()), QSet<QString>({used.first()}));
    QCOMPARE(w.column(ChannelNo),
             f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 AND Longitude=? AND TransportNo=? "
                      u"ORDER BY ChannelNo"_s,
                      {longitude, used.first()}));

    w.window.selectPage(3);
    QCOMPARE(testsupport::child<QLabel>(&w.window, u"dataChannelRD"_s)->text(), u"1 / "_s + radioCount);
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestChannelPages::emptyStore()
{
    EditorFixture f;
    {
        // Scoped so the first window is gone before the store is changed and a second window is
        // built over it.
        Window w(f);
        QTreeWidget *tree = testsupport::child<QTreeWidget>(&w.window, u"tvwListTV"_s);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
        QCOMPARE(w.counter(), u"0 / 0"_s);
        // With nothing in the store, none of these four buttons can be used.
        for (const QString &name : {u"cmdMoveTo"_s, u"cmdRemove"_s, u"cmdClear"_s, u"cmdAddNew"_s})
            QVERIFY2(!w.button(name)->isEnabled(), qPrintable(name));
    }
    // A satellite with only radio services shows in the TV tree, with no TV
    // services under it.
    f.addSatellite(1, 130, u"Hotbird"_s);
    f.addTransponder(130, 1, 11000);
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName) "
           u"VALUES (130,1,1,1,'Radio')"_s);
    Window w(f);
    QTreeWidget *tree = testsupport::child<QTreeWidget>(&w.window, u"tvwListTV"_s);
    // The satellite text shows the longitude 130 as 13.0E, and its key below is "S" and the
    // longitude in four digits.
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), u"[13.0E] Hotbird"_s);
    w.page()->selectNode(u"S0130"_s);
    QCOMPARE(w.counter(), u"0 / 0"_s);
    // An empty satellite still allows adding a service, but not moving one.
    QVERIFY(w.button(u"cmdAddNew"_s)->isEnabled());
    QVERIFY(!w.button(u"cmdMoveTo"_s)->isEnabled());
}

// Each typed value goes past its limit and loses its last character, as 8192 becomes 819 and 300
// becomes 30; 65535 fits the CA system id whole, and the apostrophe is dropped from the name.
void TestChannelPages::typedCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::newRow("pid above its limit") << int(pmtPID) << u"8192"_s << u"819"_s << u"pmtPID"_s;
    QTest::newRow("service id above its limit") << int(ServiceID) << u"65536"_s << u"6553"_s << u"ServiceID"_s;
    QTest::newRow("volume") << int(AudioVol) << u"300"_s << u"30"_s << u"AudioVol"_s;
    QTest::newRow("ca system id") << int(CASystemID) << u"65535"_s << u"65535"_s << u"CASystemID"_s;
    QTest::newRow("apostrophe in a name") << int(ServiceName) << u"Rock'n Roll"_s << u"Rockn Roll"_s
                                          << u"ServiceName"_s;
}

void TestChannelPages::typedCells()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    Channels f;
    f.add(kRadio, 130, 1, 1, 3, u"R"_s);
    f.add(kTV, 130, 1, 1, 3, u"T"_s);
    Window w(f, kRadio);
    // Row 1 is radio channel 2, the service the store checks below read back.
    QLineEdit *editor = w.startTyping(1, column, typed);
    QVERIFY(editor);
    w.commit(editor);
    QCOMPARE(w.column(column).at(1), stored);
    // The field name is put into the query text, so it must be a real SatService column.
    QCOMPARE(f.value(u"SELECT "_s + field + u" FROM SatService WHERE ServiceType=1 AND ChannelNo=2"_s), stored);
    // The TV service with the same number is left alone.
    QCOMPARE(f.value(u"SELECT ServiceName||ServiceID||pmtPID||AudioVol FROM SatService WHERE ServiceType=0 AND "
                     u"ChannelNo=2"_s),
             u"T2102"_s + u"00"_s);
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestChannelPages::clearedNumberIsZero()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 2, u"T"_s);
    f.exec(u"UPDATE SatService SET vidPID=77"_s);
    Window w(f);
    w.grid()->setCurrentCell(1, vidPID);
    w.grid()->setFocus();
    // F2 opens the editor with the cell's current text rather than starting from a typed
    // character.
    QTest::keyClick(w.grid(), Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"77"_s);
    editor->selectAll();
    // An emptied number is stored and shown as 0, not left blank.
    QTest::keyClick(editor, Qt::Key_Backspace);
    w.commit(editor);
    QCOMPARE(w.column(vidPID), QStringList({u"77"_s, u"0"_s}));
    QCOMPARE(f.column(u"SELECT vidPID FROM SatService ORDER BY ChannelNo"_s), QStringList({u"77"_s, u"0"_s}));
}

void TestChannelPages::dropDownChoices()
{
    Channels f;
    f.add(kTV, 130, 2, 1, 3, u"T"_s);
    Window w(f);
    // The Lock choice shows as Y in the grid and is stored as 1.
    w.choose(0, ParentLock, u"Lock"_s);
    QCOMPARE(w.column(ParentLock).at(0), u"Y"_s);
    QCOMPARE(f.value(u"SELECT ParentLock FROM SatService WHERE ChannelNo=1"_s), u"1"_s);
    w.choose(1, audio_mode, u"Both right"_s);
    QCOMPARE(f.value(u"SELECT audio_mode FROM SatService WHERE ChannelNo=2"_s), u"3"_s);
    // The transponder list shows each transponder with its frequency, 27500 and Vertical.
    w.choose(1, TransportNo, u"TP1 (11001,27500,Vertical)"_s);
    QCOMPARE(f.value(u"SELECT TransportNo FROM SatService WHERE ChannelNo=2"_s), u"1"_s);
    // Another satellite puts the service on its first transponder.
    w.choose(2, Longitude, u"(0192) Astra"_s);
    QCOMPARE(w.column(Longitude).at(2) + u',' + w.column(TransportNo).at(2), u"192,1"_s);
    QCOMPARE(f.value(u"SELECT Longitude||','||TransportNo FROM SatService WHERE ChannelNo=3"_s), u"192,1"_s);
    // Ctrl+D opens the list of the transponder, lock and scramble columns
    // only.
    w.grid()->setCurrentCell(0, Skip);
    w.grid()->setFocus();
    // Ctrl+D on the Skip column must open no list.
    QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(!w.grid()->findChild<DropDownEditor *>());
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestChannelPages::addThroughTheDialog()
{
    Channels f;
    // Ten channels A1 to A10, with favourites on 5 and 10, so the dialog's next free number is 11
    // and inserting at 5 shifts both entries.
    f.add(kTV, 130, 1, 1, 10, u"A"_s);
    f.favorite(1, kTV, 5);
    f.favorite(1, kTV, 10);
    Window w(f);
    QStringList seen;
    // Runs inside the Add New dialog: it records what the dialog offers, tries a number refused on
    // the second satellite, then an audio volume of 256 that keeps the dialog open, and ends with
    // 12, which closes it.
    onDialog([&](QDialog *dialog) {
        seen << dialog->objectName() << dialog->findChild<QComboBox *>(u"cmbLongitude"_s)->currentText()
             << dialog->findChild<QComboBox *>(u"cmbTransport"_s)->currentText()
             << dialog->findChild<QLineEdit *>(u"txtChannelNo"_s)->text();
        // A satellite without TV services offers only the next free number.
        auto *satellites = dialog->findChild<QComboBox *>(u"cmbLongitude"_s);
        satellites->setCurrentIndex(1);
        seen << dialog->findChild<QLineEdit *>(u"txtChannelNo"_s)->text();
        setText(dialog, u"txtChannelNo"_s, u"5"_s);
        click(dialog, u"cmdOk"_s);
        satellites->setCurrentIndex(0);
        setText(dialog, u"txtChannelNo"_s, u"5"_s);
        // Quotes are taken back as typed, as in the grid's name column.
        auto *name = dialog->findChild<QLineEdit *>(u"txtProgramName"_s);
        QTest::keyClicks(name, u"Fr\"e'sh"_s);
        seen << name->text();
        setText(dialog, u"txtServiceID"_s, u"777"_s);
        setText(dialog, u"txtAudioVol"_s, u"256"_s);
        click(dialog, u"cmdOk"_s);
        seen << (dialog->isVisible() ? u"open"_s : u"closed"_s);
        setText(dialog, u"txtAudioVol"_s, u"12"_s);
        click(dialog, u"cmdOk"_s);
    });
    w.button(u"cmdAddNew"_s)->click();
    // Both satellites offer 11; the typed name shows as "Fresh", without its quotes.
    QCOMPARE(seen, QStringList({u"frmAddNewChannel"_s, u"[013.0] Hotbird"_s, u"TP1 (11001,27500,Vertical)"_s,
                                u"11"_s, u"11"_s, u"Fresh"_s, u"open"_s}));
    // The first refusal names the range 11 to 11 of the satellite without TV services; the second,
    // volume 256, names the range 0 to 255.
    QCOMPARE(f.prompt.texts(),
             QStringList({u"The channel no must in 11 to 11."_s, u"The audio volume must in 0 to 255."_s}));
    QStringList expected{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"Fresh"_s};
    for (int n = 5; n <= 10; ++n)
        expected << u"A"_s + QString::number(n);
    // The new service takes number 5 and A5 to A10 move up one, to 6 to 11.
    QCOMPARE(f.services(kTV), numbered(expected));
    // Favourites follow their services to the new numbers, so they still name A5 and A10.
    QCOMPARE(f.favorites(kTV), QStringList({u"1:A5"_s, u"1:A10"_s}));
    QCOMPARE(f.value(u"SELECT ServiceID||','||AudioVol||','||Longitude||','||TransportNo FROM SatService WHERE "
                     u"ChannelNo=5"_s),
             u"777,12,130,1"_s);
    QCOMPARE(w.current(ServiceName), u"Fresh"_s);
    // The new service is the current row, the fifth of eleven.
    QCOMPARE(w.counter(), u"5 / 11"_s);
}

void TestChannelPages::removeSelectedRows()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 10, u"A"_s);
    for (int n : {2, 3, 6, 9})
        f.favorite(1, kTV, n);
    Window w(f);
    // The current cell's row, here channel 3, is removed along with the selected rows 5 and 6,
    // channels 6 and 7.
    w.grid()->setCurrentCell(2, ServiceName);
    for (int row : {5, 6})
        w.grid()->selectionModel()->select(w.grid()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The queued Yes answers the confirmation that Remove asks.
    f.prompt.answerNext(prompt::Answer::Yes);
    w.button(u"cmdRemove"_s)->click();
    QCOMPARE(f.prompt.messages().at(0).title, u"Remove Selected Channel"_s);
    // The seven left are renumbered 1 to 7 without gaps.
    QCOMPARE(f.services(kTV), numbered({u"A1"_s, u"A2"_s, u"A4"_s, u"A5"_s, u"A8"_s, u"A9"_s, u"A10"_s}));
    // The entry on removed channels 3 and 6 is gone, and A9, now number 6, keeps its entry.
    QCOMPARE(f.favorites(kTV), QStringList({u"1:A2"_s, u"1:A9"_s}));
    QCOMPARE(w.column(ChannelNo), QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
}

void TestChannelPages::removeActsOnTheRowShown_data()
{
    QTest::addColumn<int>("clicked");      // the row clicked first
    QTest::addColumn<int>("key");          // then moved to with Ctrl held
    QTest::addColumn<bool>("deleteKey");   // Delete instead of the button
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("counter");  // what the row counter shows when asked
    QTest::addColumn<QString>("named");    // what the question names after its own text
    QTest::addColumn<QStringList>("left");
    const QStringList all = numbered({u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"A7"_s, u"A8"_s,
                                      u"A9"_s, u"A10"_s, u"A11"_s, u"A12"_s});
    // All but A1, renumbered from 1: the loop swaps each number before the colon for its new
    // position, giving "1:A2" to "11:A12".
    QStringList withoutFirst = all.mid(1);
    for (int i = 0; i < withoutFirst.size(); ++i)
        withoutFirst[i] = QString::number(i + 1) + withoutFirst[i].mid(withoutFirst[i].indexOf(u':'));
    // Rows are counted from 0; key 0 means no key is pressed, and Ctrl+A selects every row, so the
    // question names ten channels and then "... and 2 more".
    QTest::newRow("row 11, Ctrl+Home, Remove") << 10 << int(Qt::Key_Home) << false << true << u"1 / 12"_s
                                               << u"\n\n1  A1"_s << withoutFirst;
    QTest::newRow("row 2, Ctrl+End, Delete") << 1 << int(Qt::Key_End) << true << true << u"12 / 12"_s
                                             << u"\n\n12  A12"_s << all.mid(0, 11);
    QTest::newRow("Delete, No") << 4 << 0 << true << false << u"5 / 12"_s << u"\n\n5  A5"_s << all;
    QTest::newRow("all of them") << 0 << int(Qt::Key_A) << true << true << u"1 / 12"_s
                                 << u"\n\n12 channels:\n1  A1\n"_s + u"2  A2"_s << QStringList();
}

void TestChannelPages::removeActsOnTheRowShown()
{
    QFETCH(int, clicked);
    QFETCH(int, key);
    QFETCH(bool, deleteKey);
    QFETCH(bool, yes);
    QFETCH(QString, counter);
    QFETCH(QString, named);
    QFETCH(QStringList, left);
    Channels f;
    f.add(kTV, 130, 1, 1, 12, u"A"_s);
    Window w(f);
    DisplayGrid *grid = w.grid();
    grid->setFocus();
    grid->scrollTo(grid->model()->index(clicked, ServiceName));
    const QRect cell = grid->visualRect(grid->model()->index(clicked, ServiceName));
    // A real mouse click sets the current row, unlike setCurrentCell in other tests.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(grid->currentCell().row(), clicked);
    if (key != 0)
        QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);
    // The counter shows the row after the Ctrl key, the one that Remove acts on.
    QCOMPARE(w.counter(), counter);

    f.prompt.answerNext(yes ? prompt::Answer::Yes : prompt::Answer::No);
    if (deleteKey)
        QTest::keyClick(grid, Qt::Key_Delete);
    else
        w.button(u"cmdRemove"_s)->click();
    // Exactly one question is asked, whether it is answered Yes or No.
    QCOMPARE(f.prompt.messages().size(), 1);
    const QString question = f.prompt.messages().front().text;
    QVERIFY2(question.startsWith(u"Are you sure to remove the selected channel(s)?"_s + named), qPrintable(question));
    if (key == Qt::Key_A)
        QVERIFY2(question.endsWith(u"\n10  A10\n... and 2 more"_s), qPrintable(question));
    QCOMPARE(f.services(kTV), left);
}

void TestChannelPages::nameTypedPastItsLength()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 3, u"A"_s);
    Window w(f);
    QSignalSpy notices(w.grid(), &DisplayGrid::notice);
    // The name column holds 20 characters; typing 20 raises no notice.
    QLineEdit *editor = w.startTyping(0, ServiceName, QString(20, u'N'));
    QVERIFY(editor);
    QCOMPARE(notices.size(), 0);
    QTest::keyClicks(editor, u"XY"_s);
    QCOMPARE(editor->text(), QString(20, u'N'));
    // Each of the two extra keystrokes is refused with a notice whose text mentions the limit of
    // 20.
    QCOMPARE(notices.size(), 2);
    QVERIFY(notices.front().front().toString().contains(u"20"_s));
    w.commit(editor);
    QCOMPARE(w.current(ServiceName), QString(20, u'N'));
}

void TestChannelPages::clearByNode()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 3, u"T"_s);
    f.add(kRadio, 130, 1, 1, 2, u"R"_s);
    f.add(kRadio, 192, 2, 3, 4, u"Q"_s);
    f.favorite(1, kTV, 2);
    f.favorite(1, kRadio, 3);
    Window w(f, kRadio);
    // The satellite is selected first so its transponder nodes exist before TP2 is selected.
    w.page()->selectNode(u"S0192"_s);
    w.page()->selectNode(u"S0192TP2"_s);
    f.prompt.answerNext(prompt::Answer::No);
    w.button(u"cmdClear"_s)->click();
    // "R" is the key of the tree's root node; clearing it with Yes removes every radio service.
    w.page()->selectNode(u"R"_s);
    f.prompt.answerNext(prompt::Answer::Yes);
    w.button(u"cmdClear"_s)->click();
    // The first question names the satellite and transponder of its node; the root's question
    // names none.
    QCOMPARE(f.prompt.texts(), QStringList({u"Are you sure to remove these channels in [19.2E] Astra, TP2?"_s,
                                            u"Are you sure to remove these channels?"_s}));
    QCOMPARE(f.prompt.messages().at(1).title, u"QUESTION"_s);
    QCOMPARE(f.services(kRadio), QStringList());
    // The radio favourite entry goes with its service, while the TV service and entry with the
    // same number stay.
    QCOMPARE(f.favorites(kRadio), QStringList());
    QCOMPARE(f.services(kTV), numbered({u"T1"_s, u"T2"_s, u"T3"_s}));
    QCOMPARE(f.favorites(kTV), QStringList({u"1:T2"_s}));
    QCOMPARE(w.counter(), u"0 / 0"_s);
}

void TestChannelPages::moveDownWrapsAndMoveTo()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 3, u"A"_s);
    f.add(kTV, 192, 1, 4, 9, u"B"_s);
    f.favorite(2, kTV, 9);
    Window w(f);
    // The satellite node limits the grid to channels 4 to 9, the B services.
    w.page()->selectNode(u"S0192"_s);
    w.grid()->setCurrentCell(w.rowOf(9), ServiceName);
    // Moving the last channel down wraps it to the top of the satellite's own numbers, 4, not of
    // the whole list, and the others shift down one.
    w.window.moveDown();
    QCOMPARE(f.services(kTV), numbered({u"A1"_s, u"A2"_s, u"A3"_s, u"B9"_s, u"B4"_s, u"B5"_s, u"B6"_s, u"B7"_s,
                                        u"B8"_s}));
    QCOMPARE(f.favorites(kTV), QStringList({u"2:B9"_s}));
    QCOMPARE(w.current(ServiceName), u"B9"_s);
    w.window.moveUp();
    // Moving the top channel up wraps it back to the end, number 9.
    QCOMPARE(f.services(kTV).at(8), u"9:B9"_s);

    // Move To: only within the numbers of the service's own satellite.
    w.grid()->setCurrentCell(w.rowOf(8), ServiceName);
    QString current;
    // A target of 2 is outside the satellite's numbers 4 to 9 and is refused with a warning; 5 is
    // taken and shifts B5 to B7 up one.
    onDialog([&](QDialog *dialog) {
        current = dialog->findChild<QLabel *>(u"lblCurrentChannel"_s)->text();
        setText(dialog, u"txtMoveTo"_s, u"2"_s);
        click(dialog, u"cmdOk"_s);
        setText(dialog, u"txtMoveTo"_s, u"5"_s);
        click(dialog, u"cmdOk"_s);
    });
    w.button(u"cmdMoveTo"_s)->click();
    QCOMPARE(current, u"8"_s);
    QCOMPARE(f.prompt.texts(), QStringList({u"The channel only can move to 4 to 9."_s}));
    QCOMPARE(f.prompt.messages().at(0).title, u"Warning!!"_s);
    QCOMPARE(f.services(kTV), numbered({u"A1"_s, u"A2"_s, u"A3"_s, u"B4"_s, u"B8"_s, u"B5"_s, u"B6"_s, u"B7"_s,
                                        u"B9"_s}));
    QCOMPARE(w.current(ServiceName), u"B8"_s);
}

void TestChannelPages::headerSorting()
{
    Channels f;
    f.add(kTV, 192, 2, 1, 1, u"Beta"_s);
    f.add(kTV, 130, 2, 2, 2, u"Alpha"_s);
    f.add(kTV, 130, 1, 3, 3, u"Gamma"_s);
    Window w(f);
    QHeaderView *header = w.grid()->horizontalHeader();
    // Clicks just inside the left edge of the column's header section.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickHeader(ServiceName);
    QCOMPARE(w.column(ServiceName), QStringList({u"Alpha2"_s, u"Beta1"_s, u"Gamma3"_s}));
    clickHeader(ServiceName);
    // A second click reverses the name order, Gamma3, Beta1, Alpha2.
    QCOMPARE(w.column(ChannelNo), QStringList({u"3"_s, u"1"_s, u"2"_s}));
    clickHeader(TransportNo);
    // Gamma3, on transponder 1, comes first, ahead of the two services on transponder 2.
    QCOMPARE(w.column(ChannelNo), QStringList({u"3"_s, u"2"_s, u"1"_s}));
}

void TestChannelPages::channelManagerRefreshesInPlace()
{
    Channels f;
    f.add(kRadio, 130, 1, 1, 5, u"R"_s);
    Window w(f, kRadio);
    // Row 3 is radio channel 4, and it must stay the current row after the manager closes.
    w.grid()->setCurrentCell(3, Skip);
    // Radio channel 4 is moved to "Skip:" in the manager and applied with OK.
    QString opened;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Returns early without a modal dialog, so a failed open shows in the opened check below.
        if (!dialog)
            return;
        opened = dialog->objectName();
        // The list and button names end in 3, the same number on both, for the tab that the check
        // below reads back as the Skip flag.
        auto *unset = dialog->findChild<QListWidget *>(u"lstUnset3"_s);
        const QList<QListWidgetItem *> found = unset->findItems(u"0004 R4"_s, Qt::MatchExactly);
        if (!found.isEmpty())
            found.first()->setSelected(true);
        dialog->findChild<QPushButton *>(u"cmdToRight3"_s)->click();
        dialog->findChild<QPushButton *>(u"cmdOk"_s)->click();
    });
    w.window.channelManager();
    QCOMPARE(opened, u"frmChannelManager"_s);
    QCOMPARE(f.value(u"SELECT ChannelNo FROM SatService WHERE Skip=1"_s), u"4"_s);
    // The grid shows the new flag without a reload, and the current row and counter are kept.
    QCOMPARE(w.column(Skip), QStringList({u"N"_s, u"N"_s, u"N"_s, u"Y"_s, u"N"_s}));
    QCOMPARE(w.grid()->currentCell().row(), 3);
    QCOMPARE(w.counter(), u"4 / 5"_s);
}

void TestChannelPages::nodesForNewServices()
{
    Channels f;
    f.add(kTV, 130, 1, 1, 2, u"A"_s);
    f.add(kTV, 192, 2, 3, 3, u"B"_s);
    // Astra 2 has neither services nor transponders here, and Eutelsat has a transponder but no
    // services.
    f.addSatellite(3, 282, u"Astra 2"_s);
    f.addSatellite(4, 160, u"Eutelsat"_s);
    f.addTransponder(160, 1, 11200);
    Window w(f);
    QTreeWidget *tree = testsupport::child<QTreeWidget>(&w.window, u"tvwListTV"_s);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    const auto keys = [](QTreeWidgetItem *parent) {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->data(0, kKeyRole).toString();
        return out;
    };
    // With the root selected the selection stays, and the node goes in
    // longitude order.
    QCOMPARE(w.page()->EnsureChannelNode(160, 1), u"R"_s);
    QCOMPARE(keys(root), QStringList({u"S0130"_s, u"S0160"_s, u"S0192"_s}));
    QCOMPARE(root->child(1)->text(0), u"[16.0E] Eutelsat"_s);
    // An opened satellite gets the new transponder node in number order;
    // the satellite itself stays selected, it shows the new service too.
    w.page()->selectNode(u"S0192"_s);
    // Only transponder 2 has a service on Astra at this point.
    QCOMPARE(keys(root->child(2)), QStringList({u"S0192TP2"_s}));
    f.add(kTV, 192, 1, 4, 4, u"B"_s);
    QCOMPARE(w.page()->EnsureChannelNode(192, 1), u"S0192"_s);
    QCOMPARE(keys(root->child(2)), QStringList({u"S0192TP1"_s, u"S0192TP2"_s}));
    // Transponder nodes in the tree show their frequency and rate with units, unlike the grid's
    // list.
    QCOMPARE(root->child(2)->child(0)->text(0), u"TP1 (11001 MHz,27500 KS,Vertical)"_s);
    // A satellite never opened gets no transponder node; an unknown one
    // gets no node at all.
    QCOMPARE(w.page()->EnsureChannelNode(130, 2), u"S0192"_s);
    QCOMPARE(keys(root->child(0)), QStringList());
    QCOMPARE(w.page()->EnsureChannelNode(282, 1), u"S0282"_s);
    // Longitude 450 has no satellite in the store, so no node is added for it.
    QCOMPARE(w.page()->EnsureChannelNode(450, 1), u"S0192"_s);
    QCOMPARE(keys(root), QStringList({u"S0130"_s, u"S0160"_s, u"S0192"_s, u"S0282"_s}));
}

void TestChannelPages::refusals()
{
    Channels f;
    Window w(f);
    // No channel to move.
    w.window.moveTo();
    // A full service list is refused before the dialog opens.
    f.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
           u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName) "
           u"SELECT 130,1,i%2,(i+1)/2,'S' FROM n"_s);
    w.window.refresh();
    // Add New is refused before any dialog opens, which is why no dialog script is set up.
    w.button(u"cmdAddNew"_s)->click();
    QCOMPARE(f.prompt.texts(), QStringList({u"Please select one channel."_s, u"The service list is full!!"_s}));
    QCOMPARE(f.prompt.messages().at(0).title, u"Move To..."_s);
    QCOMPARE(f.prompt.messages().at(1).title, u"Add New Service"_s);
    // The refusal added no service.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService"_s), u"20000"_s);
}

QTEST_MAIN(TestChannelPages)
#include "test_channelpages.moc"
