// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmaddnewnetwork.h"
#include "editor/ui/frmdatabase.h"
#include "editor/ui/frmmotorsetting.h"
#include "editor/networkedits.h"
#include "editor/ui/networkpage.h"
#include "editor/transponderedits.h"
#include "editor/ui/transponderpage.h"
#include "editorfixture.h"
#include "widgets/viewmemory.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTimer>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// The database window over the fixture's store, shown, on the given page.
struct Window {
    frmDatabase window;
    explicit Window(EditorFixture &f, int page = 0)
        : window(&f.store())
    {
        window.setPrompt(f.prompt);
        window.resize(1000, 500);
        window.show();
        // The page is chosen after show(). Page 0 is the network grid and page 1 the transponder
        // grid, as grid() and counter() read it.
        window.selectPage(page);
        // Waits until the window is really on screen, so that later key presses, focus changes and
        // header mouse clicks reach laid-out widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    DisplayGrid *grid()
    {
        // Any page other than 0 gives the transponder grid, so grid() is only meaningful on pages
        // 0 and 1.
        return window.currentPage() == 0 ? window.networkPage()->grid() : window.transponderPage()->grid();
    }
    QString counter()
    {
        // Each page has its own position label. The text is "current / total", with the current
        // row counted from 1.
        return testsupport::child<QLabel>(&window, window.currentPage() == 0 ? u"DataNetwork"_s
                                                                               : u"dataTransport"_s)
            ->text();
    }
    // Reads the display model's text row by row, so the list follows the rows as sorted on screen.
    // It holds shown strings, such as "ON" rather than the stored "1".
    QStringList column(int c)
    {
        QStringList out;
        for (int row = 0; row < grid()->displayModel()->rowCount(); ++row)
            out << grid()->displayModel()->text(row, c);
        return out;
    }
    // Returns null when the first key opens no line editor, and callers QVERIFY the result. Only
    // keys after the first go through the editor's per-keystroke checks: for example, "40" typed
    // into the motor position column ends as "4".
    QLineEdit *startTyping(int row, int c, const QString &first)
    {
        grid()->setCurrentCell(row, c);
        grid()->setFocus();
        // The first key starts the edit, the others go to the editor.
        QTest::keyClicks(grid(), first.left(1));
        // qobject_cast gives null when focus landed on something other than a QLineEdit, such as
        // the grid itself when no edit started.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (editor)
            QTest::keyClicks(editor, first.mid(1));
        return editor;
    }
    // Enter takes the typed text (once the grid gets round to it).
    void commit(QLineEdit *editor)
    {
        // The QPointer turns null once the editor object is destroyed. Deletion is deferred, so
        // QTRY_VERIFY keeps running the event loop until the grid has closed the editor and stored
        // the value.
        QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!open);
    }
    // Opens the current cell's list with Ctrl+D and takes the entry.
    void choose(int row, int c, const QString &entry)
    {
        grid()->setCurrentCell(row, c);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_D, Qt::ControlModifier);
        // The list is looked up as a child of the grid, so it exists only while a drop-down edit
        // is open.
        auto *list = grid()->findChild<DropDownEditor *>();
        QVERIFY(list);
        // The popup view appears after events are processed, so it is polled for rather than
        // checked at once.
        QTRY_VERIFY(list->view()->isVisible());
        // findText gives -1 for an entry the list lacks, which fails the test here instead of
        // picking the wrong row.
        const int index = list->findText(entry);
        QVERIFY(index >= 0);
        list->view()->setCurrentIndex(list->model()->index(index, 0));
        // Selecting in the view and pressing Return takes the entry the way a user would, rather
        // than setting the combo index directly.
        QTest::keyClick(list->view(), Qt::Key_Return);
        // Waiting for the editor to disappear ensures the choice has been committed before the
        // store is queried.
        QTRY_VERIFY(!grid()->findChild<DropDownEditor *>());
    }
};

} // namespace

class TestDatabasePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchTypeChange_data();
    void switchTypeChange();
    void motorSettingDialog();
    void motorSettingCancelWritesNothing();
    void motorSelectDialog();
    void pageCaptions();
    void satellitesShownWithCounter();
    void sortToggleKeepsTheSatellite();
    void dropDownChoiceIsStored();
    void typingIsCheckedPerKeystroke_data();
    void typingIsCheckedPerKeystroke();
    void removeSelectedSatellites();
    void addNewNetworkDialog_data();
    void addNewNetworkDialog();
    void transponderTreeAndRoot();
    void frequencyEditSetsBand();
    void polarizationByCtrlD();
    void headerArrowFollowsTheSort();
    void columnsKeptBetweenRuns();
    void moveSatelliteByDialogAndArrows();
    void clearRemovesEverySatellite();
    void addTransponderThroughDialog();
};

