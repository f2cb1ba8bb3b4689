// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmdatabase.h"

#include "channelpage.h"
#include "displaygrid.h"
#include "frmchannelmanager.h"

#include "networkpage.h"
#include "pagecommands.h"
#include "shell/apptitle.h"
#include "state/documentstate.h"
#include "store/maintenance.h"
#include "store/store.h"
#include "displaygrid.h"
#include "editor/displaytablemodel.h"
#include "transponderpage.h"
#include "widgets/arrowkeyfilter.h"
#include "widgets/messageboxprompt.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tab indices in the order the constructor adds the pages. Several methods below compare
// currentPage() with the bare numbers 0 to 3, so those numbers must stay in step with these.
constexpr int kNetworkPage = 0;
constexpr int kTransponderPage = 1;
constexpr int kTvPage = 2;
constexpr int kRadioPage = 3;

// The row of the grid whose field shows value, made current; false when
// there is none.
bool selectRow(DisplayGrid *grid, const QString &field, int value)
{
    // A null grid or a grid without a display model gives no row to make current.
    DisplayTableModel *model = grid ? grid->displayModel() : nullptr;
    if (!model)
        return false;
    // The column is matched by field name without regard to case, so "longitude" finds a
    // "Longitude" column. Only the first matching column is searched.
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->fieldName(column).compare(field, Qt::CaseInsensitive) == 0) {
            // The value is searched as its decimal text in that column. A negative row means not
            // found, and the function then returns false without trying any later column.
            const int row = model->find(column, QString::number(value));
            if (row < 0)
                return false;
            // Making the cell current and giving the grid the focus lets the arrow keys carry on
            // from the found row.
            grid->setCurrentCell(row, column);
            grid->setFocus();
            return true;
        }
    return false;
}

} // namespace

// Members are initialised in their declaration order. m_ownPrompt comes before m_prompt and the
// pages, so the message box already exists when each page is handed *m_prompt.
frmDatabase::frmDatabase(Store *store, PageHost *host, QWidget *parent)
    : QWidget(parent)
    , m_ownPrompt(std::make_unique<MessageBoxPrompt>(shell::appTitle(), this))
    , m_store(store)
    , m_host(host)
    , m_prompt(m_ownPrompt.get())
    , m_SSTabDB(new QTabWidget(this))
    , m_network(new NetworkPage(*m_prompt, store, host))
    , m_transponder(new TransponderPage(*m_prompt, store, host))
    , m_tv(new ChannelPage(*m_prompt, store, ChannelTypeTV, host))
    , m_radio(new ChannelPage(*m_prompt, store, ChannelTypeRD, host))
{
    setObjectName(u"frmDatabase"_s);
    m_SSTabDB->setObjectName(u"SSTabDB"_s);
    m_SSTabDB->setAccessibleName(u"Database pages"_s);
    // The tab order must match kNetworkPage to kRadioPage. addTab makes the tab widget the parent
    // of each page. The captions keep their trailing spaces as they stand.
    m_SSTabDB->addTab(m_network, u"Network      "_s);
    m_SSTabDB->addTab(m_transponder, u"Transponder    "_s);
    m_SSTabDB->addTab(m_tv, u"TV Channel"_s);
    m_SSTabDB->addTab(m_radio, u"Radio Channel"_s);
    m_SSTabDB->tabBar()->installEventFilter(new ArrowKeyFilter(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_SSTabDB);
    // Qt calls slots in the order they were connected. pageSelected therefore rebuilds the page
    // and sets the Edit texts before any listener of pageChanged hears of the new index.
    connect(m_SSTabDB, &QTabWidget::currentChanged, this, &frmDatabase::pageSelected);
    connect(m_SSTabDB, &QTabWidget::currentChanged, this, &frmDatabase::pageChanged);
    // After the network page clears everything, activate rebuilds all four pages, so none keeps
    // showing rows read before the clear.
    connect(m_network, &NetworkPage::clearedAll, this, &frmDatabase::activate);
    // The arrow keys never change the page; Ctrl+Page Down and Ctrl+Page
    // Up do, from anywhere in the window, so the pages need no mouse.
    for (const auto &[key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        // Ctrl+Page Down steps forward one page and Ctrl+Page Up steps back one.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // The shortcut fires while the focus is on this window or any widget inside it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] {
            // While setPagesEnabled(false) is in force, the keys do nothing.
            if (!m_SSTabDB->isEnabled())
                return;
            // Adding the count before the modulo keeps the index from going negative and wraps it
            // around. With 4 pages, step -1 from page 0 gives (0 - 1 + 4) % 4 = 3, the radio page;
            // step +1 from page 3 gives 0.
            selectPage((currentPage() + step + m_SSTabDB->count()) % m_SSTabDB->count());
            // The keys go on in the new page's rows; the channel pages give
            // their tree the focus themselves, as a click on a node does.
            QWidget *page = m_SSTabDB->currentWidget();
            // On the network and transponder pages (0 and 1) the grid always takes the focus. On a
            // channel page it does so only when the focus is not already inside that page.
            if (currentPage() <= 1 || !page->isAncestorOf(QApplication::focusWidget()))
                if (auto *grid = page->findChild<DisplayGrid *>())
                    grid->setFocus(Qt::ShortcutFocusReason);
        });
    }
}

