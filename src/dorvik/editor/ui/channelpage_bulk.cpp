// SPDX-License-Identifier: GPL-3.0-or-later
// What a channel page does with many channels at once: the filters beside
// the text filter, selecting every row they show, and the commands that act
// on the selection (flags, favourite lists, Move To of a block).
#include "channelpage.h"
#include "pagecommands.h"
#include "pagehost.h"

#include "widgets/waitcursor.h"

#include "editor/channelbulk.h"
#include "editor/channeledits.h"
#include "editor/channelmanagerdata.h"
#include "editor/channelorder.h"
#include "displaygrid.h"
#include "frmchannelmoveto.h"
#include "platform/prompt.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// The kinds of channel the kind filter shows; the entry's data is the kind.
enum Kind { AllKinds, Scrambled, FreeToAir, HD, SD, Locked, Skipped };

// Pairs a kind with the text of its kind-filter entry; the entry's data is the kind as an int,
// read back in applyFilters.
struct KindEntry {
    Kind kind;
    const char16_t *text;
};

// The order here is the order of the kind filter's entries, so entry 0 is AllKinds and setting the
// filter to index 0 shows every kind.
const KindEntry kKinds[] = {{AllKinds, u"All channels"}, {Scrambled, u"Scrambled"}, {FreeToAir, u"Free to air"},
                            {HD, u"HD"},                  {SD, u"SD"},              {Locked, u"Parental lock"},
                            {Skipped, u"Skipped"}};

// A flag counts as set only when its cell reads exactly "Y"; any other text, empty included,
// counts as not set. So FreeToAir and SD are the exact complements of Scrambled and HD.
bool isKind(const DisplayTableModel &model, int row, Kind kind)
{
    const auto yes = [&](int column) { return model.text(row, column) == u"Y"_s; };
    switch (kind) {
    case AllKinds:
        return true;
    case Scrambled:
        return yes(Scramble);
    case FreeToAir:
        return !yes(Scramble);
    case HD:
        return yes(HDTV);
    case SD:
        return !yes(HDTV);
    case Locked:
        return yes(ParentLock);
    case Skipped:
        return yes(Skip);
    }
    // Reached only for an int outside the enum; such a kind filters nothing out.
    return true;
}

// Any column other than ParentLock and Scramble is named Skip, so callers pass only the three flag
// columns (setFlag checks IsBulkFlag first).
QString flagName(int column)
{
    switch (column) {
    case ParentLock:
        return u"Parental Lock"_s;
    case Scramble:
        return u"Scramble"_s;
    default:
        return u"Skip"_s;
    }
}

// The entry whose data is value; -1 for none.
int entryOf(const QComboBox *box, const QVariant &value)
{
    // The "All ..." entries carry no data, so an invalid value (nothing specific chosen) gives -1;
    // callers turn that into entry 0 with qMax.
    return value.isValid() ? box->findData(value) : -1;
}

} // namespace

// Needs the three combo boxes and the grid to exist already, since it only sets them up and lays
// them out. m_txtFilter stays null until this runs.
QWidget *ChannelPage::makeFilterRow()
{
    auto *row = new QWidget;
    row->setObjectName(name(u"picFilter"_s));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    auto *label = new QLabel(u"Show:"_s);
    layout->addWidget(label);
    m_cmbSatellite->setObjectName(name(u"cmbFilterSatellite"_s));
    m_cmbSatellite->setToolTip(u"Show the channels of one satellite"_s);
    m_cmbSatellite->setAccessibleName(u"Satellite filter"_s);
    m_cmbSatellite->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cmbSatellite->setMinimumContentsLength(16);
    m_cmbTransponder->setObjectName(name(u"cmbFilterTransponder"_s));
    m_cmbTransponder->setToolTip(u"Show the channels of one transponder of the satellite chosen"_s);
    m_cmbTransponder->setAccessibleName(u"Transponder filter"_s);
    m_cmbTransponder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cmbTransponder->setMinimumContentsLength(18);
    m_cmbKind->setObjectName(name(u"cmbFilterKind"_s));
    m_cmbKind->setToolTip(u"Show only scrambled, free to air, HD, SD, locked or skipped channels"_s);
    m_cmbKind->setAccessibleName(u"Kind filter"_s);
    for (const KindEntry &entry : kKinds)
        m_cmbKind->addItem(QString::fromUtf16(entry.text), int(entry.kind));
    label->setBuddy(m_cmbSatellite);
    // The box's text goes straight to the grid's setFilterText; its Ctrl+F shortcut is scoped to
    // this page, so each page's box answers only within its own page.
    m_txtFilter = m_grid->makeFilterBox(this, name(u"txtFilter"_s),
                                        u"Show the channels whose name contains this text or whose number starts "
                                        u"with it (Ctrl+F; Escape clears)"_s);
    layout->addWidget(m_cmbSatellite);
    layout->addWidget(m_cmbTransponder);
    layout->addWidget(m_cmbKind);
    layout->addWidget(m_txtFilter, 1);
    // The transponder list is refilled before filtering, so the transponder filter already fits
    // the new satellite when the rows are filtered. If the old transponder number is also listed
    // under the new satellite, it stays chosen.
    connect(m_cmbSatellite, &QComboBox::currentIndexChanged, this, [this] {
        fillTransponderFilter();
        applyFilters();
    });
    connect(m_cmbTransponder, &QComboBox::currentIndexChanged, this, &ChannelPage::applyFilters);
    connect(m_cmbKind, &QComboBox::currentIndexChanged, this, &ChannelPage::applyFilters);
    // Filled once at creation; with no rows listed yet, only the "All ..." entries exist.
    updateFilterChoices();
    return row;
}

