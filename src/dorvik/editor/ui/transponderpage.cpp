// SPDX-License-Identifier: GPL-3.0-or-later
#include "transponderpage.h"

#include "namedbutton.h"
#include "widgets/fulltexttips.h"
#include "widgets/viewmemory.h"
#include "widgets/waitcursor.h"

#include "displaygrid.h"
#include "frmaddnewtransport.h"
#include "pagecommands.h"
#include "platform/prompt.h"
#include "store/maintenance.h"
#include "editor/channeledits.h"
#include "editor/transponderedits.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace transponder;

namespace {

// Tree items carry their key in this role. The root's key is "R"; a satellite's key is "S" plus
// its longitude, such as "S130".
constexpr int kKeyRole = Qt::UserRole;
// Column widths below are given in twips and divided by this to get pixels. For example, 1700 / 15
// gives 113 (integer division).
constexpr int kTwipsPerPixel = 15;

GridRules transponderRules()
{
    // The third rule adapts IsEditable, which takes only the column, to a signature that also
    // receives a character; the character is ignored.
    return {&ChoicesOf, &IsDropDownOnly, [](int column, QChar) { return IsEditable(column); }, &AcceptsText};
}

} // namespace

// The tree sits on the left of a splitter. The right side holds a dark bar with the row counter,
// the filter box and the three buttons, and below it the grid.
TransponderPage::TransponderPage(Prompt &prompt, Store *store, PageHost *host, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_host(host)
    , m_prompt(&prompt)
    , m_tvwNetwork(new QTreeWidget)
    , m_dataTransport(new QLabel(u"0 / 0"_s))
    , m_cmdAddnewT(namedButton(u"cmdAddnewT"_s, u"And &New"_s))
    , m_cmdRemT(namedButton(u"cmdRemT"_s, u"&Remove"_s))
    , m_cmdClearT(namedButton(u"cmdClearT"_s, u"&Clear"_s))
    , m_grid(new DisplayGrid(transponderRules(), this))
{
    auto *frame = new QGroupBox(u"Network List"_s);
    frame->setObjectName(u"fraNetworkList"_s);
    m_tvwNetwork->setObjectName(u"tvwNetwork"_s);
    m_tvwNetwork->setHeaderHidden(true);
    m_tvwNetwork->setAccessibleName(u"Network List"_s);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_tvwNetwork);
    showFullTextTips(m_tvwNetwork);

    auto *bar = new QFrame;
    bar->setObjectName(u"picTransp"_s);
    bar->setAutoFillBackground(true);
    QPalette dark = bar->palette();
    dark.setColor(QPalette::Window, dark.color(QPalette::Dark));
    bar->setPalette(dark);
    m_dataTransport->setObjectName(u"dataTransport"_s);
    m_dataTransport->setMinimumWidth(120);
    m_dataTransport->setFrameShape(QFrame::Panel);
    m_dataTransport->setFrameShadow(QFrame::Sunken);
    m_dataTransport->setAlignment(Qt::AlignCenter);
    m_dataTransport->setAutoFillBackground(true);
    m_dataTransport->setPalette(QApplication::palette());
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    barLayout->addWidget(m_dataTransport);
    // The filter matches on the transponder number and frequency columns only.
    m_grid->setFilterColumns({}, {TransportNo, Frequency});
    barLayout->addWidget(m_grid->makeFilterBox(this, u"txtFilterTransport"_s,
                                               u"Show the transponders whose number or frequency starts with this "
                                               u"text (Ctrl+F; Escape clears)"_s),
                         1);
    barLayout->addStretch(1);
    barLayout->addWidget(m_cmdAddnewT);
    barLayout->addWidget(m_cmdRemT);
    barLayout->addWidget(m_cmdClearT);

    m_grid->setObjectName(u"gridTransport"_s);
    m_grid->setAccessibleName(u"Transponders"_s);
    auto *rightSide = new QWidget;
    auto *right = new QVBoxLayout(rightSide);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(bar);
    right->addWidget(m_grid, 1);
    // The user decides how much room the satellite names get.
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"splTransponder"_s);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(frame);
    splitter->addWidget(rightSide);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});
    viewmemory::keepSplitter(splitter, splitter->objectName());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    // Every cell edit in the grid's model goes through cellEdited; the final bool argument is
    // ignored.
    m_grid->displayModel()->setEditHandler(
        [this](int row, int column, const QString &text, bool) { return cellEdited(row, column, text); });
    // The store pointer is captured by value. With no store, nothing is written and an empty
    // status is returned.
    m_grid->displayModel()->setCellWriter([store = m_store](qint64 rowid, const QString &field, const QString &text) {
        return store ? WriteDisplay(*store, rowid, field, text) : SqlStatus();
    });
    // The row counter is refreshed when the current row changes and when a filter is applied.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TransponderPage::showRowCounter);
    connect(m_grid, &DisplayGrid::filterApplied, this, &TransponderPage::showRowCounter);
    connect(m_grid, &DisplayGrid::refreshRequested, this, &TransponderPage::refresh);
    // Add and remove requests from the grid run only when the matching button is enabled. They
    // therefore obey the same rules LayoutTransponderGrid sets for the buttons.
    connect(m_grid, &DisplayGrid::addNewRequested, this, [this] {
        if (m_cmdAddnewT->isEnabled())
            addNew();
    });
    connect(m_grid, &DisplayGrid::sortRequested, this, &TransponderPage::sortBy);
    connect(m_grid, &DisplayGrid::notice, this,
            [this](const QString &text) { pagecommands::setStatusText(m_host, text); });
    connect(m_grid, &DisplayGrid::removeRequested, this, [this] {
        if (m_cmdRemT->isEnabled())
            remove();
    });
    connect(m_tvwNetwork, &QTreeWidget::itemClicked, this, &TransponderPage::nodeClicked);
    connect(m_cmdAddnewT, &QPushButton::clicked, this, &TransponderPage::addNew);
    connect(m_cmdRemT, &QPushButton::clicked, this, &TransponderPage::remove);
    connect(m_cmdClearT, &QPushButton::clicked, this, &TransponderPage::clear);
}