void TestDatabasePages::pageCaptions()
{
    EditorFixture f;
    // The window is never shown, because only the tab texts are read. The expected captions keep
    // their trailing spaces and are compared exactly.
    frmDatabase window(&f.store());
    auto *tabs = testsupport::child<QTabWidget>(&window, u"SSTabDB"_s);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    QCOMPARE(captions, QStringList({u"Network      "_s, u"Transponder    "_s, u"TV Channel"_s, u"Radio Channel"_s}));
}

void TestDatabasePages::satellitesShownWithCounter()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    // addThreeSatellites gives Hotbird at 130, Astra at 192 and Astra 2 at 282, numbered 1 to 3,
    // each with 5150 as its LNB, as these assertions show.
    QCOMPARE(w.column(network::SatName), QStringList({u"Hotbird"_s, u"Astra"_s, u"Astra 2"_s}));
    QCOMPARE(w.column(network::LNB), QStringList({u"5150"_s, u"5150"_s, u"5150"_s}));
    QCOMPARE(w.grid()->model()->headerData(network::LNB_Hi, Qt::Horizontal).toString(), u"LNB High Freq.(MHz)"_s);
    // A fresh grid starts on row 0, so the counter reads 1 of 3. Moving to row 2 turns it into 3 /
    // 3.
    QCOMPARE(w.counter(), u"1 / 3"_s);
    w.grid()->setCurrentCell(2, network::SatName);
    QCOMPARE(w.counter(), u"3 / 3"_s);
    QVERIFY(testsupport::child<QPushButton>(&w.window, u"cmdRemove"_s)->isEnabled());
    // No database file is open: nothing may be added.
    QVERIFY(!testsupport::child<QPushButton>(&w.window, u"cmdAddNew"_s)->isEnabled());
}

void TestDatabasePages::sortToggleKeepsTheSatellite()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    w.grid()->setCurrentCell(1, network::SatName); // Astra at 192
    // Emitting sectionClicked directly skips the mouse, so only the slot connected to that signal
    // is exercised.
    const auto click = [&](int column) { Q_EMIT w.grid()->horizontalHeader()->sectionClicked(column); };
    // Rows move when sorted, so the current satellite is recognised by its longitude rather than
    // by its row number.
    const QString currentLongitude = u"192"_s;

    // The first click sorts ascending and the second descending, and each time the current cell
    // follows Astra to its new row.
    click(network::SatName);
    QCOMPARE(w.column(network::SatName), QStringList({u"Astra"_s, u"Astra 2"_s, u"Hotbird"_s}));
    QCOMPARE(w.grid()->displayModel()->text(w.grid()->currentCell().row(), network::Longitude), currentLongitude);
    click(network::SatName);
    QCOMPARE(w.column(network::SatName), QStringList({u"Hotbird"_s, u"Astra 2"_s, u"Astra"_s}));
    QCOMPARE(w.grid()->displayModel()->text(w.grid()->currentCell().row(), network::Longitude), currentLongitude);
    click(network::SatName);
    QCOMPARE(w.column(network::SatName), QStringList({u"Astra"_s, u"Astra 2"_s, u"Hotbird"_s}));
    // Another column starts ascending again.
    click(network::Longitude);
    // After Longitude was clicked, SatName is a new column again and sorts ascending, not
    // descending.
    click(network::SatName);
    QCOMPARE(w.column(network::SatName), QStringList({u"Astra"_s, u"Astra 2"_s, u"Hotbird"_s}));

    // Field Order sorts by the current cell's column and keeps it current.
    w.grid()->setCurrentCell(0, network::Longitude);
    w.window.networkPage()->fieldOrder();
    // Sorted by longitude the order is 130, 192, 282, and the current column stays Longitude.
    QCOMPARE(w.column(network::Longitude), QStringList({u"130"_s, u"192"_s, u"282"_s}));
    QCOMPARE(w.grid()->currentIndex().column(), int(network::Longitude));
}

void TestDatabasePages::dropDownChoiceIsStored()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);

    w.choose(1, network::Tone22K, u"ON"_s);
    // The column name starts with a digit, so it must be quoted in SQL. "ON" is stored as 1 on the
    // satellite and on both of its transponders.
    QCOMPARE(f.value(u"SELECT \"22KTone\" FROM SatNetwork WHERE Longitude=192"_s), u"1"_s);
    QCOMPARE(f.column(u"SELECT Tone22K FROM SatTransponder WHERE Longitude=192"_s), QStringList({u"1"_s, u"1"_s}));
    QCOMPARE(w.grid()->displayModel()->text(1, network::Tone22K), u"ON"_s);

    // Universal brings its two oscillators, and the transponders follow the LNB.
    w.choose(1, network::LNBType, u"Universal"_s);
    // Universal is stored as LNB type 2 with 9750 and 10600, and each transponder's LocalFrequency
    // takes the low oscillator.
    QCOMPARE(f.value(u"SELECT LNBType||','||LNB||','||LNB_Hi FROM SatNetwork WHERE Longitude=192"_s),
             u"2,9750,10600"_s);
    QCOMPARE(f.column(u"SELECT LocalFrequency FROM SatTransponder WHERE Longitude=192"_s),
             QStringList({u"9750"_s, u"9750"_s}));
    // The slice of three assumes LNBType, LNB and LNB_Hi are adjacent columns in that order.
    QCOMPARE(w.grid()->displayModel()->rowTexts(1).mid(network::LNBType, 3),
             QStringList({u"Universal"_s, u"9750"_s, u"10600"_s}));
    // The display table holds it too: a sort shows the same.
    Q_EMIT w.grid()->horizontalHeader()->sectionClicked(network::Longitude);
    // Sorted by longitude, Astra is row 1 again. The other two satellites still show "---" as
    // their high oscillator.
    QCOMPARE(w.column(network::LNB_Hi), QStringList({u"---"_s, u"10600"_s, u"---"_s}));
}

