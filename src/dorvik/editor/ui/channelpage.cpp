// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelpage.h"

#include "namedbutton.h"
#include "widgets/fulltexttips.h"
#include "widgets/viewmemory.h"
#include "widgets/waitcursor.h"

#include "editor/channeledits.h"
#include "displaygrid.h"
#include "pagecommands.h"
#include "platform/prompt.h"
#include "store/maintenance.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// Short local name for the item data role that holds each tree node's key string.
constexpr int kKeyRole = ChannelPage::KeyRole;
// Converts the twip margins of kColumns to pixels by integer division: 100 twips gives 6 pixels.
constexpr int kTwipsPerPixel = 15;

// Default caption and width of one grid column.
struct ColumnLayout {
    const char16_t *caption;
    // Twips beyond the caption's own width; a negative value is the whole
    // width.
    int marginTwips;
};

// Indexed by the channel Column values, so the order of entries must follow that enum. "Service
// Name" gets a fixed 3000 / 15 = 200 pixels.
const ColumnLayout kColumns[ColumnCount] = {
    {u"Longitude", 100},    {u"TP No.", 100},       {u"CH No.", 100},     {u"Service Name", -3000},
    {u"Service ID", 200},   {u"PMT PID", 300},      {u"PCR PID", 300},    {u"V.PID", 300},
    {u"A.PID", 300},        {u"TTX.PID", 300},      {u"Parent Lock", 200}, {u"Scramble", 400},
    {u"Skip", 500},         {u"AC3Flag", 500},      {u"Multi-Audio", 1000}, {u"HDTV", 1000},
    {u"Audio Channel", 700}, {u"Audio Mode", 700},  {u"Audio Volumn", 300}, {u"CA System ID", 300}};

// The third rule ignores the typed character and asks only whether the column is typed into; the
// last rule gives kNameLength for ServiceName and 0 for every other column.
GridRules channelRules()
{
    return {&FixedChoices, &IsDropDownOnly, [](int column, QChar) { return IsTyped(column); }, &AcceptsText,
            [](int column) { return column == ServiceName ? kNameLength : 0; }};
}

// Builds the same text for a satellite node as listTypeClicked uses, but reads the name from the
// store for one longitude.
QString satelliteNodeText(Store &store, int longitude)
{
    return SatelliteText(longitude, SatelliteField(store, longitude, u"SatName"_s).toString());
}

} // namespace

