// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/frmchannelmanager.h"
#include "editor/ui/frmfavoriterename.h"
#include "managerfixture.h"
#include "store/favoritelists.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace channelmanager;

namespace {

// The fixture's store with the eight favourite groups "FAV1".."FAV8", and the
// manager over it, shown as the caller would show it.
struct Manager {
    ManagerFixture f;
    // Declared after f, so the dialog is destroyed first, while the store it refers to still
    // exists.
    std::unique_ptr<frmChannelManager> dialog;

    // serviceType 0 opens on TV and 1 on radio. A failing QVERIFY returns from the constructor
    // early, leaving dialog unset.
    explicit Manager(int serviceType = 0)
    {
        QStringList names;
        for (int n = 1; n <= 8; ++n)
            names << u"FAV%1"_s.arg(n);
        QVERIFY(FillFavoriteLists(f.prompt, f.store(), names));
        dialog = std::make_unique<frmChannelManager>(f.store(), f.prompt);
        dialog->setServiceType(serviceType);
        dialog->show();
    }

    template<typename T>
    T *child(const QString &name) { return testsupport::child<T>(dialog.get(), name); }
    // The list and button names end in the tab index, so tab 1 gives lstUnset1, lstSet1,
    // cmdToRight1 and cmdToLeft1.
    QListWidget *unset(int tab) { return child<QListWidget>(u"lstUnset%1"_s.arg(tab)); }
    QListWidget *set(int tab) { return child<QListWidget>(u"lstSet%1"_s.arg(tab)); }
    QPushButton *button(const QString &name) { return child<QPushButton>(name); }

    static QStringList texts(QListWidget *list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row)
            out << list->item(row)->text();
        return out;
    }
    // Selects the entries with these texts and presses ">>" or "<<".
    void move(int tab, const QStringList &entries, bool toSet)
    {
        QListWidget *from = toSet ? unset(tab) : set(tab);
        from->clearSelection();
        for (const QString &entry : entries) {
            // Each text must match exactly one entry, so a typo or a missing entry fails here and
            // does not silently move nothing.
            const QList<QListWidgetItem *> found = from->findItems(entry, Qt::MatchExactly);
            QVERIFY2(found.size() == 1, qPrintable(entry));
            found.first()->setSelected(true);
        }
        button((toSet ? u"cmdToRight%1"_s : u"cmdToLeft%1"_s).arg(tab))->click();
    }
};

} // namespace

class TestChannelManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownAsLaidOut();
    void lockThreeRadioServicesWithOk();
    void groupMembershipsOfBothTypesApplied();
    void cancelLeavesTheStore();
    void movesBackInChannelOrder();
    void nothingSelectedMovesNothing();
    void renameFromTheManager();
    void renameDialog();
    void openedByTheDatabaseWindow();
    void failedApplyWritesNothing();
    void notOpenedWithoutItsCopy();
    void searchShowsAndMovesOnlyMatches();
};

