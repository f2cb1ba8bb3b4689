// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkpage.h"

#include "namedbutton.h"
#include "widgets/waitcursor.h"

#include "displaygrid.h"
#include "frmaddnewnetwork.h"
#include "frmdatabase.h"
#include "frmmotorsetting.h"
#include "frmnetworkmoveto.h"
#include "editor/networkedits.h"
#include "pagecommands.h"
#include "platform/prompt.h"
#include "store/maintenance.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace network;

namespace {

struct ColumnLayout {
    const char16_t *caption;
    int marginTwips;
};

// Captions, and the room beyond the caption's own width.
const ColumnLayout kColumns[ColumnCount] = {
    {u"No.", 500},           {u"Longitude", 500},       {u"Satellite Name", 1000}, {u"LNB Power", 300},
    {u"LNB Type", 1200},     {u"LNB Freq.(MHz)", 1000}, {u"LNB High Freq.(MHz)", 1000},
    {u"22K Tone", 500},      {u"DiSEqC", 1000},         {u"Control 12V", 100},     {u"Motor Position", 500},
    {u"DiSEqC ToneBurst", 1000}, {u"ToneBurst", 1000}};

constexpr int kTwipsPerPixel = 15;

// The drop-down lists follow the switch type the page edits with.
GridRules networkRules(const quint8 &switchType)
{
    // Only a reference to the page's switch type is kept, so the list lambda reads the current
    // value on each call, and a change made by switchTypeChosen shows in the next drop-down
    // without rebuilding the grid. The last rule limits only the satellite name column to
    // kNameLength characters; 0 leaves every other column without a limit of its own.
    return {[&switchType](int column) { return ChoicesOf(column, switchType); }, &IsDropDownOnly, &AcceptsStartKey,
            &AcceptsText, [](int column) { return column == SatName ? kNameLength : 0; }};
}

} // namespace