void TestDatabasePages::typingIsCheckedPerKeystroke_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");  // the editor's text after the keys
    QTest::addColumn<QString>("field");
    // "stored" is the SatNetwork field's value after Enter. It equals "shown", because refused
    // keys never reach the store.
    QTest::addColumn<QString>("stored");

    // "4" is accepted and the following "0" refused, so the editor holds "4".
    QTest::newRow("motor 40") << int(network::MotorPosition) << u"40"_s << u"4"_s << u"MotorPosition"_s << u"4"_s;
    // Both quote characters are dropped as they are typed, leaving "OSat1".
    QTest::newRow("apostrophe") << int(network::SatName) << u"O'Sat\"1"_s << u"OSat1"_s << u"SatName"_s
                                << u"OSat1"_s;
    // The fifth "9" is refused, so "9999" is what gets written.
    QTest::newRow("LNB over 65535") << int(network::LNB) << u"99999"_s << u"9999"_s << u"LNB"_s << u"9999"_s;
    // "1" is taken and "2" is refused.
    QTest::newRow("tone burst 0/1") << int(network::DiSEqC_Toneburst) << u"12"_s << u"1"_s << u"DiSEqC_Toneburst"_s
                                    << u"1"_s;
}

void TestDatabasePages::typingIsCheckedPerKeystroke()
{
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    // Row 0 is Hotbird, which is why the stored value is read back WHERE Longitude=130.
    QLineEdit *editor = w.startTyping(0, column, keys);
    QVERIFY(editor);
    QCOMPARE(editor->text(), shown);
    w.commit(editor);
    QCOMPARE(f.value(u"SELECT "_s + field + u" FROM SatNetwork WHERE Longitude=130"_s), stored);
    // Refusing a keystroke shows no message; it just does not appear in the editor.
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestDatabasePages::removeSelectedSatellites()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    auto *selection = w.grid()->selectionModel();
    w.grid()->setCurrentCell(0, network::SatName);
    // Row 0 is selected by becoming current, and row 2 is added as a whole row, so Hotbird and
    // Astra 2 are removed and only Astra remains.
    selection->select(w.grid()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The queued answer is given to the next prompt the window raises, here the removal
    // confirmation.
    f.prompt.answerNext(prompt::Answer::Yes);
    testsupport::child<QPushButton>(&w.window, u"cmdRemove"_s)->click();
    QCOMPARE(f.prompt.messages().value(0).title, u"Remove Selected Satellite(s)"_s);
    QCOMPARE(w.column(network::SatName), QStringList({u"Astra"_s}));
    // The remaining satellite is renumbered from 2 to 1, so satellite numbers stay contiguous
    // after a removal.
    QCOMPARE(f.column(u"SELECT SatNo||':'||Longitude FROM SatNetwork"_s), QStringList({u"1:192"_s}));
    QCOMPARE(w.counter(), u"1 / 1"_s);

    // With No answered, remove() leaves the single row in place.
    f.prompt.answerNext(prompt::Answer::No);
    w.window.remove();
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), u"1"_s);
}

void TestDatabasePages::addNewNetworkDialog_data()
{
    QTest::addColumn<QString>("longitude"); // typed, key by key
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");     // the longitude box after typing
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("message");

    // The apostrophe in the name is accepted here but must not survive into SatelliteName().
    QTest::newRow("new") << u"130"_s << u"Hot'bird"_s << u"130"_s << true << u""_s;
    // "360" is accepted. The next "0" would make 3600, which is beyond 3599, and is refused, and
    // so is the final "1".
    QTest::newRow("beyond 3599 taken back") << u"36001"_s << u"X"_s << u"360"_s << false << u""_s;
    // The letter is dropped and "3" follows "1", giving 13, which is still a valid entry.
    QTest::newRow("letter taken back") << u"1a3"_s << u"X"_s << u"13"_s << true << u""_s;
    // 192 is already taken by Astra, which the fixture adds just below.
    QTest::newRow("exists") << u"192"_s << u"Astra"_s << u"192"_s << false << u"Longitude Value 192 has Exist!"_s;
    // An empty longitude counts as a cancel with no message, unlike an existing one.
    QTest::newRow("empty is a cancel") << u""_s << u"X"_s << u""_s << false << u""_s;
}