// Object names go through name(), so the TV and radio pages get different names such as
// "cmdAddNewTV" and "cmdAddNewRD". The store pointer may be null; every handler below checks it
// before use.
ChannelPage::ChannelPage(Prompt &prompt, Store *store, int serviceType, PageHost *host, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_host(host)
    , m_prompt(&prompt)
    , m_serviceType(serviceType)
    , m_cmbListType(new QComboBox)
    , m_tvwList(new QTreeWidget)
    , m_dataChannel(new QLabel(u"0 / 0"_s))
    , m_cmdAddNew(namedButton(name(u"cmdAddNew"_s), u"Add &New"_s))
    , m_cmdMoveTo(namedButton(name(u"cmdMoveTo"_s), u"&Move To..."_s))
    , m_cmdRemove(namedButton(name(u"cmdRemove"_s), u"&Remove"_s))
    , m_cmdClear(namedButton(name(u"cmdClear"_s), u"&Clear"_s))
    , m_cmbSatellite(new QComboBox)
    , m_cmbTransponder(new QComboBox)
    , m_cmbKind(new QComboBox)
    , m_grid(new DisplayGrid(channelRules(), this))
{
    setObjectName(name(u"picChannel"_s));
    auto *frame = new QGroupBox;
    frame->setObjectName(name(u"fraList"_s));
    m_cmbListType->setObjectName(name(u"cmbListType"_s));
    m_cmbListType->addItem(u"By Network"_s);
    m_cmbListType->setCurrentIndex(0);
    m_tvwList->setObjectName(name(u"tvwList"_s));
    m_tvwList->setHeaderHidden(true);
    m_tvwList->setAccessibleName(m_serviceType == kRadio ? u"Radio channel list"_s : u"TV channel list"_s);
    // Transponder texts are long: the tree scrolls rather than cutting them.
    m_tvwList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tvwList->header()->setStretchLastSection(false);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_cmbListType);
    frameLayout->addWidget(m_tvwList, 1);
    showFullTextTips(m_tvwList);

    auto *bar = new QFrame;
    bar->setObjectName(name(u"picChannelBar"_s));
    bar->setAutoFillBackground(true);
    // The button bar takes the palette's Dark colour as its background, and the counter label is
    // then set back to the application palette so it does not inherit the dark background.
    QPalette dark = bar->palette();
    dark.setColor(QPalette::Window, dark.color(QPalette::Dark));
    bar->setPalette(dark);
    m_dataChannel->setObjectName(name(u"dataChannel"_s));
    m_dataChannel->setMinimumWidth(120);
    m_dataChannel->setFrameShape(QFrame::Panel);
    m_dataChannel->setFrameShadow(QFrame::Sunken);
    m_dataChannel->setAlignment(Qt::AlignCenter);
    m_dataChannel->setAutoFillBackground(true);
    m_dataChannel->setPalette(QApplication::palette());
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    barLayout->addWidget(m_dataChannel);
    barLayout->addWidget(m_cmdAddNew);
    barLayout->addWidget(m_cmdMoveTo);
    barLayout->addStretch(1);
    barLayout->addWidget(m_cmdRemove);
    barLayout->addWidget(m_cmdClear);

    m_grid->setObjectName(name(u"gridChannel"_s));
    m_grid->setAccessibleName(m_serviceType == kRadio ? u"Radio channels"_s : u"TV channels"_s);
    DisplayTableModel *model = m_grid->displayModel();
    m_grid->gridDelegate()->setListColumns(&IsDropDownOnly);
    // Longitude offers the satellites, and TransportNo offers the transponders of the longitude
    // already in the same row, so the row's satellite decides the second list.
    m_grid->gridDelegate()->setCellChoices([model, store = m_store](const QModelIndex &index) {
        if (!store)
            return QStringList();
        if (index.column() == Longitude)
            return SatelliteChoices(*store);
        if (index.column() == TransportNo)
            return TransponderChoices(*store, model->text(index.row(), Longitude).toInt());
        return FixedChoices(index.column());
    });
    m_grid->gridDelegate()->setPreselect([model](const QModelIndex &index, const QStringList &entries) {
        return PreselectedChoice(index.column(), model->text(index.row(), index.column()), entries);
    });
    m_grid->setCtrlDColumns(&CtrlDOpens);
    m_grid->setFilterColumns({ServiceName}, {ChannelNo});
    m_grid->setRowsDraggable(true);

    auto *rightSide = new QWidget;
    auto *right = new QVBoxLayout(rightSide);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(bar);
    right->addWidget(makeFilterRow());
    right->addWidget(m_grid, 1);
    // The user decides how much room the tree's long texts get.
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(name(u"splChannel"_s));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(frame);
    splitter->addWidget(rightSide);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});
    viewmemory::keepSplitter(splitter, splitter->objectName());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    model->setEditHandler([this](int row, int column, const QString &text, bool) {
        return cellEdited(row, column, text);
    });
    // Without a store the writer returns an empty status, the same value the edit functions return
    // on success.
    model->setCellWriter([type = m_serviceType, store = m_store](qint64 rowid, const QString &field, const QString &text) {
        return store ? WriteDisplay(*store, type, rowid, field, text) : SqlStatus();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ChannelPage::showRowCounter);
    connect(m_grid, &DisplayGrid::refreshRequested, this, &ChannelPage::refresh);
    // The grid's shortcut and the button share one rule: nothing happens while the button is
    // disabled. The same holds for remove below.
    connect(m_grid, &DisplayGrid::addNewRequested, this, [this] {
        if (m_cmdAddNew->isEnabled())
            addNew();
    });
    connect(m_grid, &DisplayGrid::sortRequested, this, &ChannelPage::sortBy);
    connect(m_grid, &DisplayGrid::notice, this,
            [this](const QString &text) { pagecommands::setStatusText(m_host, text); });
    connect(m_grid, &DisplayGrid::removeRequested, this, [this] {
        if (m_cmdRemove->isEnabled())
            remove();
    });
    connect(m_grid, &DisplayGrid::rowsDropped, this, &ChannelPage::dropRows);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &ChannelPage::showContextMenu);
    connect(m_grid, &DisplayGrid::filterApplied, this, &ChannelPage::showRowCounter);
    connect(m_cmbListType, &QComboBox::activated, this, &ChannelPage::listTypeClicked);
    connect(m_tvwList, &QTreeWidget::itemClicked, this, &ChannelPage::nodeClicked);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &ChannelPage::addNew);
    connect(m_cmdMoveTo, &QPushButton::clicked, this, &ChannelPage::moveTo);
    connect(m_cmdRemove, &QPushButton::clicked, this, &ChannelPage::remove);
    connect(m_cmdClear, &QPushButton::clicked, this, &ChannelPage::clear);
}