// Rebuilds the tree from SatNetwork in longitude order, under one root. If the query fails, only
// the root remains.
void TransponderPage::BuildNetworkTree()
{
    m_satelliteNames.clear();
    m_tvwNetwork->clear();
    auto *root = new QTreeWidgetItem(m_tvwNetwork, {u"Networks"_s});
    root->setData(0, kKeyRole, u"R"_s);
    if (m_store) {
        QSqlQuery query(m_store->database());
        if (query.exec(u"SELECT Longitude, SatName FROM SatNetwork ORDER BY Longitude"_s))
            while (query.next()) {
                const int longitude = query.value(0).toInt();
                auto *node = new QTreeWidgetItem(root, {channel::SatelliteText(longitude, query.value(1).toString())});
                node->setData(0, kKeyRole, u"S"_s + QString::number(longitude));
                // The satellite's displayed text is cached by longitude; the grid's satellite
                // column shows these texts.
                m_satelliteNames.insert(longitude, node->text(0));
            }
    }
    root->setExpanded(true);
}

void TransponderPage::selectFirstNode()
{
    QTreeWidgetItem *root = m_tvwNetwork->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *node = root->childCount() > 0 ? root->child(0) : root;
    m_tvwNetwork->setCurrentItem(node);
    // setCurrentItem does not emit itemClicked, so the grid is refilled by calling nodeClicked
    // directly.
    nodeClicked(node);
}

std::optional<int> TransponderPage::selectedLongitude() const
{
    // The root shows every transponder; it is not the satellite at 0.0E.
    const QTreeWidgetItem *node = m_tvwNetwork->currentItem();
    const QString key = node ? node->data(0, kKeyRole).toString() : QString();
    // No current item, or the root's key "R", gives no longitude. A key such as "S130" gives 130.
    if (!key.startsWith(u'S'))
        return std::nullopt;
    return key.mid(1).toInt();
}

void TransponderPage::nodeClicked(QTreeWidgetItem *node)
{
    // Programmatic calls may pass an item that is not yet current. The grid is refilled in every
    // case.
    if (node && m_tvwNetwork->currentItem() != node)
        m_tvwNetwork->setCurrentItem(node);
    refresh();
}