void TestDatabasePages::addNewNetworkDialog()
{
    QFETCH(QString, longitude);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, confirmed);
    QFETCH(QString, message);
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    // The dialog works on the fixture's prompt and store directly, without the database window.
    frmAddNewNetwork dialog(f.prompt, f.store());
    QCOMPARE(dialog.windowTitle(), u"Add New Network"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *txtLongitude = testsupport::child<QLineEdit>(&dialog, u"txtLongitude"_s);
    auto *txtSatName = testsupport::child<QLineEdit>(&dialog, u"txtSatName"_s);
    QTest::keyClicks(txtLongitude, longitude);
    QCOMPARE(txtLongitude->text(), shown);
    // Only the "beyond 3599" row stops here. "letter taken back" differs too but is confirmed, so
    // it goes on to OK.
    if (shown != longitude && !confirmed)
        return; // a refused keystroke is all there is to see
    QTest::keyClicks(txtSatName, name);
    testsupport::child<QPushButton>(&dialog, u"cmdOK"_s)->click();
    // The prompt texts are joined with '|', so an empty string means no message was shown.
    QCOMPARE(f.prompt.texts().join(u'|'), message);
    QCOMPARE(dialog.Cancel(), !confirmed);
    // A refused longitude keeps the dialog open.
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
    if (confirmed) {
        // On success the dialog reports the longitude as the box shows it, e.g. 13 for the "1a3"
        // row.
        QCOMPARE(int(dialog.Longitude()), shown.toInt());
        QVERIFY(!dialog.SatelliteName().contains(u'\''));
    } else {
        // Both cancel and a refused longitude leave the results zero and empty.
        QCOMPARE(int(dialog.Longitude()), 0);
        QCOMPARE(dialog.SatelliteName(), QString());
    }
}

void TestDatabasePages::transponderTreeAndRoot()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f, 1);
    QTreeWidget *tree = w.window.transponderPage()->tree();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), u"Networks"_s);
    // Each child is named from its longitude in tenths of a degree, so 192 reads "[19.2E]",
    // followed by the satellite name.
    QCOMPARE(root->child(1)->text(0), u"[19.2E] Astra"_s);
    // The first satellite comes up.
    QCOMPARE(w.column(transponder::Longitude), QStringList({u"130"_s, u"130"_s}));
    QCOMPARE(w.counter(), u"1 / 2"_s);
    auto *add = testsupport::child<QPushButton>(&w.window, u"cmdAddnewT"_s);
    QVERIFY(add->isEnabled());

    // While a single satellite is shown, its Longitude column says nothing new and stays hidden;
    // choosing the root reveals it.
    QVERIFY(w.grid()->isColumnHidden(transponder::Longitude));
    Q_EMIT tree->itemClicked(root, 0);
    // Three satellites with two transponders each give 6 rows.
    QCOMPARE(w.grid()->displayModel()->rowCount(), 6);
    // Every satellite's rows: each says which satellite it is on, as the
    // tree names it, and the column sorts by satellite.
    QVERIFY(!w.grid()->isColumnHidden(transponder::Longitude));
    QCOMPARE(w.grid()->model()->headerData(transponder::Longitude, Qt::Horizontal).toString(), u"Satellite"_s);
    // These texts come from model() data, where the Longitude column shows the tree's satellite
    // label. displayModel()->text gives the raw "192" instead.
    const auto shown = [&w] {
        QStringList out;
        for (int row = 0; row < w.grid()->model()->rowCount(); ++row)
            out << w.grid()->model()->index(row, transponder::Longitude).data().toString() + u" TP"_s
                    + w.grid()->model()->index(row, transponder::TransportNo).data().toString();
        return out;
    };
    QCOMPARE(shown().first(), u"[13.0E] Hotbird TP1"_s);
    // One click sorts ascending by satellite and within each by transponder number; a second click
    // reverses it, putting Astra 2 first.
    Q_EMIT w.grid()->horizontalHeader()->sectionClicked(transponder::Longitude);
    QCOMPARE(shown(), QStringList({u"[13.0E] Hotbird TP1"_s, u"[13.0E] Hotbird TP2"_s, u"[19.2E] Astra TP1"_s,
                                   u"[19.2E] Astra TP2"_s, u"[28.2E] Astra 2 TP1"_s, u"[28.2E] Astra 2 TP2"_s}));
    Q_EMIT w.grid()->horizontalHeader()->sectionClicked(transponder::Longitude);
    QCOMPARE(shown().first(), u"[28.2E] Astra 2 TP1"_s);
    // The root is no satellite: nothing can be added to it or cleared from it.
    QVERIFY(!add->isEnabled());
    QVERIFY(!testsupport::child<QPushButton>(&w.window, u"cmdClearT"_s)->isEnabled());
    // Removing transponders stays possible under the root, because rows from any satellite can be
    // selected.
    QVERIFY(testsupport::child<QPushButton>(&w.window, u"cmdRemT"_s)->isEnabled());
}