QString ChannelPage::name(const QString &base) const
{
    // Adds "RD" for the radio page and "TV" for any other service type.
    return base + (m_serviceType == kRadio ? u"RD"_s : u"TV"_s);
}

void ChannelPage::reportFailure(const QString &text)
{
    m_prompt->warning(text, u"WARNING!!"_s);
}

// Rebuilds the tree down to the satellites only; transponder nodes are added later by nodeClicked.
// If the query fails, only the root remains.
void ChannelPage::listTypeClicked()
{
    {
        // The inner block restores the cursor before nodeClicked runs, and FillChannelList then
        // takes its own WaitCursor.
        WaitCursor wait;
        m_tvwList->clear();
        auto *root = new QTreeWidgetItem(m_tvwList, {u"Network List"_s});
        root->setData(0, kKeyRole, u"R"_s);
        // Every satellite that carries services of either type.
        if (m_store) {
            QSqlQuery query(m_store->database());
            query.setForwardOnly(true);
            if (query.exec(u"SELECT Longitude, SatName FROM SatNetwork WHERE Longitude IN (SELECT DISTINCT Longitude "
                           u"FROM SatService) ORDER BY Longitude"_s))
                while (query.next()) {
                    const int longitude = query.value(0).toInt();
                    auto *node = new QTreeWidgetItem(root, {SatelliteText(longitude, query.value(1).toString())});
                    node->setData(0, kKeyRole, SatelliteKey(longitude));
                }
        }
        root->setExpanded(true);
    }
    // Always ends on the root, so the grid is filled with the channels of every satellite.
    m_tvwList->setCurrentItem(m_tvwList->topLevelItem(0));
    nodeClicked(m_tvwList->topLevelItem(0));
}

QString ChannelPage::selectedKey() const
{
    const QTreeWidgetItem *node = m_tvwList->currentItem();
    // With no current node the root's key "R" is returned, so callers treat the page as showing
    // all channels.
    return node ? node->data(0, kKeyRole).toString() : u"R"_s;
}

// Searches only two levels, satellites and their transponders. A transponder under a satellite
// that was never opened has no node yet, so its key gives nullptr.
QTreeWidgetItem *ChannelPage::findNode(const QString &key) const
{
    QTreeWidgetItem *root = m_tvwList->topLevelItem(0);
    if (!root)
        return nullptr;
    if (key == u"R"_s)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *satellite = root->child(i);
        if (satellite->data(0, kKeyRole).toString() == key)
            return satellite;
        for (int j = 0; j < satellite->childCount(); ++j)
            if (satellite->child(j)->data(0, kKeyRole).toString() == key)
                return satellite->child(j);
    }
    return nullptr;
}

void ChannelPage::selectNode(const QString &key)
{
    if (QTreeWidgetItem *node = findNode(key))
        nodeClicked(node);
}

// Lists only the transponders that carry a service at this longitude. The longitude is bound twice
// because the statement has two placeholders. A failed query leaves the satellite without
// children, so the next click tries again.
void ChannelPage::addTransponderNodes(QTreeWidgetItem *satellite, int longitude)
{
    if (!m_store)
        return;
    QSqlQuery query(m_store->database());
    query.setForwardOnly(true);
    query.prepare(u"SELECT TransportNo, Frequency, SymbolRate, Polarization FROM SatTransponder WHERE Longitude=? "
                  u"AND TransportNo IN (SELECT DISTINCT TransportNo FROM SatService WHERE Longitude=?) "
                  u"ORDER BY TransportNo"_s);
    query.addBindValue(longitude);
    query.addBindValue(longitude);
    if (!query.exec())
        return;
    while (query.next()) {
        const int number = query.value(0).toInt();
        auto *node = new QTreeWidgetItem(satellite, {TransponderText(number, query.value(1).toLongLong(),
                                                                     query.value(2).toLongLong(),
                                                                     query.value(3).toInt())});
        node->setData(0, kKeyRole, TransponderKey(longitude, number));
    }
    satellite->setExpanded(true);
}