NetworkPage::NetworkPage(Prompt &prompt, Store *store, PageHost *host, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_host(host)
    , m_prompt(&prompt)
    , m_DataNetwork(new QLabel(u"0 / 0"_s))
    , m_lblSwitchType(new QLabel(u"Switch Type:"_s))
    , m_cmbSwitchType(new QComboBox)
    , m_cmdMotorSetting(namedButton(u"cmdMotorSetting"_s, u"Motor &Setting"_s))
    , m_cmdAddNew(namedButton(u"cmdAddNew"_s, u"Add &New"_s))
    , m_cmdRemove(namedButton(u"cmdRemove"_s, u"&Remove"_s))
    , m_cmdClear(namedButton(u"cmdClear"_s, u"&Clear"_s))
    // Placed in the page by its layout, after the bar, so that Tab goes along
    // the bar first and then down to the rows.
    , m_grid(new DisplayGrid(networkRules(m_nSwitchType), nullptr))
{
    setObjectName(u"picNetPage"_s);
    auto *bar = new QFrame;
    bar->setObjectName(u"picNet"_s);
    bar->setAutoFillBackground(true);
    // The bar takes the palette's Dark colour as its window colour, so it stands apart from the
    // grid below it.
    QPalette dark = bar->palette();
    dark.setColor(QPalette::Window, dark.color(QPalette::Dark));
    bar->setPalette(dark);
    m_DataNetwork->setObjectName(u"DataNetwork"_s);
    m_DataNetwork->setMinimumWidth(120);
    m_DataNetwork->setFrameShape(QFrame::Panel);
    m_DataNetwork->setFrameShadow(QFrame::Sunken);
    m_DataNetwork->setAlignment(Qt::AlignCenter);
    m_DataNetwork->setAutoFillBackground(true);
    // The counter gets the application palette back so that it keeps the normal window colour
    // inside the dark bar.
    m_DataNetwork->setPalette(QApplication::palette());
    m_cmbSwitchType->setObjectName(u"cmbSwitchType"_s);
    m_cmbSwitchType->addItems({u"None"_s, u"DiSEqC 1.0"_s, u"Motor"_s, u"USALS"_s});
    m_lblSwitchType->setBuddy(m_cmbSwitchType);
    m_cmdMotorSetting->setVisible(m_nSwitchType == kSwitchMotor);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    barLayout->addWidget(m_DataNetwork);
    barLayout->addWidget(m_lblSwitchType);
    barLayout->addWidget(m_cmbSwitchType);
    barLayout->addWidget(m_cmdMotorSetting);
    // The filter box matches the satellite name and number columns, as its tooltip tells the user.
    m_grid->setFilterColumns({SatName}, {SatNo});
    QLineEdit *filter = m_grid->makeFilterBox(this, u"txtFilterNetwork"_s,
                                              u"Show the satellites whose name contains this text or whose number "
                                              u"starts with it (Ctrl+F; Escape clears)"_s);
    // The filter and the stretch after it share the spare width, which pushes the Add, Remove and
    // Clear buttons to the right end of the bar.
    barLayout->addWidget(filter, 1);
    barLayout->addStretch(1);
    barLayout->addWidget(m_cmdAddNew);
    barLayout->addWidget(m_cmdRemove);
    barLayout->addWidget(m_cmdClear);

    m_grid->setObjectName(u"gridNetwork"_s);
    m_grid->setAccessibleName(u"Satellites"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);

    // Each cell edit goes through cellEdited, which writes to the store first; a false return
    // refuses the edit.
    m_grid->displayModel()->setEditHandler(
        [this](int row, int column, const QString &text, bool chosen) { return cellEdited(row, column, text, chosen); });
    // The writer captures the store pointer itself rather than the page.
    m_grid->displayModel()->setCellWriter([store = m_store](qint64 rowid, const QString &field, const QString &text) {
        return store ? WriteDisplay(*store, rowid, field, text) : SqlStatus();
    });
    // The counter follows both the current row and the filter, since either can change the text
    // the grid reports.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &NetworkPage::showRowCounter);
    connect(m_grid, &DisplayGrid::filterApplied, this, &NetworkPage::showRowCounter);
    connect(m_grid, &DisplayGrid::refreshRequested, this, &NetworkPage::RefreshNetworkData);
    // Grid shortcuts obey the same enablement as the buttons, which LayoutNetworkGrid sets: Add
    // needs an open database and Remove needs rows.
    connect(m_grid, &DisplayGrid::addNewRequested, this, [this] {
        if (m_cmdAddNew->isEnabled())
            addNew();
    });
    connect(m_grid, &DisplayGrid::sortRequested, this, &NetworkPage::sortBy);
    connect(m_grid, &DisplayGrid::notice, this,
            [this](const QString &text) { pagecommands::setStatusText(m_host, text); });
    connect(m_grid, &DisplayGrid::removeRequested, this, [this] {
        if (m_cmdRemove->isEnabled())
            remove();
    });
    // Only the user's choice counts: a refresh setting the selector to the
    // run's switch type is no change.
    connect(m_cmbSwitchType, &QComboBox::activated, this, &NetworkPage::switchTypeChosen);
    connect(m_cmdMotorSetting, &QPushButton::clicked, this, &NetworkPage::motorSetting);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &NetworkPage::addNew);
    connect(m_cmdRemove, &QPushButton::clicked, this, &NetworkPage::remove);
    connect(m_cmdClear, &QPushButton::clicked, this, &NetworkPage::clear);
}

void NetworkPage::reportFailure(const QString &text)
{
    m_prompt->warning(text, u"WARNING!!"_s);
}

// The selector is synced first with its signals blocked. Then the display table is refilled for
// the switch type, re-read in number order and laid out. The current cell then goes to the first
// row's name.
void NetworkPage::RefreshNetworkData()
{
    WaitCursor wait;
    {
        const QSignalBlocker quiet(m_cmbSwitchType);
        m_cmbSwitchType->setCurrentIndex(m_nSwitchType);
    }
    m_cmdMotorSetting->setVisible(m_nSwitchType == kSwitchMotor);
    DisplayTableModel *model = m_grid->displayModel();
    if (m_store) {
        // A failed refill is only reported; the rows are still read from whatever the store holds.
        if (SqlStatus failed = RefillDisplay(*m_store, m_nSwitchType))
            m_prompt->plain(failed->text(), u"Refresh Network Data"_s);
        // The order here matches the ascending SatNo indicator set just below.
        model->setRows(ReadDisplay(*m_store, u" ORDER BY SatNo"_s));
    }
    m_grid->showSortOrder(SatNo, true);
    // The layout must come after the rows are set, because it enables Remove and Clear from the
    // row count.
    LayoutNetworkGrid();
    m_grid->setCurrentCell(0, SatName);
    showRowCounter();
}