void TestDatabasePages::frequencyEditSetsBand()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f, 1);
    // Clicking the root shows every satellite's transponders, so row 1 belongs to another
    // satellite than row 0.
    Q_EMIT w.window.transponderPage()->tree()->itemClicked(w.window.transponderPage()->tree()->topLevelItem(0), 0);
    // Row 1 is the first transponder of 192 (all are shown by number); its
    // edit must reach that satellite.
    QCOMPARE(w.grid()->displayModel()->text(1, transponder::Longitude), u"192"_s);
    // The sixth digit is refused, leaving "38000". setText then puts "3800" in without keystrokes
    // before the commit.
    QLineEdit *editor = w.startTyping(1, transponder::Frequency, u"380000"_s);
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"38000"_s);
    editor->setText(u"3800"_s);
    w.commit(editor);
    // The band is derived from the committed frequency: 3800 gives "C", while 11700 gives "Ku" in
    // addTransponderThroughDialog.
    QCOMPARE(w.grid()->displayModel()->text(1, transponder::Band), u"C"_s);
    QCOMPARE(f.value(u"SELECT Frequency FROM SatTransponder WHERE Longitude=192 AND TransportNo=1"_s), u"3800"_s);
    // Only the edited transponder took the new frequency; no other row was written.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder WHERE Frequency=3800"_s), u"1"_s);
}

void TestDatabasePages::polarizationByCtrlD()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f, 1);
    const QString before = w.grid()->displayModel()->text(0, transponder::Polarization);
    // Picking whichever value differs from the current one makes the choice a real change,
    // whatever the fixture stored.
    const QString other = before == u"Vertical"_s ? u"Horizontal"_s : u"Vertical"_s;
    w.choose(0, transponder::Polarization, other);
    QCOMPARE(w.grid()->displayModel()->text(0, transponder::Polarization), other);
    // Vertical is stored as 0 and Horizontal as 1.
    QCOMPARE(f.value(u"SELECT Polarization FROM SatTransponder WHERE Longitude=130 AND TransportNo=1"_s),
             other == u"Vertical"_s ? u"0"_s : u"1"_s);
    // Ctrl+D opens no list in the other columns of this grid.
    w.grid()->setCurrentCell(0, transponder::Frequency);
    QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
    // No DropDownEditor child exists after Ctrl+D, so the key opened nothing in this column.
    QVERIFY(!w.grid()->findChild<DropDownEditor *>());
}

void TestDatabasePages::headerArrowFollowsTheSort()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    QHeaderView *header = w.grid()->horizontalHeader();
    const auto arrow = [header] { return std::pair{header->sortIndicatorSection(), header->sortIndicatorOrder()}; };
    // The click is a real mouse press at the middle of the section, so it goes through
    // QHeaderView's own handling, unlike the sectionClicked emits elsewhere.
    const auto click = [header](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    QVERIFY(header->isSortIndicatorShown());
    // A freshly filled grid is in SatNo order, ascending.
    QCOMPARE(arrow(), std::pair(int(network::SatNo), Qt::AscendingOrder));
    click(network::SatName);
    QCOMPARE(arrow(), std::pair(int(network::SatName), Qt::AscendingOrder));
    click(network::SatName);
    QCOMPARE(arrow(), std::pair(int(network::SatName), Qt::DescendingOrder));
    // A column that does not sort leaves the arrow where the order is.
    click(network::LNBPower);
    QCOMPARE(arrow(), std::pair(int(network::SatName), Qt::DescendingOrder));
    // A refill is in number order again.
    QTest::keyClick(w.grid(), Qt::Key_F5);
    QCOMPARE(arrow(), std::pair(int(network::SatNo), Qt::AscendingOrder));
}