void TestChannelManager::shownAsLaidOut()
{
    Manager m;
    QCOMPARE(m.dialog->windowTitle(), u"Channel Manager"_s);
    auto *tabs = m.child<QTabWidget>(u"tabManager"_s);
    QStringList captions;
    for (int tab = 0; tab < tabs->count(); ++tab)
        captions << tabs->tabText(tab);
    QCOMPARE(captions, (QStringList{u" Favorite Setting"_s, u"Parent Lock"_s, u"Scramble"_s, u"Skip"_s}));
    auto *type = m.child<QComboBox>(u"cmbServiceType"_s);
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->itemText(0), u"TV"_s);
    QCOMPARE(type->itemText(1), u"RADIO"_s);
    QCOMPARE(type->currentIndex(), 0);
    auto *favorite = m.child<QComboBox>(u"cmbFavorite"_s);
    QCOMPARE(favorite->count(), 8);
    QCOMPARE(favorite->itemText(7), u"8-FAV8"_s);
    QCOMPARE(favorite->currentIndex(), 0);
    QCOMPARE(m.dialog->favoriteGroup(), 1);
    // In the fixture, TV1 is in group 1, TV2 is locked, TV3 is scrambled and TV4 is skipped. The
    // Skip tab's unset list therefore leaves out 0004.
    QCOMPARE(Manager::texts(m.set(FavoriteTab)), QStringList{u"0001 TV1"_s});
    QCOMPARE(Manager::texts(m.set(ParentLockTab)), QStringList{u"0002 TV2"_s});
    QCOMPARE(Manager::texts(m.set(ScrambleTab)), QStringList{u"0003 TV3"_s});
    QCOMPARE(Manager::texts(m.unset(SkipTab)),
             (QStringList{u"0001 TV1"_s, u"0002 TV2"_s, u"0003 TV3"_s, u"0005 TV5"_s, u"0006 TV6"_s}));
    QCOMPARE(m.unset(SkipTab)->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Apply stays disabled until an edit is pending.
    QVERIFY(!m.button(u"cmdApply"_s)->isEnabled());
    QVERIFY(m.button(u"cmdOk"_s)->isDefault());
    QCOMPARE(m.button(u"cmdFavoriteRename"_s)->text(), u"Re&name"_s);
}

void TestChannelManager::lockThreeRadioServicesWithOk()
{
    Manager m(1);
    QCOMPARE(m.child<QComboBox>(u"cmbServiceType"_s)->currentIndex(), 1);
    m.move(ParentLockTab, {u"0001 Radio1"_s, u"0002 Radio2"_s, u"0003 Radio3"_s}, true);
    QVERIFY(m.button(u"cmdApply"_s)->isEnabled());
    QVERIFY(Manager::texts(m.unset(ParentLockTab)).isEmpty());
    QCOMPARE(Manager::texts(m.set(ParentLockTab)),
             (QStringList{u"0001 Radio1"_s, u"0002 Radio2"_s, u"0003 Radio3"_s, u"0004 Radio4"_s}));
    // flagged() lists "type:channel" pairs. Radio4 was already locked, and nothing moved so far
    // has been written yet.
    QCOMPARE(m.f.flagged(u"ParentLock"_s), (QStringList{u"0:2"_s, u"1:4"_s})); // not yet
    m.button(u"cmdOk"_s)->click();
    QCOMPARE(m.dialog->result(), int(QDialog::Accepted));
    // OK writes the three new locks and leaves the Scramble and Skip flags untouched.
    QCOMPARE(m.f.flagged(u"ParentLock"_s), (QStringList{u"0:2"_s, u"1:1"_s, u"1:2"_s, u"1:3"_s, u"1:4"_s}));
    QCOMPARE(m.f.flagged(u"Scramble"_s), QStringList{u"0:3"_s});
    QCOMPARE(m.f.flagged(u"Skip"_s), QStringList{u"0:4"_s});
}

void TestChannelManager::groupMembershipsOfBothTypesApplied()
{
    Manager m;
    auto *favorite = m.child<QComboBox>(u"cmbFavorite"_s);
    auto *type = m.child<QComboBox>(u"cmbServiceType"_s);
    // Combo index 1 is group 2, since the groups are numbered from 1.
    favorite->setCurrentIndex(1);
    QCOMPARE(m.dialog->favoriteGroup(), 2);
    QVERIFY(Manager::texts(m.set(FavoriteTab)).isEmpty());
    m.move(FavoriteTab, {u"0005 TV5"_s}, true);
    type->setCurrentIndex(1);
    QCOMPARE(Manager::texts(m.set(FavoriteTab)), QStringList{u"0002 Radio2"_s});
    m.move(FavoriteTab, {u"0003 Radio3"_s}, true);
    // The TV edit is still pending, and still shown.
    type->setCurrentIndex(0);
    QCOMPARE(Manager::texts(m.set(FavoriteTab)), QStringList{u"0005 TV5"_s});
    m.button(u"cmdApply"_s)->click();
    QVERIFY(!m.button(u"cmdApply"_s)->isEnabled());
    QVERIFY(m.dialog->isVisible());
    // members() lists "group:type:channel". One Apply writes the pending TV and radio edits
    // together, then disables itself and keeps the dialog open.
    QCOMPARE(m.f.members(), (QStringList{u"1:0:1"_s, u"2:0:5"_s, u"2:1:2"_s, u"2:1:3"_s}));
}