// The destructor is defined here rather than in the header, where Prompt is only declared, because
// unique_ptr needs the complete type to delete m_ownPrompt.
frmDatabase::~frmDatabase() = default;

// Only the address of prompt is kept, here and in each page, so the caller's prompt must outlive
// this window. The owned message box is kept but no longer used.
void frmDatabase::setPrompt(Prompt &prompt)
{
    m_prompt = &prompt;
    m_network->setPrompt(prompt);
    m_transponder->setPrompt(prompt);
    m_tv->setPrompt(prompt);
    m_radio->setPrompt(prompt);
}

int frmDatabase::currentPage() const
{
    return m_SSTabDB->currentIndex();
}

void frmDatabase::selectPage(int page)
{
    m_SSTabDB->setCurrentIndex(page);
}

// The network page is selected even when no row matches, so the page stays switched after a false
// result.
bool frmDatabase::showSatellite(int longitude)
{
    selectPage(kNetworkPage);
    return selectRow(networkPage()->grid(), u"Longitude"_s, longitude);
}

// Selecting the transponder page runs pageSelected, which rebuilds the tree and selects its first
// node before the search below.
bool frmDatabase::showTransponder(int longitude, int transportNo)
{
    selectPage(kTransponderPage);
    TransponderPage *page = transponderPage();
    // Only the first top-level item is searched. Its children carry "S" plus the longitude in
    // their UserRole data; longitude 192, for example, matches "S192". When no child matches, the
    // node chosen by pageSelected stays current.
    QTreeWidgetItem *root = page->tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == u"S"_s + QString::number(longitude)) {
            page->tree()->setCurrentItem(root->child(i));
            // The grid is refreshed so that it shows the matched node's rows before selectRow
            // searches them.
            page->refresh();
            break;
        }
    return selectRow(page->grid(), u"TransportNo"_s, transportNo);
}

bool frmDatabase::showChannel(int serviceType, int channelNo)
{
    // Service type 1 (ChannelTypeRD) goes to the radio page; any other value goes to the TV page.
    ChannelPage *page = serviceType == 1 ? radioPage() : tvPage();
    selectPage(serviceType == 1 ? kRadioPage : kTvPage);
    // The filter is emptied and node "R" is selected, so the search runs over the list the page
    // shows for that node.
    page->filterBox()->clear();
    page->selectNode(u"R"_s);
    return selectRow(page->grid(), u"ChannelNo"_s, channelNo);
}

void frmDatabase::setPagesEnabled(bool enabled)
{
    // Disabling the tab widget disables every page and also silences the Ctrl+Page Up/Down
    // shortcuts.
    m_SSTabDB->setEnabled(enabled);
}

void frmDatabase::setAddEnabled(bool enabled)
{
    // Only the network page's Add button is affected.
    m_network->addButton()->setEnabled(enabled);
}

void frmDatabase::fillCommandState(commands::State &state) const
{
    // The defaults cover page 0 and also an index with no page (-1); pages 1 to 3 override them
    // below.
    const DisplayGrid *grid = m_network->grid();
    state.view = commands::View::Network;
    if (currentPage() == 1) {
        grid = m_transponder->grid();
        state.view = commands::View::Transponder;
        // satelliteSelected is written only on the transponder page. On other pages it keeps
        // whatever value the caller put in state.
        state.satelliteSelected = m_transponder->selectedLongitude().has_value();
    } else if (const ChannelPage *channels = channelPage()) {
        grid = channels->grid();
        state.view = commands::View::Channel;
    }
    // rows is true when the grid for the page shown has at least one row.
    state.rows = grid->displayModel()->rowCount() > 0;
    // Networks are counted only off the network page and only when a store exists. Otherwise the
    // flag is false.
    state.networks = state.view != commands::View::Network && m_store
        && CountRows(*m_store, u"FROM SatNetwork"_s) > 0;
}

void frmDatabase::RefreshNetworkData()
{
    m_network->RefreshNetworkData();
}

void frmDatabase::activate()
{
    // The networks are refreshed first, then the transponder tree is rebuilt, then both channel
    // lists.
    m_network->RefreshNetworkData();
    // Override cursors stack, so every set is paired with a restore; the wait cursor covers only
    // the tree build.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_transponder->BuildNetworkTree();
    QApplication::restoreOverrideCursor();
    // A node is selected after the build so that the transponder grid has something to show.
    m_transponder->selectFirstNode();
    m_tv->listTypeClicked();
    m_radio->listTypeClicked();
}

void frmDatabase::reloadKeepingPlace()
{
    // Only the page on show reloads here. The others are rebuilt by pageSelected when they are
    // next shown.
    if (currentPage() == 0)
        m_network->reloadKeepingPlace();
    else if (currentPage() == 1)
        m_transponder->reloadKeepingPlace();
    else if (ChannelPage *channels = channelPage())
        channels->reloadKeepingPlace();
}

