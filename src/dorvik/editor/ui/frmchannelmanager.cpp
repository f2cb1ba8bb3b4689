// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmchannelmanager.h"

#include "frmfavoriterename.h"
#include "platform/prompt.h"
#include "shell/apptitle.h"
#include "state/documentstate.h"
#include "store/store.h"
#include "widgets/messageboxprompt.h"
#include "widgets/waitcursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace channelmanager;

namespace {

// The same title serves as the window caption and as the caption of every warning.
const QString kTitle = u"Channel Manager"_s;

QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    // Without auto-default on any of these buttons, Enter goes to the OK button, which alone is
    // the default. It does not go to whichever button has the focus.
    b->setAutoDefault(false);
    return b;
}

QListWidget *list(const QString &name)
{
    auto *l = new QListWidget;
    l->setObjectName(name);
    // Extended selection lets Shift and Ctrl pick many entries, and move() takes all the visible
    // ones together.
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setUniformItemSizes(true); // keeps lists of thousands quick to fill
    // Room for "0001 " and a name of 20 characters, the longest a receiver keeps.
    const int text = l->fontMetrics().horizontalAdvance(u"0001 "_s + QString(20, u'N'));
    // The minimum width is the text width plus a scroll bar, the frames and a small margin. This
    // way no entry is clipped even when the bar shows.
    l->setMinimumWidth(text + l->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * l->frameWidth() + 8);
    l->setMinimumHeight(16 * l->fontMetrics().height());
    return l;
}

QStringList textsOf(const QList<Entry> &entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const Entry &entry : entries)
        texts << entry.text;
    return texts;
}

void refill(QListWidget *list, const QStringList &texts)
{
    // Repaints stay off while thousands of items are cleared and added. One repaint follows at the
    // end.
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(texts);
    list->setUpdatesEnabled(true);
}

} // namespace

bool ShowChannelManager(Store *store, QWidget *parent, int serviceType)
{
    MessageBoxPrompt prompt(shell::appTitle(), parent);
    return ShowChannelManager(store, parent, serviceType, prompt);
}

bool ShowChannelManager(Store *store, QWidget *parent, int serviceType, Prompt &prompt)
{
    // Without a store, no dialog is built and nothing counts as changed.
    if (!store)
        return false;
    frmChannelManager dialog(*store, prompt, parent);
    // Without its own copy of the flags and memberships the manager would
    // apply whatever an earlier one left behind.
    if (!dialog.loaded())
        return false;
    // The dialog is not visible yet, so this only stores the type. activate() applies it when exec
    // shows the dialog.
    dialog.setServiceType(serviceType);
    dialog.exec();
    // The result does not depend on OK or Cancel. A move applied with Apply, or a rename, before a
    // Cancel still reports true.
    return dialog.changedStore();
}