void TestDatabasePages::columnsKeptBetweenRuns()
{
    EditorFixture f;
    f.addThreeSatellites();
    // The layout file lives in the fixture folder and is reset to an empty name at the end, so the
    // remembered columns stay confined to this test.
    viewmemory::setFile(f.dir.folder() + u"view.ini"_s);
    int width = 0;
    {
        Window w(f, 1);
        QHeaderView *header = w.grid()->horizontalHeader();
        width = header->sectionSize(transponder::Frequency);
        // The user drags the right edge of the frequency column 40 pixels on
        // and moves the symbol rate before it.
        const int edge = header->sectionViewportPosition(transponder::Frequency) + width - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        // Moving in two steps lets the header see a drag in progress before the release.
        QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        QCOMPARE(header->sectionSize(transponder::Frequency), width + 40);
        // SymbolRate is moved to Frequency's visual position, which pushes Frequency one place
        // right.
        header->moveSection(header->visualIndex(transponder::SymbolRate), header->visualIndex(transponder::Frequency));
        // A refill lays the columns out again, as the user left them.
        QTest::keyClick(w.grid(), Qt::Key_F5);
        QCOMPARE(header->sectionSize(transponder::Frequency), width + 40);
    }
    Window again(f, 1);
    QHeaderView *header = again.grid()->horizontalHeader();
    QCOMPARE(header->sectionSize(transponder::Frequency), width + 40);
    QVERIFY(header->visualIndex(transponder::SymbolRate) < header->visualIndex(transponder::Frequency));
    viewmemory::setFile(QString());
}

void TestDatabasePages::switchTypeChange_data()
{
    QTest::addColumn<bool>("satellites");
    QTest::addColumn<int>("answer"); // -1: nothing is asked
    QTest::addColumn<int>("switchType");
    // Each number is a TOTAL over DiSEqC, first for SatNetwork and then for SatTransponder.
    QTest::addColumn<QString>("diseqc"); // satellites, then transponders

    // Without satellites there is nothing to clear, so no warning is shown and Motor (2) is taken
    // at once.
    QTest::newRow("empty list asks nothing") << false << -1 << 2 << u"0 0"_s;
    QTest::newRow("yes clears") << true << int(prompt::Answer::Yes) << 2 << u"0 0"_s;
    // Declining keeps the old type 0 and the values 1+2+3=6 on the satellites and 1+2=3 on
    // Hotbird's two transponders.
    QTest::newRow("no keeps") << true << int(prompt::Answer::No) << 0 << u"6 3"_s;
}

void TestDatabasePages::switchTypeChange()
{
    QFETCH(bool, satellites);
    QFETCH(int, answer);
    QFETCH(int, switchType);
    QFETCH(QString, diseqc);
    EditorFixture f;
    if (satellites) {
        f.addThreeSatellites();
        // DiSEqC becomes 1, 2 and 3, which add to 6.
        f.exec(u"UPDATE SatNetwork SET DiSEqC=SatNo"_s);
        f.exec(u"UPDATE SatTransponder SET DiSEqC=TransportNo WHERE Longitude=130"_s);
    }
    Window w(f);
    NetworkPage *page = w.window.networkPage();
    QComboBox *selector = page->switchTypeSelector();
    QVERIFY(selector->isVisible());
    QVERIFY(!page->motorSettingButton()->isVisible());
    if (answer >= 0)
        f.prompt.answerNext(prompt::Answer(answer));
    // The recorded texts are emptied before the switch, so the comparison below sees only what
    // this change raises.
    f.prompt.clear();
    // As the user picks "Motor".
    selector->setCurrentIndex(2);
    // Qt emits activated() only on user interaction, not from setCurrentIndex, so it is emitted
    // here by hand.
    Q_EMIT selector->activated(2);

    QCOMPARE(f.prompt.texts(), answer < 0 ? QStringList()
                                           : QStringList({u"Warning!! The DiSEqC settings will be clear, do you want "
                                                          u"to continue?"_s}));
    QCOMPARE(int(page->switchType()), switchType);
    // On No the selector is put back to the kept type as well as the page.
    QCOMPARE(selector->currentIndex(), switchType);
    QCOMPARE(page->motorSettingButton()->isVisible(), switchType == 2);
    // SQLite's TOTAL returns a floating value, 0.0 when no rows match, so both sides are compared
    // as doubles.
    QCOMPARE(f.value(u"SELECT TOTAL(DiSEqC) FROM SatNetwork"_s).toDouble(), diseqc.section(u' ', 0, 0).toDouble());
    QCOMPARE(f.value(u"SELECT TOTAL(DiSEqC) FROM SatTransponder"_s).toDouble(), diseqc.section(u' ', 1, 1).toDouble());
}