void TransponderPage::reloadKeepingPlace()
{
    const QTreeWidgetItem *current = m_tvwNetwork->currentItem();
    // The key is read before BuildNetworkTree, because clearing the tree destroys the current
    // item.
    const QString key = current ? current->data(0, kKeyRole).toString() : QString();
    BuildNetworkTree();
    QTreeWidgetItem *root = m_tvwNetwork->topLevelItem(0);
    if (key == u"R"_s)
        return nodeClicked(root);
    // Looks for the same satellite by its key in the rebuilt tree. If the satellite is gone, the
    // first node is selected instead.
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kKeyRole).toString() == key)
            return nodeClicked(root->child(i));
    selectFirstNode();
}

void TransponderPage::refresh()
{
    WaitCursor wait;
    DisplayTableModel *model = m_grid->displayModel();
    if (m_store) {
        // The display table is refilled for the selected satellite, or for every satellite when
        // there is none. Even after a failure is shown, the grid still reads whatever the table
        // holds.
        if (SqlStatus failed = RefillDisplay(*m_store, selectedLongitude()))
            m_prompt->warning(failed->text(), u"WARNING!!"_s);
        model->setRows(ReadDisplay(*m_store, u" ORDER BY TransportNo"_s));
    }
    // The rows were read in TransportNo order, so the sort mark shows TransportNo ascending.
    m_grid->showSortOrder(TransportNo, true);
    LayoutTransponderGrid();
    // After a refill, the first row's frequency becomes the current cell.
    m_grid->setCurrentCell(0, Frequency);
    // The frequency is current, but the list starts at its first column
    // (the satellite's, with the root selected).
    m_grid->horizontalScrollBar()->setValue(0);
    showRowCounter();
}

void TransponderPage::LayoutTransponderGrid()
{
    struct Layout {
        int column;
        const char16_t *caption; // nullptr: the field's own name
        int widthTwips;
    };
    // Column number, caption and width in twips. A null caption keeps the model's own column name.
    static const Layout columns[] = {{TransportNo, u"TP No.", 700},
                                     {Frequency, u"Frequency (MHz)", 1700},
                                     {SymbolRate, u"Symbol Rate (KS)", 1700},
                                     {Polarization, nullptr, 1200},
                                     {Band, nullptr, 700},
                                     {OrgNID, u"Orignal Network ID", 1800},
                                     {TPID, u"Transponder ID", 1800}};
    DisplayTableModel *model = m_grid->displayModel();
    // With the root selected the rows are of every satellite: the hidden
    // longitude column comes forward and names each row's satellite.
    const bool allSatellites = !selectedLongitude().has_value();
    // Columns are set up only when the model has every column, which is not the case before a
    // store has filled it.
    if (model->columnCount() >= ColumnCount) {
        m_grid->setColumnHidden(Longitude, !allSatellites);
        model->setCaption(Longitude, u"Satellite"_s);
        // The map is copied into the lambda. A longitude missing from it shows its stored text
        // unchanged.
        model->setShownText(Longitude, [names = m_satelliteNames](const QString &stored) {
            return names.value(stored.toInt(), stored);
        });
        if (allSatellites) {
            // The satellite column is as wide as the wider of its header caption and the longest
            // satellite name, plus 16 pixels.
            int widest = m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(u"Satellite"_s);
            for (const QString &name : std::as_const(m_satelliteNames))
                widest = qMax(widest, m_grid->fontMetrics().horizontalAdvance(name));
            m_grid->setColumnWidth(Longitude, widest + 16);
        }
        for (const Layout &c : columns) {
            if (c.caption)
                model->setCaption(c.column, QString::fromUtf16(c.caption));
            m_grid->setColumnWidth(c.column, c.widthTwips / kTwipsPerPixel);
        }
        for (int column = 0; column < ColumnCount; ++column)
            model->setLocked(column, !IsEditable(column));
        // Runs after the default captions, widths and locks have been set.
        m_grid->applyRememberedColumns();
    }

    // A transponder belongs to one satellite: with the root selected there
    // is none to add to or to clear.
    const bool satellite = selectedLongitude().has_value();
    const bool hasRows = model->rowCount() > 0;
    // Add needs a selected satellite, a store and at least one row in SatNetwork.
    m_cmdAddnewT->setEnabled(satellite && m_store && CountRows(*m_store, u"FROM SatNetwork"_s) > 0);
    // Remove works under the root as well, because each row carries its own longitude.
    m_cmdRemT->setEnabled(hasRows);
    m_cmdClearT->setEnabled(hasRows && satellite);
    // Only the page on show decides which commands the main window shows.
    if (isVisibleTo(window()))
        pagecommands::showCommandsFor(m_host, commands::View::Transponder);
    // Runs whether or not the page is visible, so the window re-evaluates its commands after every
    // layout.
    pagecommands::commandsChanged(m_host);
}