// The place kept is a row position, not a satellite. For example, row 7 in a table reloaded with 5
// rows becomes row 4. With no rows left, the cell stays where RefreshNetworkData put it.
void NetworkPage::reloadKeepingPlace()
{
    const QModelIndex current = m_grid->currentCell();
    RefreshNetworkData();
    if (current.isValid() && m_grid->displayModel()->rowCount() > 0)
        m_grid->setCurrentCell(qMin(current.row(), m_grid->displayModel()->rowCount() - 1), current.column());
}

// Each column's width is its caption's pixel width plus its twip margin divided by 15. For
// example, the name column's 1000 twips add 66 pixels and Control 12V's 100 add 6. The loop stops
// at whichever is smaller, ColumnCount or the model's column count.
void NetworkPage::LayoutNetworkGrid()
{
    DisplayTableModel *model = m_grid->displayModel();
    const QFontMetrics metrics = m_grid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < ColumnCount && column < model->columnCount(); ++column) {
        const QString caption = QString::fromUtf16(kColumns[column].caption);
        model->setCaption(column, caption);
        model->setLocked(column, column == SatNo || column == Longitude);
        model->setAlignment(column, column == SatName ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        m_grid->setColumnWidth(column, metrics.horizontalAdvance(caption) + kColumns[column].marginTwips / kTwipsPerPixel);
    }

    const bool fileOpen = pagecommands::databaseOpen(m_host);
    m_cmdAddNew->setEnabled(fileOpen);
    const bool hasRows = model->rowCount() > 0;
    m_cmdRemove->setEnabled(hasRows);
    m_cmdClear->setEnabled(hasRows);
    pagecommands::commandsChanged(m_host);
    // Shown in the main window, that is, even while the main window itself
    // is not on screen yet.
    const QWidget *database = parentWidget();
    // The walk up the parents stops at the first frmDatabase ancestor. With none, database is null
    // and the commands are left alone.
    while (database && !qobject_cast<const frmDatabase *>(database))
        database = database->parentWidget();
    if (database && database->isVisibleTo(window()))
        pagecommands::showCommandsFor(m_host, commands::View::Network);
    // The remembered widths are applied after the computed ones, so they override them.
    m_grid->applyRememberedColumns();
    if (isVisible())
        m_grid->setFocus();
}

void NetworkPage::showRowCounter()
{
    m_DataNetwork->setText(m_grid->rowCounterText());
}

// The edited row is rebuilt as a text list, and a choice from a list may set the coupled LNB cells
// too. The longitude code from that row identifies the satellite. Every write runs in one
// transaction, and the store is committed only if all of them succeed. A false return refuses the
// edit; true means the store holds it.
bool NetworkPage::cellEdited(int row, int column, const QString &text, bool chosen)
{
    if (!m_store)
        return false;
    DisplayTableModel *model = m_grid->displayModel();
    const QStringList before = model->rowTexts(row);
    QStringList cells = before;
    // The typed or chosen text is normalised for its column before anything is compared or
    // written.
    cells[column] = ShownText(column, text);
    if (chosen)
        ApplyLnbCoupling(column, cells[column], cells);
    const int longitude = CodeOf(Longitude, cells[Longitude]);

    Store::Transaction transaction(*m_store);
    SqlStatus failed = UpdateColumn(*m_store, longitude, column, before[column], cells[column]);
    // An LNB set by the LNB type's choice is as much the transponders'
    // local frequency as a typed one.
    if (!failed && column != LNB && cells[LNB] != before[LNB])
        failed = UpdateColumn(*m_store, longitude, LNB, before[LNB], cells[LNB]);
    // A name change is written by the column update alone; every other column also rewrites the
    // whole row under the current switch type.
    if (!failed && column != SatName)
        failed = UpdateRow(*m_store, cells, m_nSwitchType);
    // A failed commit becomes error "0", so it reaches the same report as a failed statement.
    if (!failed && !transaction.commit())
        failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    if (failed) {
        reportFailure(u"Error "_s + failed->number + u": \n"_s + failed->description);
        return false;
    }
    // The store took the edit; a display row that missed it only shows
    // stale text after a sort, but the user hears of it.
    if (SqlStatus stale = model->setRowTexts(row, cells))
        reportFailure(u"Error "_s + stale->number + u": \n"_s + stale->description);
    pagecommands::setModified(m_host);
    return true;
}