void ChannelPage::nodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Keeps the tree's selection in step when this is called from code rather than by a click.
    if (m_tvwList->currentItem() != node)
        m_tvwList->setCurrentItem(node);
    const NodeKey key = ParseKey(node->data(0, kKeyRole).toString());
    switch (key.kind) {
    case NodeKey::Root:
        // -1 stands for "any" and becomes an absent filter in FillChannelList.
        FillChannelList(-1, -1);
        break;
    case NodeKey::Satellite:
        // Transponder nodes come with the first visit of their satellite.
        if (node->childCount() == 0)
            addTransponderNodes(node, key.longitude);
        FillChannelList(key.longitude, -1);
        break;
    case NodeKey::Transponder:
        FillChannelList(key.longitude, key.transportNo);
        break;
    }
    // Focus moves only while the page is visible, so a refresh of a hidden page does not steal
    // focus.
    if (isVisible())
        m_tvwList->setFocus();
}

void ChannelPage::refresh()
{
    // Falls back to the root when nothing is selected. If the tree was never built, nodeClicked
    // gets nullptr and does nothing, so the grid is filled directly below.
    nodeClicked(m_tvwList->currentItem() ? m_tvwList->currentItem() : m_tvwList->topLevelItem(0));
    if (!m_tvwList->topLevelItem(0))
        FillChannelList(-1, -1);
}

void ChannelPage::FillChannelList(int longitude, int transportNo)
{
    WaitCursor wait;
    const QString title = m_serviceType == kRadio ? u"Refresh Channel Data Radio"_s : u"Refresh Channel Data TV"_s;
    DisplayTableModel *model = m_grid->displayModel();
    if (m_store) {
        // Converts the -1 used by the tree into an empty optional, which RefillDisplay reads as
        // "no filter".
        const auto given = [](int value) { return value == -1 ? std::nullopt : std::optional<int>(value); };
        // A failed refill is reported but the display table is still read, so the grid shows
        // whatever tmpTransport now holds.
        if (SqlStatus failed = RefillDisplay(*m_store, m_serviceType, given(longitude), given(transportNo)))
            m_prompt->warning(failed->text(), title);
        if (!model->setRows(ReadDisplay(*m_store, m_serviceType, u" ORDER BY ChannelNo"_s)))
            m_prompt->warning(u"Error 0: "_s + DisplayTable(m_serviceType) + u" can not be read."_s, title);
    }
    updateFilterChoices();
    // Shows ascending ChannelNo, which matches the ORDER BY just used.
    m_grid->showSortOrder(ChannelNo, true);
    LayoutChannelGrid();
    showRowCounter();
}