void TestChannelManager::cancelLeavesTheStore()
{
    Manager m;
    const QStringList before = m.f.snapshot();
    m.move(FavoriteTab, {u"0001 TV1"_s}, false);
    m.move(ScrambleTab, {u"0001 TV1"_s, u"0006 TV6"_s}, true);
    auto *type = m.child<QComboBox>(u"cmbServiceType"_s);
    type->setCurrentIndex(1);
    m.move(SkipTab, {u"0004 Radio4"_s}, true);
    type->setCurrentIndex(0);
    QCOMPARE(Manager::texts(m.set(ScrambleTab)), (QStringList{u"0001 TV1"_s, u"0003 TV3"_s, u"0006 TV6"_s}));
    m.button(u"cmdCancel"_s)->click();
    QCOMPARE(m.dialog->result(), int(QDialog::Rejected));
    // Cancel writes none of the pending edits in either service type.
    QCOMPARE(m.f.snapshot(), before);
    // A new manager starts from the store, not from the cancelled edits.
    Manager again;
    QCOMPARE(Manager::texts(again.set(ScrambleTab)), QStringList{u"0003 TV3"_s});
}

void TestChannelManager::movesBackInChannelOrder()
{
    Manager m;
    m.move(SkipTab, {u"0001 TV1"_s, u"0005 TV5"_s, u"0006 TV6"_s}, true);
    QCOMPARE(Manager::texts(m.set(SkipTab)),
             (QStringList{u"0001 TV1"_s, u"0004 TV4"_s, u"0005 TV5"_s, u"0006 TV6"_s}));
    m.move(SkipTab, {u"0004 TV4"_s, u"0006 TV6"_s}, false);
    // Entries moved back fall into channel order: TV4 lands between TV3 and TV6, not at the end.
    QCOMPARE(Manager::texts(m.unset(SkipTab)),
             (QStringList{u"0002 TV2"_s, u"0003 TV3"_s, u"0004 TV4"_s, u"0006 TV6"_s}));
    QCOMPARE(Manager::texts(m.set(SkipTab)), (QStringList{u"0001 TV1"_s, u"0005 TV5"_s}));
    m.button(u"cmdOk"_s)->click();
    QCOMPARE(m.f.flagged(u"Skip"_s), (QStringList{u"0:1"_s, u"0:5"_s}));
}

void TestChannelManager::nothingSelectedMovesNothing()
{
    Manager m;
    m.unset(ParentLockTab)->clearSelection();
    // Tab 1 is Parent Lock. With nothing selected, neither direction changes anything, so Apply
    // stays disabled.
    m.button(u"cmdToRight1"_s)->click();
    m.button(u"cmdToLeft1"_s)->click();
    QVERIFY(!m.button(u"cmdApply"_s)->isEnabled());
    QCOMPARE(Manager::texts(m.set(ParentLockTab)), QStringList{u"0002 TV2"_s});
}