void TestDatabasePages::motorSettingDialog()
{
    EditorFixture f;
    f.addThreeSatellites();
    // Astra is put in set 5. Set 99 cannot be shown, so Astra 2 appears in no set.
    f.exec(u"UPDATE SatNetwork SET DiSEqC=5 WHERE Longitude=192"_s);
    f.exec(u"UPDATE SatNetwork SET DiSEqC=99 WHERE Longitude=282"_s); // no such set: skipped
    frmMotorSetting dialog(f.store());
    const auto labels = dialog.findChildren<QLabel *>();
    QStringList sets;
    for (const QLabel *label : labels)
        if (label->text().startsWith(u"SET "_s))
            sets << label->text();
    // Only the sets a database file can hold, and why there are no more.
    QCOMPARE(sets.size(), 7);
    QCOMPARE(sets.first(), u"SET 01"_s);
    QCOMPARE(sets.last(), u"SET 07"_s);
    // The limit label explains the seven sets by the 3 bits the database file gives them.
    QVERIFY(dialog.findChild<QLabel *>(u"lblSetLimit"_s)->text().contains(u"3 bits"_s));
    // The label pads the longitude to three digits before the point, so 192 reads "(019.2 E)".
    QCOMPARE(dialog.setText(5), u"(019.2 E) Astra"_s);
    // Nothing has changed yet, so there is nothing to apply.
    QVERIFY(!dialog.applyButton()->isEnabled());

    QList<QList<int>> asked;
    network::MotorEntry answer{130, network::MotorEntryText(130, u"Hotbird"_s)};
    // The chooser replaces the selection dialog. It records the longitudes it was told to leave
    // out and returns the prepared answer.
    dialog.setChooser([&](const QList<int> &except) {
        asked << except;
        return answer;
    });
    dialog.addSet(1);
    // Only Astra was placed, because 282's set 99 was skipped, so only 192 is excluded.
    QCOMPARE(asked, QList<QList<int>>({{192}}));
    QCOMPARE(dialog.setText(1), u"(013.0 E) Hotbird"_s);
    QVERIFY(dialog.applyButton()->isEnabled());
    // A cancelled choice changes nothing; the placed satellites are left out.
    answer = {};
    dialog.addSet(3);
    // Hotbird, now in set 1, joins Astra in the excluded list.
    QCOMPARE(asked.last(), QList<int>({130, 192}));
    QCOMPARE(dialog.setText(3), QString());

    dialog.removeSet(5);
    answer = {282, network::MotorEntryText(282, u"Astra 2"_s)};
    dialog.addSet(3);
    // The write gives Hotbird 1 and Astra 2 set 3. Astra, removed from set 5, gets 0.
    QVERIFY(dialog.apply());
    // The apply button stays enabled after a successful apply.
    QVERIFY(dialog.applyButton()->isEnabled());
    QCOMPARE(f.column(u"SELECT Longitude || ':' || DiSEqC FROM SatNetwork ORDER BY SatNo"_s),
             QStringList({u"130:1"_s, u"192:0"_s, u"282:3"_s}));

    dialog.clearSets();
    for (int set = 1; set <= 7; ++set)
        QVERIFY(dialog.setText(set).isEmpty());
}

void TestDatabasePages::motorSettingCancelWritesNothing()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    NetworkPage *page = w.window.networkPage();
    // To Motor as the user does it, agreeing that the DiSEqC values go.
    f.prompt.answerNext(prompt::Answer::Yes);
    page->switchTypeSelector()->setCurrentIndex(2);
    Q_EMIT page->switchTypeSelector()->activated(2);
    QVERIFY(page->motorSettingButton()->isVisible());
    // This puts Hotbird in set 2 only after the switch has cleared the values, so the dialog
    // starts with it there.
    f.exec(u"UPDATE SatNetwork SET DiSEqC=2 WHERE Longitude=130"_s);
    // Meanwhile the store changed behind the grid: the refresh shows it.
    f.exec(u"UPDATE SatNetwork SET SatName='Changed' WHERE Longitude=282"_s);
    bool seen = false;
    // A zero timer runs inside the modal dialog's event loop. click() below blocks until the
    // dialog closes, so the lambda does the user's part.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        seen = dialog && dialog->objectName() == u"frmMotorSetting"_s;
        if (dialog) {
            // The remove buttons count from 0, so cmdRemove1 empties set 2, which Cancel must then
            // throw away.
            if (auto *remove = dialog->findChild<QPushButton *>(u"cmdRemove1"_s))
                remove->click(); // set 2
            if (auto *cancel = dialog->findChild<QPushButton *>(u"cmdCancel"_s))
                cancel->click();
        }
    });
    page->motorSettingButton()->click();
    // seen shows that the button opened frmMotorSetting modally and did not write without asking.
    QVERIFY(seen);
    QCOMPARE(f.value(u"SELECT DiSEqC FROM SatNetwork WHERE Longitude=130"_s), u"2"_s);
    // Even after a cancel the grid is refilled from the store, picking up the name changed behind
    // it.
    QCOMPARE(w.column(network::SatName).last(), u"Changed"_s);
}

void TestDatabasePages::motorSelectDialog()
{
    EditorFixture f;
    f.addThreeSatellites();
    {
        // Excluding 130 leaves Astra and Astra 2, and the first entry starts current.
        frmMotorSelect dialog(f.store(), {130});
        QListWidget *list = dialog.list();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentItem()->text(), u"(019.2 E) Astra"_s);
        list->setCurrentRow(1);
        dialog.accept();
        // Accepting returns the current row's longitude and label, here row 1.
        QCOMPARE(dialog.chosen().longitude, 282);
        QCOMPARE(dialog.chosen().text, u"(028.2 E) Astra 2"_s);
    }
    {
        frmMotorSelect dialog(f.store(), {});
        QCOMPARE(dialog.list()->count(), 3);
        // Rejecting leaves the choice empty.
        dialog.reject();
        QVERIFY(dialog.chosen().text.isEmpty());
    }
    {
        frmMotorSelect dialog(f.store(), {130, 192, 282});
        QCOMPARE(dialog.list()->count(), 0);
        // With every satellite excluded the list is empty, and even accept yields no choice.
        dialog.accept();
        QVERIFY(dialog.chosen().text.isEmpty());
    }
}