// Resets captions, alignment and default widths, then updates the commands. It runs after every
// fill and sort, so changes to the column setup must be made here.
void ChannelPage::LayoutChannelGrid()
{
    DisplayTableModel *model = m_grid->displayModel();
    const QFontMetrics metrics = m_grid->horizontalHeader()->fontMetrics();
    // Bounded by both ColumnCount and the model's column count, so a display table with fewer
    // columns is not indexed past its end.
    for (int column = 0; column < ColumnCount && column < model->columnCount(); ++column) {
        const QString caption = QString::fromUtf16(kColumns[column].caption);
        model->setCaption(column, caption);
        model->setLocked(column, column == ChannelNo);
        model->setAlignment(column, column == ServiceName ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        const int margin = kColumns[column].marginTwips;
        // A negative margin is the whole width: -(-3000) / 15 = 200 pixels. Otherwise the width is
        // caption width + 12 + margin / 15; for "Skip" that is its text width + 12 + 33.
        m_grid->setColumnWidth(column, margin < 0 ? -margin / kTwipsPerPixel
                                                  : metrics.horizontalAdvance(caption) + 12 + margin / kTwipsPerPixel);
    }
    // Remembered column settings are applied after the defaults, so the defaults only hold for
    // columns with nothing remembered.
    m_grid->applyRememberedColumns();
    if (model->rowCount() > 0) {
        const QModelIndex current = m_grid->currentCell();
        // Keeps the current row and moves to the name column, or uses row 0 when no cell was
        // current.
        m_grid->setCurrentCell(current.isValid() ? current.row() : 0, ServiceName);
        // The name is current, but the list starts at its first column.
        m_grid->horizontalScrollBar()->setValue(0);
    }
    if (isVisible())
        m_grid->setFocus();

    const bool hasRows = model->rowCount() > 0;
    // Adding needs at least one satellite in the store, whatever the grid shows; moving, removing
    // and clearing need shown rows.
    m_cmdAddNew->setEnabled(m_store && CountRows(*m_store, u"FROM SatNetwork"_s) > 0);
    m_cmdMoveTo->setEnabled(hasRows);
    m_cmdRemove->setEnabled(hasRows);
    m_cmdClear->setEnabled(hasRows);
    pagecommands::commandsChanged(m_host);
    // Only the page on show decides which commands the main window shows.
    if (!isVisibleTo(window()))
        return;
    pagecommands::showCommandsFor(m_host, commands::View::Channel);
    pagecommands::setEditTexts(m_host, u"Add New Channel"_s, u"Remove Channel(s)"_s, u"Clear Channel(s)"_s);
}

void ChannelPage::showRowCounter()
{
    // The counter text comes from the grid; the filter and the row changes call this after they
    // change what is shown.
    m_dataChannel->setText(m_grid->rowCounterText());
}

// 0 means there is no channel to act on: no current cell, or the current row is hidden by the
// filter.
int ChannelPage::currentChannelNo() const
{
    const QModelIndex current = m_grid->currentCell();
    // A row the filter hides is not there for the user to act on.
    if (!current.isValid() || !m_grid->isRowShown(current.row()))
        return 0;
    return m_grid->displayModel()->text(current.row(), ChannelNo).toInt();
}

bool ChannelPage::cellEdited(int row, int column, const QString &text)
{
    if (!m_store)
        return false;
    DisplayTableModel *model = m_grid->displayModel();
    QStringList cells = model->rowTexts(row);
    // The text is stored in the form the cell shows: drop-down columns through ShownChoice, the
    // name as typed, and every other column as the number that NumberOf gives, turned back into
    // text.
    const QString shown = IsDropDownOnly(column) ? ShownChoice(column, text)
        : column == ServiceName                  ? text
                                                 : QString::number(NumberOf(text));
    // Choosing what the cell already shows writes nothing.
    if (shown == cells.value(column) || ((column == Longitude || column == TransportNo) && shown.isEmpty()))
        return false;
    cells[column] = shown;
    // A channel moved to another satellite is shown on transponder 1 there, since its old number
    // belongs to the old satellite.
    if (column == Longitude)
        cells[TransportNo] = u"1"_s;
    // The store row is found by the channel number, which cannot be edited, not by the grid row.
    const int number = cells.value(ChannelNo).toInt();
    if (SqlStatus failed = UpdateCell(*m_store, m_serviceType, number, column, shown)) {
        reportFailure(u"Error "_s + failed->number + u": \n"_s + failed->description);
        return false;
    }
    // The store took the edit; a display row that missed it only shows
    // stale text after a sort, but the user hears of it.
    if (SqlStatus stale = model->setRowTexts(row, cells))
        reportFailure(u"Error "_s + stale->number + u": \n"_s + stale->description);
    // Marked modified only after the store accepted the edit; returning false reports that nothing
    // was written.
    pagecommands::setModified(m_host);
    return true;
}

// Adds any missing tree node for a channel's satellite or transponder and returns the key that
// should be selected next, which starts as the current key.
QString ChannelPage::EnsureChannelNode(int longitude, int transportNo)
{
    QString result = selectedKey();
    QTreeWidgetItem *root = m_tvwList->topLevelItem(0);
    if (!root || !m_store)
        return result;
    const QString satelliteKey = SatelliteKey(longitude);
    QTreeWidgetItem *satellite = findNode(satelliteKey);
    if (!satellite) {
        // A satellite with no row in the store gets no node.
        if (!SatelliteField(*m_store, longitude, u"Longitude"_s).isValid())
            return result;
        satellite = new QTreeWidgetItem({satelliteNodeText(*m_store, longitude)});
        satellite->setData(0, kKeyRole, satelliteKey);
        // Insertion keeps satellites in longitude order: with 100, 130 and 192 present, 160 goes
        // in at index 2; a longitude above all of them is added at the end.
        int at = root->childCount();
        for (int i = 0; i < root->childCount(); ++i)
            if (ParseKey(root->child(i)->data(0, kKeyRole).toString()).longitude > longitude) {
                at = i;
                break;
            }
        root->insertChild(at, satellite);
        // When the root is selected it stays selected; otherwise the new satellite becomes the key
        // to select.
        if (result != u"R"_s)
            result = satelliteKey;
        return result;
    }
    // A satellite never opened gets its transponders on its first visit.
    if (satellite->childCount() == 0)
        return result;
    const QString transponderKey = TransponderKey(longitude, transportNo);
    if (findNode(transponderKey))
        return result;
    QSqlQuery query(m_store->database());
    query.prepare(u"SELECT Frequency, SymbolRate, Polarization FROM SatTransponder WHERE Longitude=? AND "
                  u"TransportNo=?"_s);
    query.addBindValue(longitude);
    query.addBindValue(transportNo);
    if (!query.exec() || !query.next())
        return result;
    auto *node = new QTreeWidgetItem({TransponderText(transportNo, query.value(0).toLongLong(),
                                                      query.value(1).toLongLong(), query.value(2).toInt())});
    node->setData(0, kKeyRole, transponderKey);
    int at = satellite->childCount();
    for (int i = 0; i < satellite->childCount(); ++i)
        if (ParseKey(satellite->child(i)->data(0, kKeyRole).toString()).transportNo > transportNo) {
            at = i;
            break;
        }
    satellite->insertChild(at, node);
    // When the satellite itself was selected it stays selected; any other selection, the root
    // included, gives way to the new transponder.
    if (result != satelliteKey)
        result = transponderKey;
    return result;
}

void ChannelPage::sortBy(int column)
{
    // A new column always starts ascending; repeated clicks on the same column alternate ASC,
    // DESC, ASC.
    if (column != m_sortColumn)
        m_sortToggle = 0;
    const QString direction = m_sortToggle == 0 ? u" ASC"_s : u" DESC"_s;
    m_sortToggle = (m_sortToggle + 1) % 2;
    m_sortColumn = column;
    QString order;
    switch (column) {
    case Longitude:
        // Longitude and TransportNo sort on their own keys with ChannelNo as tie-break, and
        // TransportNo sorts within each longitude.
        order = u"Longitude"_s + direction + u",ChannelNo"_s;
        break;
    case TransportNo:
        order = u"Longitude,TransportNo"_s + direction + u",ChannelNo"_s;
        break;
    case ChannelNo:
    case ServiceName:
    case ServiceID:
    case pmtPID:
    case pcrPID:
    case ParentLock:
    case Scramble:
    case Skip:
        order = m_grid->displayModel()->fieldName(column) + direction;
        break;
    // Columns not listed above give an empty order, so nothing is reloaded, but the toggle has
    // still advanced.
    default:
        break;
    }
    if (!order.isEmpty() && m_store) {
        const QModelIndex current = m_grid->currentCell();
        m_grid->displayModel()->setRows(ReadDisplay(*m_store, m_serviceType, u" ORDER BY "_s + order));
        m_grid->showSortOrder(column, direction == u" ASC"_s);
        // After a sort the first row becomes current, and the column that was current is kept.
        m_grid->setCurrentCell(0, current.isValid() ? current.column() : ServiceName);
    }
    LayoutChannelGrid();
    showRowCounter();
}

void ChannelPage::fieldOrder()
{
    // The grid picks the column under the cursor and calls back into sortBy.
    m_grid->sortByCurrentColumn([this](int column) { sortBy(column); });
}

void ChannelPage::reloadKeepingPlace()
{
    const QString key = selectedKey();
    const QModelIndex current = m_grid->currentCell();
    // Rebuilding the tree selects the root and fills the grid, so the old selection and cell are
    // saved first.
    listTypeClicked();
    // A transponder node exists once its satellite was clicked.
    if (const qsizetype tp = key.indexOf(u"TP"_s); tp > 0)
        selectNode(key.left(tp));
    if (key != u"R"_s)
        selectNode(key);
    if (current.isValid() && m_grid->displayModel()->rowCount() > 0)
        m_grid->setCurrentCell(qMin(current.row(), m_grid->displayModel()->rowCount() - 1), current.column());
    showRowCounter();
}

void ChannelPage::refreshKeepingPosition()
{
    // Unlike reloadKeepingPlace the tree is not rebuilt; only the current node's channels are read
    // again before the cell is restored.
    const QModelIndex current = m_grid->currentCell();
    refresh();
    if (current.isValid())
        m_grid->setCurrentCell(qMin(current.row(), m_grid->displayModel()->rowCount() - 1), current.column());
    showRowCounter();
}