void TransponderPage::showRowCounter()
{
    m_dataTransport->setText(m_grid->rowCounterText());
}

// Writes one edited cell to the store and then to the display row. Returns false, after a warning,
// when no store is present or the store rejected the edit.
bool TransponderPage::cellEdited(int row, int column, const QString &text)
{
    if (!m_store)
        return false;
    DisplayTableModel *model = m_grid->displayModel();
    QStringList cells = model->rowTexts(row);
    // The row names its own satellite: with the root selected the rows are
    // of several satellites.
    const int longitude = cells[Longitude].toInt();
    // The longitude and number are read before cells[column] is replaced. They therefore still
    // identify the stored row, even when the edited column is the number itself.
    const int number = cells[TransportNo].toInt();
    bool numeric = false;
    const qint64 value = text.toLongLong(&numeric);
    // Numeric text is normalised, so "0012" becomes "12". Polarization, and any non-numeric text,
    // is stored exactly as typed.
    cells[column] = column == Polarization || !numeric ? text : QString::number(value);
    // A new numeric frequency also recomputes the row's band from that frequency.
    if (column == Frequency && numeric)
        cells[Band] = BandOf(value);

    // The column update and the full-row update run under one transaction, which is committed only
    // when both succeed.
    Store::Transaction transaction(*m_store);
    SqlStatus failed = UpdateColumn(*m_store, longitude, number, column, cells[column]);
    if (!failed)
        failed = UpdateRow(*m_store, cells);
    // A failed commit is reported with error number "0".
    if (!failed && !transaction.commit())
        failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    if (failed) {
        m_prompt->warning(u"Error "_s + failed->number + u": \n"_s + failed->description, u"WARNING!!"_s);
        return false;
    }
    // The store took the edit; a display row that missed it only shows
    // stale text after a sort, but the user hears of it.
    if (SqlStatus stale = model->setRowTexts(row, cells))
        m_prompt->warning(u"Error "_s + stale->number + u": \n"_s + stale->description, u"WARNING!!"_s);
    pagecommands::setModified(m_host);
    return true;
}

void TransponderPage::addNew()
{
    const std::optional<int> longitude = selectedLongitude();
    if (!m_store || !longitude)
        return;
    // When ListFull reports the list as full, no number is proposed and no dialog opens.
    if (ListFull(*m_store)) {
        m_prompt->warning(u"The transport list is full!!"_s, u"Add New Transport"_s);
        return;
    }
    // The next number after the highest, which is the row count + 1 as long
    // as the numbers have no gaps, and never a number already taken.
    const int number = static_cast<int>(
                           MaxValue(*m_store, u"TransportNo"_s, u"FROM SatTransponder WHERE Longitude=?"_s, {*longitude}))
        + 1;
    // The proposed number is the highest taken number plus one, so numbers 1, 2 and 5 give 6.
    frmAddNewTransport dialog(this);
    dialog.setTransportNo(number);
    dialog.exec();
    // The dialog is modal; its Cancel flag is checked only after it closes.
    if (dialog.Cancel())
        return;
    if (SqlStatus failed = Add(*m_store, *longitude, number, dialog.Frequency(), dialog.SymbolRate(),
                               dialog.Polarization())) {
        m_prompt->warning(failed->text(), u"WARNING!!"_s);
        return;
    }
    // The grid is refilled, and the new row is found by its number to make it current. find gives
    // a negative row when the number is not shown.
    refresh();
    const int row = m_grid->displayModel()->find(TransportNo, QString::number(number));
    if (row >= 0)
        m_grid->setCurrentCell(row, Frequency);
    pagecommands::setModified(m_host);
}