// The full-list check comes before the dialog, so the user does not fill in a satellite that
// cannot be added. After the refresh, the new satellite is found by its longitude text. If it is
// not shown, the current cell stays where the refresh left it.
void NetworkPage::addNew()
{
    if (!m_store)
        return;
    if (ListFull(*m_store)) {
        m_prompt->warning(u"The satellite list is full!!"_s, u"Add New Satellite"_s);
        return;
    }
    frmAddNewNetwork dialog(*m_prompt, *m_store, this);
    dialog.exec();
    if (dialog.Cancel())
        return;
    if (SqlStatus failed = Add(*m_store, dialog.Longitude(), dialog.SatelliteName())) {
        reportFailure(failed->text());
        return;
    }
    RefreshNetworkData();
    const int row = m_grid->displayModel()->find(Longitude, QString::number(dialog.Longitude()));
    if (row >= 0)
        m_grid->setCurrentCell(row, Longitude);
    pagecommands::setModified(m_host);
}

// The satellites are identified by their longitude codes, with "longitude  name" labels for the
// question. Nothing to act on returns without asking. The row position is taken before the refresh
// and then clamped to the new last row. With every row gone, that row is -1.
void NetworkPage::remove()
{
    if (!m_store)
        return;
    const DisplayTableModel *model = m_grid->displayModel();
    QList<int> longitudes;
    QStringList names;
    for (int row : m_grid->rowsToActOn()) {
        longitudes.append(CodeOf(Longitude, model->text(row, Longitude)));
        names.append(model->text(row, Longitude) + u"  "_s + model->text(row, SatName));
    }
    if (longitudes.isEmpty())
        return;
    if (!m_prompt->confirm(pagecommands::removalQuestion(u"Are you sure to remove the selected satellite(s)?"_s, names,
                                                         u"satellites"_s),
                           u"Remove Selected Satellite(s)"_s))
        return;
    WaitCursor wait;
    const int position = m_grid->currentCell().row();
    if (SqlStatus failed = Remove(*m_store, longitudes))
        reportFailure(failed->text());
    // The refresh runs even after a failed removal, so the grid shows what the store really holds.
    RefreshNetworkData();
    const int count = m_grid->displayModel()->rowCount();
    m_grid->setCurrentCell(qMin(position, count - 1), m_grid->currentCell().column());
    pagecommands::setModified(m_host);
}

// The wait cursor's scope ends before setModified and clearedAll. The signal is sent after any
// confirmed clear, even one whose delete failed.
void NetworkPage::clear()
{
    if (!m_store)
        return;
    if (!m_prompt->confirm(u"Are you sure to remove all satellites?"_s, u"Remove All Satellites"_s))
        return;
    {
        WaitCursor wait;
        if (SqlStatus failed = DeleteAll(*m_store))
            reportFailure(failed->text());
        RefreshNetworkData();
    }
    pagecommands::setModified(m_host);
    Q_EMIT clearedAll();
}

void NetworkPage::moveUp()
{
    moveCurrent(-1);
}

void NetworkPage::moveDown()
{
    moveCurrent(+1);
}

// Moving needs exactly one selected satellite. The target number must lie between 1 and the
// store's highest number. For example, moving number 1 up gives 0, so nothing happens.
void NetworkPage::moveCurrent(int delta)
{
    if (!m_store || !m_grid->currentCell().isValid())
        return;
    if (m_grid->selectedRowNumbers().size() > 1) {
        m_prompt->information(u"Please only select one satellite to move."_s, u"Move to..."_s);
        return;
    }
    const int highest = HighestNumber(*m_store);
    const int from = CodeOf(SatNo, m_grid->displayModel()->text(m_grid->currentCell().row(), SatNo));
    const int to = from + delta;
    if (to >= 1 && to <= highest)
        moveSatellite(highest, from, to);
}

void NetworkPage::moveTo()
{
    if (!m_store || !m_grid->currentCell().isValid())
        return;
    const int highest = HighestNumber(*m_store);
    int from = CodeOf(SatNo, m_grid->displayModel()->text(m_grid->currentCell().row(), SatNo));
    int to = 0;
    frmNetworkMoveTo dialog(this);
    // MoveTo fills to and returns true only when the user confirms a target.
    if (dialog.MoveTo(highest, from, to))
        moveSatellite(highest, from, to);
}