// Only satellites that are both in SatNetwork and present in the listed rows are offered, in
// Longitude order. Example: rows on 130 and 192 only, with SatNetwork holding 5, 130 and 192, give
// "All satellites", then 130, then 192.
void ChannelPage::updateFilterChoices()
{
    const QVariant chosen = m_cmbSatellite->currentData();
    QSet<int> listed;
    const DisplayTableModel *model = m_grid->displayModel();
    for (int row = 0; row < model->rowCount(); ++row)
        listed.insert(model->text(row, Longitude).toInt());
    {
        // Blocked so that clearing and refilling do not run applyFilters once per step; the
        // explicit calls after the block do that once.
        const QSignalBlocker blocker(m_cmbSatellite);
        m_cmbSatellite->clear();
        m_cmbSatellite->addItem(u"All satellites"_s);
        // With no store or no rows, only "All satellites" is left, which disables the transponder
        // filter.
        if (m_store && !listed.isEmpty()) {
            QSqlQuery query(m_store->database());
            query.setForwardOnly(true);
            if (query.exec(u"SELECT Longitude, SatName FROM SatNetwork ORDER BY Longitude"_s))
                while (query.next())
                    if (const int longitude = query.value(0).toInt(); listed.contains(longitude))
                        m_cmbSatellite->addItem(SatelliteText(longitude, query.value(1).toString()), longitude);
        }
        // A satellite that has vanished from the list gives -1, so the choice falls back to "All
        // satellites".
        m_cmbSatellite->setCurrentIndex(qMax(0, entryOf(m_cmbSatellite, chosen)));
    }
    // Needed because the blocked signal did not run the satellite handler.
    fillTransponderFilter();
    applyFilters();
}

// Disabled, with only "All transponders", while no single satellite is chosen. So a transponder
// choice only ever applies together with a satellite.
void ChannelPage::fillTransponderFilter()
{
    const QVariant chosen = m_cmbTransponder->currentData();
    const QSignalBlocker blocker(m_cmbTransponder);
    m_cmbTransponder->clear();
    m_cmbTransponder->addItem(u"All transponders"_s);
    const QVariant satellite = m_cmbSatellite->currentData();
    m_cmbTransponder->setEnabled(satellite.isValid());
    if (!satellite.isValid() || !m_store)
        return;
    const int longitude = satellite.toInt();
    QSet<int> listed;
    const DisplayTableModel *model = m_grid->displayModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->text(row, Longitude).toInt() == longitude)
            listed.insert(model->text(row, TransportNo).toInt());
    // Transponders of the chosen satellite in number order, keeping only those that have at least
    // one listed row.
    QSqlQuery query(m_store->database());
    query.setForwardOnly(true);
    query.prepare(u"SELECT TransportNo, Frequency, SymbolRate, Polarization FROM SatTransponder WHERE Longitude=? "
                  u"ORDER BY TransportNo"_s);
    query.addBindValue(longitude);
    if (query.exec())
        while (query.next())
            if (const int number = query.value(0).toInt(); listed.contains(number))
                m_cmbTransponder->addItem(TransponderText(number, query.value(1).toLongLong(),
                                                          query.value(2).toLongLong(), query.value(3).toInt())
                                              .simplified(),
                                          number);
    m_cmbTransponder->setCurrentIndex(qMax(0, entryOf(m_cmbTransponder, chosen)));
}