frmChannelManager::frmChannelManager(Store &store, Prompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_prompt(prompt)
    , m_cmbServiceType(new QComboBox)
    , m_cmbFavorite(new QComboBox)
    , m_tabs(new QTabWidget)
    , m_txtSearch(new QLineEdit)
    , m_cmdApply(button(u"cmdApply"_s, u"&Apply"_s))
{
    setObjectName(u"frmChannelManager"_s);
    setWindowTitle(kTitle);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_cmbServiceType->setObjectName(u"cmbServiceType"_s);
    m_cmbFavorite->setObjectName(u"cmbFavorite"_s);
    m_tabs->setObjectName(u"tabManager"_s);

    m_tabs->addTab(makeFavoriteTab(), u" Favorite Setting"_s);
    m_tabs->addTab(makeTab(ParentLockTab, u"Unlock Channels:"_s, u"Lock Channels:"_s), u"Parent Lock"_s);
    m_tabs->addTab(makeTab(ScrambleTab, u"Unscrambled:"_s, u"Scrambled:"_s), u"Scramble"_s);
    m_tabs->addTab(makeTab(SkipTab, u"Unskip:"_s, u"Skip:"_s), u"Skip"_s);

    auto *top = new QHBoxLayout;
    auto *typeLabel = new QLabel(u"Select Service Type:"_s);
    typeLabel->setBuddy(m_cmbServiceType);
    top->addWidget(typeLabel);
    top->addWidget(m_cmbServiceType);
    top->addStretch(1);
    // Thousands of channels: the lists show only those matching the search.
    m_txtSearch->setObjectName(u"txtSearch"_s);
    m_txtSearch->setPlaceholderText(u"Search"_s);
    m_txtSearch->setToolTip(u"Show only the channels whose number or name contains this text (Ctrl+F)"_s);
    m_txtSearch->setAccessibleName(u"Search"_s);
    m_txtSearch->setClearButtonEnabled(true);
    m_txtSearch->setMinimumWidth(200);
    auto *searchLabel = new QLabel(u"Searc&h:"_s);
    searchLabel->setBuddy(m_txtSearch);
    top->addWidget(searchLabel);
    top->addWidget(m_txtSearch);
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, m_txtSearch, [this] {
        m_txtSearch->setFocus(Qt::ShortcutFocusReason);
        m_txtSearch->selectAll();
    });
    // textChanged fires for the clear button and other programmatic changes too. Every list of
    // every tab is refiltered, not just the tab on view.
    connect(m_txtSearch, &QLineEdit::textChanged, this, [this] {
        for (int tab = 0; tab < TabCount; ++tab) {
            searchIn(m_lstUnset[tab]);
            searchIn(m_lstSet[tab]);
        }
    });

    auto *cmdOk = button(u"cmdOk"_s, u"&Ok"_s);
    cmdOk->setDefault(true);
    auto *cmdCancel = button(u"cmdCancel"_s, u"&Cancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(m_cmdApply);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_cmbServiceType, &QComboBox::currentIndexChanged, this, &frmChannelManager::serviceTypeChanged);
    connect(m_cmbFavorite, &QComboBox::currentIndexChanged, this, &frmChannelManager::favoriteChanged);
    // The bool that apply() returns is dropped here. Only ok() needs it.
    connect(m_cmdApply, &QPushButton::clicked, this, [this] { apply(); });
    connect(cmdOk, &QPushButton::clicked, this, &frmChannelManager::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // When Load fails, m_loaded stays false and the warning says why. ShowChannelManager then
    // returns before exec.
    if (const SqlStatus failed = Load(m_store))
        m_prompt.warning(failed->text(), kTitle);
    else
        m_loaded = true;
}

QWidget *frmChannelManager::makeTab(int tab, const QString &unsetLabel, const QString &setLabel)
{
    auto *page = new QWidget;
    // The lists go into the arrays at the tab's index. move(), fillTab() and the search all find
    // them there.
    m_lstUnset[tab] = list(u"lstUnset%1"_s.arg(tab));
    m_lstSet[tab] = list(u"lstSet%1"_s.arg(tab));
    auto *toRight = button(u"cmdToRight%1"_s.arg(tab), u">>"_s);
    auto *toLeft = button(u"cmdToLeft%1"_s.arg(tab), u"<<"_s);
    connect(toRight, &QPushButton::clicked, this, [this, tab] { move(tab, true); });
    connect(toLeft, &QPushButton::clicked, this, [this, tab] { move(tab, false); });
    // A double click moves the entry across, as the buttons would.
    connect(m_lstUnset[tab], &QListWidget::itemDoubleClicked, this, [this, tab] { move(tab, true); });
    connect(m_lstSet[tab], &QListWidget::itemDoubleClicked, this, [this, tab] { move(tab, false); });

    auto *left = new QLabel(unsetLabel);
    left->setBuddy(m_lstUnset[tab]);
    auto *right = new QLabel(setLabel);
    right->setBuddy(m_lstSet[tab]);
    auto *arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(toRight);
    arrows->addWidget(toLeft);
    arrows->addStretch(1);

    auto *grid = new QGridLayout(page);
    // Grid row 0 is left free. makeFavoriteTab puts the group chooser there.
    grid->addWidget(left, 1, 0);
    grid->addWidget(right, 1, 2);
    grid->addWidget(m_lstUnset[tab], 2, 0);
    grid->addLayout(arrows, 2, 1);
    grid->addWidget(m_lstSet[tab], 2, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget *frmChannelManager::makeFavoriteTab()
{
    QWidget *page = makeTab(FavoriteTab, u"Not in Favorite:"_s, u"In Favorite:"_s);
    auto *cmdFavoriteRename = button(u"cmdFavoriteRename"_s, u"Re&name"_s);
    connect(cmdFavoriteRename, &QPushButton::clicked, this, &frmChannelManager::rename);
    auto *label = new QLabel(u"Select Favorite:"_s);
    label->setBuddy(m_cmbFavorite);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_cmbFavorite);
    row->addWidget(cmdFavoriteRename);
    row->addStretch(1);
    // makeTab installs a QGridLayout on the page, which is what makes this cast hold.
    auto *grid = static_cast<QGridLayout *>(page->layout());
    grid->addLayout(row, 0, 0, 1, 3);
    return page;
}

void frmChannelManager::setServiceType(int serviceType)
{
    // Any value other than 1 becomes 0 (TV). If the dialog is visible and the index really
    // changes, the combo's signal refreshes the lists through serviceTypeChanged.
    m_serviceType = serviceType == 1 ? 1 : 0;
    if (isVisible())
        m_cmbServiceType->setCurrentIndex(m_serviceType);
}

void frmChannelManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows that come from the program, such as exec, reload the lists. A spontaneous one
    // from the window system, such as a restore, leaves them and the pending moves alone.
    if (!event->spontaneous())
        activate();
}

void frmChannelManager::fillFavorites()
{
    // The group shown stays chosen across the refill (after a rename too).
    const int index = m_cmbFavorite->currentIndex();
    // Signals are blocked so clearing and adding items do not call favoriteChanged once per item.
    // The caller fills the tab itself.
    const QSignalBlocker quiet(m_cmbFavorite);
    m_cmbFavorite->clear();
    for (const Group &group : FavoriteGroups(m_store))
        m_cmbFavorite->addItem(group.text, group.listNo);
    // The old row is kept while it still exists. For example, row 2 of 5 groups stays 2. A row
    // past the new end gives no selection, and -1 stays -1.
    m_cmbFavorite->setCurrentIndex(index < m_cmbFavorite->count() ? index : -1);
}

void frmChannelManager::activate()
{
    WaitCursor wait;
    fillFavorites();
    {
        const QSignalBlocker quiet(m_cmbServiceType);
        m_cmbServiceType->clear();
        m_cmbServiceType->addItems({u"TV"_s, u"RADIO"_s});
        m_cmbServiceType->setCurrentIndex(m_serviceType);
    }
    // The combo was refilled with its signals blocked, so the tabs are filled by this direct call,
    // once.
    serviceTypeChanged(m_serviceType);
    // Moves made before a rename are still to be applied: Apply (and OK)
    // must not forget them.
    m_cmdApply->setEnabled(m_pending);
}

void frmChannelManager::serviceTypeChanged(int index)
{
    // Clearing the combo gives -1, and that is ignored.
    if (index < 0)
        return;
    m_serviceType = index;
    if (m_cmbFavorite->count() > 0) {
        // When groups exist but none is chosen, the first one is picked silently. The favourite
        // tab is then filled by the explicit call below. With no groups at all, that tab is not
        // refilled here.
        if (m_cmbFavorite->currentIndex() < 0) {
            const QSignalBlocker quiet(m_cmbFavorite);
            m_cmbFavorite->setCurrentIndex(0);
        }
        favoriteChanged(m_cmbFavorite->currentIndex());
    }
    // These are the tabs from ParentLockTab to SkipTab inclusive. The favourite tab is handled
    // separately because it also depends on the group.
    for (int tab = ParentLockTab; tab <= SkipTab; ++tab)
        fillTab(tab, ListsOf(m_store, tab, m_serviceType));
}

void frmChannelManager::favoriteChanged(int index)
{
    // The item data is the group's listNo, set in fillFavorites, not the combo row.
    m_group = index < 0 ? kNoGroup : m_cmbFavorite->itemData(index).toInt();
    fillTab(FavoriteTab, ListsOf(m_store, FavoriteTab, m_serviceType, m_group));
}

void frmChannelManager::fillTab(int tab, const TabLists &lists)
{
    refill(m_lstUnset[tab], textsOf(lists.unset));
    refill(m_lstSet[tab], textsOf(lists.set));
    // Freshly filled lists show every item, so the search filter has to be applied again.
    searchIn(m_lstUnset[tab]);
    searchIn(m_lstSet[tab]);
}

void frmChannelManager::searchIn(QListWidget *list) const
{
    // The match is a case-insensitive substring of the whole entry text. A search that is empty or
    // only blanks shows everything.
    const QString text = m_txtSearch->text().trimmed();
    list->setUpdatesEnabled(false);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        // What the search hides is never moved along with what it shows.
        if (!shown)
            item->setSelected(false);
    }
    list->setUpdatesEnabled(true);
}

void frmChannelManager::move(int tab, bool toSet)
{
    QListWidget *from = toSet ? m_lstUnset[tab] : m_lstSet[tab];
    QListWidget *to = toSet ? m_lstSet[tab] : m_lstUnset[tab];
    QStringList stay;
    QStringList moved;
    QList<int> channels;
    int firstMoved = -1;
    // The source list is split in a single pass, in list order. Selected entries that are also
    // shown move; the rest stay. So both parts keep channel order.
    for (int row = 0; row < from->count(); ++row) {
        const QListWidgetItem *item = from->item(row);
        if (!item->isSelected() || item->isHidden()) {
            stay << item->text();
            continue;
        }
        if (firstMoved < 0)
            firstMoved = row;
        moved << item->text();
        channels << ChannelOfEntry(item->text());
    }
    // With nothing moved, the store is left untouched.
    if (moved.isEmpty())
        return;
    WaitCursor wait;
    // The move is recorded in the store before any list changes. If that fails, both lists stay
    // exactly as they were.
    if (const SqlStatus failed = RecordMove(m_store, tab, m_serviceType, m_group, channels, toSet)) {
        m_prompt.warning(failed->text(), kTitle);
        return;
    }
    // Both lists stay in channel order: merge rather than sort.
    QStringList target;
    for (int row = 0; row < to->count(); ++row)
        target << to->item(row)->text();
    QStringList merged;
    merged.reserve(target.size() + moved.size());
    // std::merge needs both inputs sorted by channel, which both already are. For example, target
    // [0003, 0010] and moved [0005, 0012] give [0003, 0005, 0010, 0012].
    std::merge(target.cbegin(), target.cend(), moved.cbegin(), moved.cend(), std::back_inserter(merged),
               [](const QString &a, const QString &b) { return ChannelOfEntry(a) < ChannelOfEntry(b); });
    refill(from, stay);
    refill(to, merged);
    searchIn(from);
    searchIn(to);
    // Keep the place the user was working at in view in both lists.
    if (from->count() > 0)
        from->scrollToItem(from->item(std::min(firstMoved, from->count() - 1)));
    // The moved entries matched the search, so they stay shown. The first of them is scrolled into
    // view at its merged place.
    to->scrollToItem(to->item(int(merged.indexOf(moved.first()))));
    m_pending = true;
    m_cmdApply->setEnabled(true);
}

bool frmChannelManager::apply()
{
    WaitCursor wait;
    // Apply writes the scratch tables into the store.
    if (const SqlStatus failed = Apply(m_store)) {
        // Nothing was written; the moves stay pending for another try.
        m_prompt.warning(failed->text(), kTitle);
        return false;
    }
    m_pending = false;
    // Once anything has been applied, changedStore() stays true, even if the user later cancels.
    m_changed = true;
    m_cmdApply->setEnabled(false);
    return true;
}

void frmChannelManager::ok()
{
    // OK first applies pending moves. If that fails, the dialog stays open with the moves kept.
    if (m_pending && !apply())
        return;
    accept();
}

void frmChannelManager::rename()
{
    {
        frmFavoriteRename dialog(m_store, m_prompt, this);
        // Groups are numbered from 1, one more than their combo row. With no row chosen, this
        // gives 0.
        dialog.setFavoriteNo(m_cmbFavorite->currentIndex() + 1);
        dialog.exec();
        // The rename dialog is closed and destroyed before activate() rereads the group names.
        m_changed = m_changed || dialog.renamed();
    }
    // activate() refills the favourites, keeping the chosen row, reloads the lists and restores
    // the Apply button from m_pending.
    activate();
}