// The moc include needs the Q_OBJECT class above. Member definitions after it still belong to that
// class, because all of them are declared in it.
QTEST_MAIN(TestDatabasePages)
#include "test_databasepages.moc"

void TestDatabasePages::moveSatelliteByDialogAndArrows()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    // The order is read from the store by SatNo, not from the grid, so it checks what was actually
    // saved.
    const auto order = [&] { return f.column(u"SELECT Longitude FROM SatNetwork ORDER BY SatNo"_s); };
    w.grid()->setCurrentCell(2, network::SatName); // 282, number 3
    QString title;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        // "1" asks to move the current satellite to position 1.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"txtMoveTo"_s), u"1"_s);
        dialog->findChild<QPushButton *>(u"cmdOk"_s)->click();
    });
    w.window.moveTo();
    QCOMPARE(title, u"Move To..."_s);
    // 282 becomes first and the others shift down one place.
    QCOMPARE(order(), QStringList({u"282"_s, u"130"_s, u"192"_s}));
    // The moved satellite stays current, so the arrows move it on.
    QCOMPARE(w.grid()->displayModel()->text(w.grid()->currentCell().row(), network::Longitude), u"282"_s);
    w.window.moveDown();
    QCOMPARE(order(), QStringList({u"130"_s, u"282"_s, u"192"_s}));
    w.window.moveUp();
    w.window.moveUp(); // already first: nothing happens
    QCOMPARE(order(), QStringList({u"282"_s, u"130"_s, u"192"_s}));
    // The numbers stay 1, 2, 3 in the grid: they belong to positions, and the satellites move
    // through them.
    QCOMPARE(w.column(network::SatNo), QStringList({u"1"_s, u"2"_s, u"3"_s}));

    // Cancel moves nothing.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton *>(u"cmdCancel"_s)->click();
    });
    w.window.moveTo();
    QCOMPARE(order(), QStringList({u"282"_s, u"130"_s, u"192"_s}));
}

void TestDatabasePages::clearRemovesEverySatellite()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f);
    f.prompt.answerNext(prompt::Answer::No);
    w.window.removeAll();
    // Declining the confirmation leaves all three satellites.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), u"3"_s);
    f.prompt.answerNext(prompt::Answer::Yes);
    w.window.removeAll();
    // Message 0 was the declined prompt, so the second call's confirmation is at index 1.
    QCOMPARE(f.prompt.messages().value(1).title, u"Remove All Satellites"_s);
    // Clearing also empties the transponder and service tables, not just the satellites.
    for (const QString &table : {u"SatNetwork"_s, u"SatTransponder"_s, u"SatService"_s})
        QCOMPARE(f.value(u"SELECT COUNT(*) FROM "_s + table), u"0"_s);
    QCOMPARE(w.counter(), u"0 / 0"_s);
    // With no rows left there is nothing to remove, so the button is disabled.
    QVERIFY(!testsupport::child<QPushButton>(&w.window, u"cmdRemove"_s)->isEnabled());
}

void TestDatabasePages::addTransponderThroughDialog()
{
    EditorFixture f;
    f.addThreeSatellites();
    Window w(f, 1);
    auto *tree = testsupport::child<QTreeWidget>(&w.window, u"tvwNetwork"_s);
    // The transponder page opens on the first satellite, so the new transponder goes to Hotbird at
    // 130.
    QCOMPARE(tree->currentItem()->text(0), u"[13.0E] Hotbird"_s);
    QString title;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"txtFrequency"_s), u"11700"_s);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"txtSymbolRate"_s), u"27500"_s);
        dialog->findChild<QPushButton *>(u"cmdOk"_s)->click();
    });
    w.window.addNew();
    // Hotbird already has two transponders, so the title offers number 3.
    QCOMPARE(title, u"Add New Transport - TP3"_s);
    QCOMPARE(f.column(u"SELECT TransportNo||':'||Frequency||':'||SymbolRate FROM SatTransponder "
                      "WHERE Longitude=130 ORDER BY TransportNo"_s),
             QStringList({u"1:10800:27500"_s, u"2:10900:27500"_s, u"3:11700:27500"_s}));
    // The grid is refilled with the new row current, so the counter reads 3 of 3.
    QCOMPARE(w.counter(), u"3 / 3"_s);
    QCOMPARE(w.column(transponder::Band).last(), u"Ku"_s);
}