// The column is taken before the refresh, because the refresh moves the current cell to the name
// column. qMax turns an invalid -1 into column 0. The satellite is then found again by its new
// number.
void NetworkPage::moveSatellite(int highest, int from, int to)
{
    if (from == to)
        return;
    if (SqlStatus failed = Move(*m_store, highest, from, to))
        reportFailure(failed->text());
    const int column = qMax(m_grid->currentCell().column(), 0);
    RefreshNetworkData();
    m_grid->setCurrentCell(m_grid->displayModel()->find(SatNo, QString::number(to)), column);
    pagecommands::setModified(m_host);
}

// A new column always starts ascending, and repeated calls on the same column alternate. For
// example, Longitude gives ASC, Longitude again gives DESC, and SatName then gives ASC. Columns
// with no field still update the column and toggle state but leave the rows as they are.
void NetworkPage::sortBy(int column)
{
    if (column != m_sortColumn)
        m_sortToggle = 0;
    const QString direction = m_sortToggle == 0 ? u" ASC"_s : u" DESC"_s;
    m_sortToggle = (m_sortToggle + 1) % 2;
    QString field;
    switch (column) {
    case SatNo:
        field = u"SatNo"_s;
        break;
    case Longitude:
        field = u"Longitude"_s;
        break;
    case SatName:
        field = u"SatName"_s;
        break;
    case DiSEqC:
        // Only motor set numbers sort sensibly; port names do not.
        if (m_nSwitchType == 2)
            field = u"DiSEqC"_s;
        break;
    case Control12V:
        field = u"Control12V"_s;
        break;
    case MotorPosition:
        field = u"MotorPosition"_s;
        break;
    default:
        break;
    }
    m_sortColumn = column;
    if (field.isEmpty() || !m_store)
        return;
    DisplayTableModel *model = m_grid->displayModel();
    const QModelIndex current = m_grid->currentCell();
    // The current satellite is remembered by its longitude text, since the reorder moves its row.
    // If it is not found, row 0 is used.
    const QString longitude = current.isValid() ? model->text(current.row(), Longitude) : u"0"_s;
    model->setRows(ReadDisplay(*m_store, u" ORDER BY "_s + field + u" "_s + direction));
    m_grid->showSortOrder(column, direction == u" ASC"_s);
    LayoutNetworkGrid();
    m_grid->setCurrentCell(qMax(model->find(Longitude, longitude), 0), current.isValid() ? current.column() : SatName);
    showRowCounter();
}

// Choosing the type already in use does nothing. With satellites in the store, the user must agree
// to clearing their DiSEqC values. A refusal or a failed clear puts the selector back without
// signals. With an empty store, the switch happens without asking. The final refresh refills the
// display for the new type.
void NetworkPage::switchTypeChosen(int index)
{
    if (index < 0 || index == m_nSwitchType)
        return;
    if (m_store && CountRows(*m_store, u"FROM SatNetwork"_s) > 0) {
        if (!m_prompt->confirm(u"Warning!! The DiSEqC settings will be clear, do you want to continue?"_s, QString())) {
            const QSignalBlocker quiet(m_cmbSwitchType);
            m_cmbSwitchType->setCurrentIndex(m_nSwitchType);
            return;
        }
        if (SqlStatus failed = ClearDiSEqC(*m_store)) {
            // The values stay as they were, and so does the switch type.
            reportFailure(failed->text());
            const QSignalBlocker quiet(m_cmbSwitchType);
            m_cmbSwitchType->setCurrentIndex(m_nSwitchType);
            return;
        }
        pagecommands::setModified(m_host);
    }
    m_nSwitchType = static_cast<quint8>(index);
    m_cmdMotorSetting->setVisible(m_nSwitchType == kSwitchMotor);
    RefreshNetworkData();
}

// The dialog's scope ends before the page is marked modified and refreshed. The page is marked
// modified however the dialog was closed.
void NetworkPage::motorSetting()
{
    if (!m_store)
        return;
    {
        frmMotorSetting dialog(*m_store, this);
        dialog.exec();
    }
    pagecommands::setModified(m_host);
    RefreshNetworkData();
}

void NetworkPage::fieldOrder()
{
    // The grid decides which column is current and calls back into sortBy, so the toggle rules
    // above apply.
    m_grid->sortByCurrentColumn([this](int column) { sortBy(column); });
}