// With neither a satellite nor a kind chosen, the condition is removed instead of testing every
// row against an always-true one.
void ChannelPage::applyFilters()
{
    const QVariant satellite = m_cmbSatellite->currentData();
    const QVariant transponder = m_cmbTransponder->currentData();
    const auto kind = Kind(m_cmbKind->currentData().toInt());
    if (!satellite.isValid() && kind == AllKinds) {
        m_grid->setRowCondition({});
        return;
    }
    const DisplayTableModel *model = m_grid->displayModel();
    // The numbers as the cells show them: a comparison of texts per row.
    const QString longitude = satellite.isValid() ? QString::number(satellite.toInt()) : QString();
    const QString number = transponder.isValid() ? QString::number(transponder.toInt()) : QString();
    // The lambda copies the strings and the kind, but keeps only a pointer to the grid's model,
    // which the grid calls for each row. Example: satellite 130, transponder 5 and kind HD keep
    // the rows whose Longitude cell is "130", whose TransportNo cell is "5" and whose HDTV cell is
    // "Y".
    m_grid->setRowCondition([model, longitude, number, kind](int row) {
        return (longitude.isEmpty() || model->text(row, Longitude) == longitude)
            && (number.isEmpty() || model->text(row, TransportNo) == number) && isKind(*model, row, kind);
    });
}

// Focus is moved only while the page is visible. The count comes from the selection itself, so it
// equals the number of rows the filters show.
void ChannelPage::selectAllShown()
{
    m_grid->selectAllShown();
    if (isVisible())
        m_grid->setFocus();
    showRowCounter();
    const int count = int(m_grid->selectedRowNumbers().size());
    pagecommands::setStatusText(m_host, QString::number(count) + u" channel(s) selected."_s);
}

// Follows the rows the command will act on (rowsToActOn), so the question lists exactly what
// changes; a blank name reads "(no name)".
QStringList ChannelPage::namesToActOn() const
{
    const DisplayTableModel *model = m_grid->displayModel();
    QStringList names;
    const QList<int> rows = m_grid->rowsToActOn();
    names.reserve(rows.size());
    for (int row : rows) {
        const QString name = model->text(row, ServiceName);
        names.append(model->text(row, ChannelNo) + u"  "_s + (name.trimmed().isEmpty() ? u"(no name)"_s : name));
    }
    return names;
}

// Order: check, collect, confirm, change, and only then report. changed is what SetFlag reports,
// so the status can name fewer channels than were selected, and the page is marked modified only
// when something changed.
void ChannelPage::setFlag(int column, bool on)
{
    if (!m_store || !IsBulkFlag(column))
        return;
    const QList<int> chosen = channelNosToActOn();
    const QString title = (on ? u"Set "_s : u"Clear "_s) + flagName(column);
    // Nothing to act on: the user is told and nothing is asked.
    if (chosen.isEmpty()) {
        m_prompt->information(u"Please select the channel(s)."_s, title);
        return;
    }
    const QString question = (on ? u"Set "_s : u"Clear "_s) + flagName(column) + u" on "_s +
        (chosen.size() == 1 ? u"the selected channel?"_s
                            : u"the "_s + QString::number(chosen.size()) + u" selected channels?"_s);
    if (!m_prompt->confirm(pagecommands::removalQuestion(question, namesToActOn(), u"channels"_s), title))
        return;
    int changed = 0;
    {
        WaitCursor wait;
        // The list is reloaded with the same numbers selected whether or not SetFlag failed, so
        // the grid shows what the store now holds.
        if (SqlStatus failed = SetFlag(*m_store, m_serviceType, chosen, column, on, &changed))
            reportFailure(failed->text());
        showChannels(chosen);
    }
    pagecommands::setStatusText(m_host, flagName(column) + (on ? u" set on "_s : u" cleared on "_s) +
                                            QString::number(changed) + u" channel(s)."_s);
    if (changed > 0)
        pagecommands::setModified(m_host);
}