void TestChannelManager::renameFromTheManager()
{
    Manager m;
    auto *favorite = m.child<QComboBox>(u"cmbFavorite"_s);
    favorite->setCurrentIndex(2);
    m.move(FavoriteTab, {u"0006 TV6"_s}, true);
    int shownGroup = 0;
    // The zero-delay timer runs inside the rename dialog's modal loop. It records the group the
    // dialog opened on and renames it.
    QTimer::singleShot(0, [&] {
        auto *rename = qobject_cast<frmFavoriteRename *>(QApplication::activeModalWidget());
        if (!rename)
            return;
        shownGroup = rename->FavoriteNo();
        QTest::keyClicks(testsupport::child<QLineEdit>(rename, u"txtNewName"_s), u"Sport"_s);
        testsupport::child<QPushButton>(rename, u"cmdOk"_s)->click();
    });
    m.button(u"cmdFavoriteRename"_s)->click();
    // The rename dialog opens on the group picked in the manager, index 2, which is group 3.
    QCOMPARE(shownGroup, 3);
    QCOMPARE(m.f.value(u"SELECT ListName FROM FavoriteList WHERE ListNo=3"_s), u"Sport"_s);
    // The manager's combo shows the new name and keeps its current index.
    QCOMPARE(favorite->itemText(2), u"3-Sport"_s);
    QCOMPARE(favorite->currentIndex(), 2);
    QCOMPARE(Manager::texts(m.set(FavoriteTab)), QStringList{u"0006 TV6"_s});
    // The move made before the rename is still applied by OK.
    QVERIFY(m.button(u"cmdApply"_s)->isEnabled());
    m.button(u"cmdOk"_s)->click();
    QCOMPARE(m.f.members(), (QStringList{u"1:0:1"_s, u"2:1:2"_s, u"3:0:6"_s}));
}

void TestChannelManager::renameDialog()
{
    ManagerFixture f;
    QVERIFY(FillFavoriteLists(f.prompt, f.store(), {u"News"_s, u"Kids"_s, u"Films"_s}));
    frmFavoriteRename dialog(f.store(), f.prompt);
    QCOMPARE(dialog.windowTitle(), u"Rename..."_s);
    dialog.setFavoriteNo(2);
    dialog.show();
    auto *combo = testsupport::child<QComboBox>(&dialog, u"cmbFavorite"_s);
    auto *name = testsupport::child<QLineEdit>(&dialog, u"txtNewName"_s);
    auto *apply = testsupport::child<QPushButton>(&dialog, u"cmdApply"_s);
    QCOMPARE(combo->currentText(), u"2-Kids"_s);
    // Names are limited to 16 characters.
    QCOMPARE(name->maxLength(), 16);
    QVERIFY(!apply->isEnabled());
    QTest::keyClicks(name, u"   "_s);
    QVERIFY(apply->isEnabled());
    // Typing enables Apply, but a name of only blanks is not written.
    apply->click(); // only blanks: ignored
    QCOMPARE(f.value(u"SELECT ListName FROM FavoriteList WHERE ListNo=2"_s), u"Kids"_s);
    // An apostrophe is stored as typed.
    name->setText(u"Kid's corner"_s);
    apply->click();
    QCOMPARE(f.value(u"SELECT ListName FROM FavoriteList WHERE ListNo=2"_s), u"Kid's corner"_s);
    QCOMPARE(combo->itemText(1), u"2-Kid's corner"_s);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(apply->isEnabled());
    combo->setCurrentIndex(0);
    name->setText(u"Late"_s);
    // Cancel drops the unsaved "Late". The earlier Apply stays.
    testsupport::child<QPushButton>(&dialog, u"cmdCancel"_s)->click();
    QCOMPARE(f.column(u"SELECT ListName FROM FavoriteList ORDER BY ListNo"_s).mid(0, 3),
             (QStringList{u"News"_s, u"Kid's corner"_s, u"Films"_s}));
    // No message was shown at any point, including for the blank name.
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestChannelManager::openedByTheDatabaseWindow()
{
    ManagerFixture f;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<frmChannelManager *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *list = testsupport::child<QListWidget>(dialog, u"lstUnset3"_s);
        // Opened for radio, the Skip tab (index 3) lists four unskipped radio services. All four
        // are moved and confirmed with OK.
        seen = dialog->ServiceType() == 1 && list->count() == 4;
        list->selectAll();
        testsupport::child<QPushButton>(dialog, u"cmdToRight3"_s)->click();
        testsupport::child<QPushButton>(dialog, u"cmdOk"_s)->click();
    });
    // The call returns only after the modal dialog closes, so the timer's checks have run by the
    // next line.
    ShowChannelManager(&f.store(), nullptr, 1, f.prompt);
    QVERIFY(seen);
    QCOMPARE(f.flagged(u"Skip"_s), (QStringList{u"0:4"_s, u"1:1"_s, u"1:2"_s, u"1:3"_s, u"1:4"_s}));
    QVERIFY(f.prompt.messages().isEmpty());
}