// Index 2 gives the TV page and 3 the radio page. Indices 0, 1 and -1 give null, which makes the
// channel-only commands do nothing.
ChannelPage *frmDatabase::channelPage() const
{
    if (currentPage() == 2)
        return m_tv;
    if (currentPage() == 3)
        return m_radio;
    return nullptr;
}

void frmDatabase::showEvent(QShowEvent *event)
{
    // Each time the window is shown, after the base handling, every page is rebuilt from the
    // store.
    QWidget::showEvent(event);
    activate();
}

void frmDatabase::pageSelected(int page)
{
    // This runs on each currentChanged: the newly shown page is rebuilt, and the host's Edit
    // command texts are set for its kind of row.
    switch (page) {
    case 0:
        m_network->RefreshNetworkData();
        pagecommands::setEditTexts(m_host, u"Add New Network"_s, u"Remove Network(s)"_s, u"Clear Network(s)"_s);
        break;
    case 1:
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_transponder->BuildNetworkTree();
        QApplication::restoreOverrideCursor();
        m_transponder->selectFirstNode();
        pagecommands::setEditTexts(m_host, u"Add New Transponder"_s, u"Remove Transponder(s)"_s, u"Clear Transponder(s)"_s);
        break;
    // Pages 2 and 3 land here, and so does -1. For -1 channelPage() is null, yet the channel texts
    // are still set.
    default:
        if (ChannelPage *channels = channelPage())
            channels->listTypeClicked();
        pagecommands::setEditTexts(m_host, u"Add New Channel"_s, u"Remove Channel(s)"_s, u"Clear Channel(s)"_s);
        break;
    }
}

void frmDatabase::addNew()
{
    // Each Edit command goes to whichever page is shown; with no page (-1) nothing happens.
    if (currentPage() == 0)
        m_network->addNew();
    else if (currentPage() == 1)
        m_transponder->addNew();
    else if (ChannelPage *channels = channelPage())
        channels->addNew();
}

void frmDatabase::remove()
{
    if (currentPage() == 0)
        m_network->remove();
    else if (currentPage() == 1)
        m_transponder->remove();
    else if (ChannelPage *channels = channelPage())
        channels->remove();
}

void frmDatabase::removeAll()
{
    if (currentPage() == 0)
        m_network->clear();
    else if (currentPage() == 1)
        m_transponder->clear();
    else if (ChannelPage *channels = channelPage())
        channels->clear();
}

// The channel-only commands do nothing on the network and transponder pages.
void frmDatabase::findDuplicates()
{
    if (ChannelPage *channels = channelPage())
        channels->findDuplicates();
}

void frmDatabase::renumberFrom()
{
    if (ChannelPage *channels = channelPage())
        channels->renumberFrom();
}

void frmDatabase::selectAllShown()
{
    if (ChannelPage *channels = channelPage())
        channels->selectAllShown();
}

void frmDatabase::setChannelFlag(int column, bool on)
{
    if (ChannelPage *channels = channelPage())
        channels->setFlag(column, on);
}

void frmDatabase::changeFavorite(bool add)
{
    if (ChannelPage *channels = channelPage())
        channels->changeFavorite(add);
}

// The transponder page has no move command, so on page 1 this does nothing. A channel page moves
// its channel number by -1.
void frmDatabase::moveUp()
{
    if (currentPage() == 0)
        m_network->moveUp();
    else if (ChannelPage *channels = channelPage())
        channels->MoveChannelNo(-1);
}

void frmDatabase::moveDown()
{
    // Same dispatch as moveUp, with the channel number moved by +1.
    if (currentPage() == 0)
        m_network->moveDown();
    else if (ChannelPage *channels = channelPage())
        channels->MoveChannelNo(+1);
}

void frmDatabase::moveTo()
{
    if (currentPage() == 0)
        m_network->moveTo();
    else if (ChannelPage *channels = channelPage())
        channels->moveTo();
}

void frmDatabase::fieldOrder()
{
    if (currentPage() == 0)
        m_network->fieldOrder();
    else if (currentPage() == 1)
        m_transponder->fieldOrder();
    else if (ChannelPage *channels = channelPage())
        channels->fieldOrder();
}

void frmDatabase::refresh()
{
    if (currentPage() == 0)
        m_network->RefreshNetworkData();
    else if (currentPage() == 1)
        m_transponder->refresh();
    else if (ChannelPage *channels = channelPage())
        channels->refresh();
}

void frmDatabase::channelManager()
{
    // Only a channel page opens the manager, for that page's service type.
    ChannelPage *channels = channelPage();
    if (!channels)
        return;
    // ShowChannelManager reports whether anything was changed. The page is refreshed whether or
    // not it was, and the document is marked modified only on a change while a database is open.
    const bool changed = ShowChannelManager(m_store, this, channels->serviceType());
    // Whatever was applied shows at once, at the row the user was on.
    channels->refreshKeepingPosition();
    // Looking and cancelling leaves nothing to save.
    if (changed && pagecommands::databaseOpen(m_host))
        pagecommands::setModified(m_host);
}