void TransponderPage::remove()
{
    if (!m_store)
        return;
    const DisplayTableModel *model = m_grid->displayModel();
    QList<Key> keys;
    QStringList names;
    // Each row contributes a (longitude, number) key. Under the root, the selected rows may
    // therefore belong to different satellites.
    for (int row : m_grid->rowsToActOn()) {
        keys.append({model->text(row, Longitude).toInt(), model->text(row, TransportNo).toInt()});
        // The list shows one line per row: its number, frequency, symbol rate and polarization.
        names.append(u"TP"_s + model->text(row, TransportNo) + u" ("_s + model->text(row, Frequency) + u" MHz, "_s
                     + model->text(row, SymbolRate) + u" KS, "_s + model->text(row, Polarization) + u')');
    }
    if (keys.isEmpty())
        return;
    if (!m_prompt->confirm(pagecommands::removalQuestion(u"Are you sure to remove the transport(s)?"_s, names,
                                                         u"transponders"_s),
                           u"Remove Selected TP(s)"_s))
        return;
    WaitCursor wait;
    // The current row is remembered before the refill. It is then clamped to the last remaining
    // row, which gives -1 when no rows remain.
    const int position = m_grid->currentCell().row();
    // On failure the warning is shown, but the grid is still refilled and the document is still
    // marked modified.
    if (SqlStatus failed = Remove(*m_store, keys))
        m_prompt->warning(failed->text(), u"WARNING!!"_s);
    refresh();
    m_grid->setCurrentCell(qMin(position, m_grid->displayModel()->rowCount() - 1), Frequency);
    pagecommands::setModified(m_host);
}

void TransponderPage::clear()
{
    const std::optional<int> longitude = selectedLongitude();
    if (!m_store || !longitude)
        return;
    // selectedLongitude returned a value, so a current item exists here.
    const QString name = m_tvwNetwork->currentItem()->text(0);
    if (!m_prompt->confirm(u"Are you sure to remove all transports in "_s + name + u"?"_s, u"Remove All Transports"_s))
        return;
    {
        // The wait cursor ends with this block, before the host is told of the change.
        WaitCursor wait;
        if (SqlStatus failed = Clear(*m_store, *longitude))
            m_prompt->warning(failed->text(), u"WARNING!!"_s);
        refresh();
    }
    pagecommands::setModified(m_host);
}

// Clicking the same column again alternates between ascending and descending; a different column
// starts ascending. For example, clicking Frequency three times gives ASC, DESC, ASC.
void TransponderPage::sortBy(int column)
{
    if (column != m_sortColumn)
        m_sortToggle = 0;
    const QString direction = m_sortToggle == 0 ? u" ASC"_s : u" DESC"_s;
    m_sortToggle = (m_sortToggle + 1) % 2;
    m_sortColumn = column;
    // Only these four fields, and the satellite column under the root, can be sorted. Any other
    // column gives an empty field and returns, after the toggle has already advanced.
    static const QHash<int, QString> fields{{TransportNo, u"TransportNo"_s},
                                            {Frequency, u"Frequency"_s},
                                            {SymbolRate, u"SymbolRate"_s},
                                            {Polarization, u"Polarization"_s}};
    // The satellite column (shown for the root) sorts by satellite, each
    // satellite's transponders in their order.
    const bool bySatellite = column == Longitude && !selectedLongitude().has_value();
    // Under the root, the satellite column sorts by "Longitude ASC, TransportNo" (or DESC). The
    // direction applies to the longitude only, so it is not appended again below.
    const QString field = bySatellite ? u"Longitude"_s + direction + u", TransportNo"_s : fields.value(column);
    if (field.isEmpty() || !m_store)
        return;
    const QModelIndex current = m_grid->currentCell();
    // The display table is re-read in the new order without being refilled from the store.
    m_grid->displayModel()->setRows(ReadDisplay(*m_store, u" ORDER BY "_s + field + (bySatellite ? QString() : direction)));
    m_grid->showSortOrder(column, direction == u" ASC"_s);
    LayoutTransponderGrid();
    // The list returns to the first row and keeps the column that was current.
    m_grid->setCurrentCell(0, current.isValid() ? current.column() : Frequency);
    showRowCounter();
}

void TransponderPage::fieldOrder()
{
    // The grid picks the column from its current cell, and sortBy does the sorting.
    m_grid->sortByCurrentColumn([this](int column) { sortBy(column); });
}