void TestChannelManager::failedApplyWritesNothing()
{
    Manager m;
    const QStringList before = m.f.snapshot();
    m.move(ParentLockTab, {u"0001 TV1"_s}, true);
    m.move(FavoriteTab, {u"0002 TV2"_s}, true);
    // The memberships can no longer be copied back: the flags written before
    // that must not stay either.
    m.f.exec(u"DROP TABLE tmpFavorite"_s);
    m.button(u"cmdOk"_s)->click();
    QCOMPARE(m.f.snapshot(), before);
    // After the failure the dialog stays open with its edits pending, and Apply stays enabled.
    // Exactly one error message is shown.
    QVERIFY(m.dialog->isVisible());
    QVERIFY(m.button(u"cmdApply"_s)->isEnabled());
    QCOMPARE(m.f.prompt.messages().size(), 1);
    QCOMPARE(m.f.prompt.messages().first().title, u"Channel Manager"_s);
    QVERIFY(m.f.prompt.messages().first().text.startsWith(u"Error "_s));
}

void TestChannelManager::notOpenedWithoutItsCopy()
{
    ManagerFixture f;
    // Without this table the manager is not shown at all. The timer rejects any dialog that does
    // open, so the test cannot hang.
    f.exec(u"DROP TABLE tmpManager"_s);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<frmChannelManager *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    ShowChannelManager(&f.store(), nullptr, 0, f.prompt);
    QVERIFY(!opened);
    QCOMPARE(f.prompt.messages().size(), 1);
    QCOMPARE(f.prompt.messages().first().title, u"Channel Manager"_s);
}

void TestChannelManager::searchShowsAndMovesOnlyMatches()
{
    Manager m;
    auto *search = m.child<QLineEdit>(u"txtSearch"_s);
    QListWidget *unlocked = m.unset(ParentLockTab);
    const auto shown = [](QListWidget *list) {
        QStringList out;
        for (int row = 0; row < list->count(); ++row)
            if (!list->item(row)->isHidden())
                out << list->item(row)->text();
        return out;
    };
    // The search filters the lists on every tab at once, matching names regardless of case ("tv5")
    // and numbers ("0006").
    search->setText(u"tv5"_s);
    QCOMPARE(shown(unlocked), QStringList{u"0005 TV5"_s});
    QCOMPARE(shown(m.unset(FavoriteTab)), QStringList{u"0005 TV5"_s});
    search->setText(u"0006"_s);
    QCOMPARE(shown(unlocked), QStringList{u"0006 TV6"_s});

    // Select all (Ctrl+A) and ">>": what the search hides stays where it is.
    unlocked->selectAll();
    m.button(u"cmdToRight1"_s)->click();
    QCOMPARE(shown(m.set(ParentLockTab)), QStringList{u"0006 TV6"_s});
    search->clear();
    QCOMPARE(Manager::texts(m.set(ParentLockTab)), (QStringList{u"0002 TV2"_s, u"0006 TV6"_s}));
    QCOMPARE(shown(unlocked), (QStringList{u"0001 TV1"_s, u"0003 TV3"_s, u"0004 TV4"_s, u"0005 TV5"_s}));
    // changedStore() turns true only once Apply has written to the store. A move alone does not
    // set it.
    QVERIFY(!m.dialog->changedStore());
    m.button(u"cmdApply"_s)->click();
    QVERIFY(m.dialog->changedStore());
    QCOMPARE(m.f.flagged(u"ParentLock"_s), (QStringList{u"0:2"_s, u"0:6"_s, u"1:4"_s}));
}

QTEST_MAIN(TestChannelManager)
#include "test_channelmanager.moc"