// The dialog's entries are the group texts in the order of groups, so the picked text's index
// leads back to its group and listNo. Cancel leaves ok false and changes nothing.
void ChannelPage::changeFavorite(bool add)
{
    if (!m_store)
        return;
    const QList<int> chosen = channelNosToActOn();
    const QString title = add ? u"Add to Favorite"_s : u"Remove from Favorite"_s;
    if (chosen.isEmpty()) {
        m_prompt->information(u"Please select the channel(s)."_s, title);
        return;
    }
    const QList<channelmanager::Group> groups = channelmanager::FavoriteGroups(*m_store);
    QStringList texts;
    for (const channelmanager::Group &group : groups)
        texts.append(group.text);
    if (texts.isEmpty()) {
        m_prompt->information(u"The database has no favorite lists."_s, title);
        return;
    }
    const QString count =
        chosen.size() == 1 ? u"the selected channel"_s : u"the "_s + QString::number(chosen.size()) + u" selected channels"_s;
    const QString label = add ? u"Add "_s + count + u" to the favorite list:"_s
                              : u"Remove "_s + count + u" from the favorite list:"_s;
    bool ok = false;
    const QString picked = QInputDialog::getItem(
        this, title, pagecommands::removalQuestion(label, namesToActOn(), u"channels"_s), texts, 0, false, &ok);
    // Guards both a cancelled dialog and a text not found among the entries.
    const qsizetype index = texts.indexOf(picked);
    if (!ok || index < 0)
        return;
    const int listNo = groups.at(index).listNo;
    int done = 0;
    {
        WaitCursor wait;
        // done counts what the store call reports, and the page is marked modified only when it is
        // above zero.
        const SqlStatus failed = add ? AddToFavorite(*m_store, m_serviceType, listNo, chosen, &done)
                                     : RemoveFromFavorite(*m_store, m_serviceType, listNo, chosen, &done);
        if (failed)
            reportFailure(failed->text());
        showChannels(chosen);
    }
    pagecommands::setStatusText(m_host, QString::number(done) + (add ? u" channel(s) added to "_s
                                                                     : u" channel(s) removed from "_s) +
                                            picked + u"."_s);
    if (done > 0)
        pagecommands::setModified(m_host);
}

// The block's first number is bounded so the whole block fits. Example: one satellite holding
// 10..40 and 3 channels chosen gives 10..38, and at 38 the block fills 38, 39 and 40.
void ChannelPage::moveSelectionTo(const QList<int> &chosenNumbers)
{
    QList<int> chosen = chosenNumbers;
    std::sort(chosen.begin(), chosen.end());
    const int size = int(chosen.size());
    // A block of one satellite stays within that satellite's numbers, as a
    // single channel does; a block from several moves within the whole list.
    const DisplayTableModel *model = m_grid->displayModel();
    QSet<int> satellites;
    for (int row : m_grid->rowsToActOn())
        satellites.insert(model->text(row, Longitude).toInt());
    // -1 stands for every satellite: the range is then 1 up to the type's highest number, less the
    // block.
    const int longitude = satellites.size() == 1 ? *satellites.cbegin() : -1;
    const int lowest = longitude == -1 ? 1 : GetMinChannelNo(*m_store, longitude, m_serviceType);
    const int highest = GetMaxChannelNo(*m_store, longitude, m_serviceType) - size + 1;
    // Returns without a word when the satellite has no lowest number (0) or when the block is
    // larger than the range.
    if (lowest == 0 || highest < lowest)
        return;
    frmChannelMoveTo dialog(*m_prompt, this);
    dialog.setWindowTitle(u"Move To..."_s);
    dialog.setMinChannelNo(lowest);
    dialog.setMaxChannelNo(highest);
    dialog.setCurrentText(QString::number(chosen.first()) + u" (the first of "_s + QString::number(size) +
                          u" selected channels)"_s);
    dialog.exec();
    if (dialog.Cancel())
        return;
    QList<int> placed;
    {
        WaitCursor wait;
        // placed receives the new numbers; on failure the old numbers are selected again instead.
        if (SqlStatus failed = MoveChannelsTo(*m_store, m_serviceType, chosen, dialog.ChannelNo(), &placed)) {
            reportFailure(failed->text());
            placed = chosen;
        }
        showChannels(placed);
    }
    pagecommands::setStatusText(m_host, QString::number(size) + u" channel(s) moved to "_s +
                                            QString::number(dialog.ChannelNo()) + u"."_s);
    pagecommands::setModified(m_host);
}

// The menu shows the host's own command actions, so their state and shortcuts are the host's. An
// empty key gives a separator, and a key without an action is left out.
void ChannelPage::showContextMenu(const QPoint &at)
{
    if (!m_host)
        return;
    QMenu menu(this);
    const QStringList keys{u"mnuEdit_Remove"_s,      u"mnuEdit_MoveTo"_s,           {},
                           u"mnuEdit_SelectAllShown"_s, {},                         u"mnuEdit_SetSkip"_s,
                           u"mnuEdit_ClearSkip"_s,     u"mnuEdit_SetParentalLock"_s, u"mnuEdit_ClearParentalLock"_s,
                           u"mnuEdit_SetScramble"_s,   u"mnuEdit_ClearScramble"_s,   {},
                           u"mnuEdit_AddToFavorite"_s, u"mnuEdit_RemoveFromFavorite"_s};
    for (const QString &key : keys) {
        if (key.isEmpty())
            menu.addSeparator();
        else if (QAction *action = m_host->commandAction(key))
            menu.addAction(action);
    }
    // at is in the viewport's coordinates, as the grid's context-menu signal gives it.
    menu.exec(m_grid->viewport()->mapToGlobal(at));
}
