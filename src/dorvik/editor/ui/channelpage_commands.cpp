// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of a channel page that change which services exist and
// which numbers they carry: Add New, Remove, Clear, Move To, Move Up/Down.
#include "channelpage.h"
#include "pagecommands.h"

#include "widgets/waitcursor.h"

#include "editor/channeledits.h"
#include "editor/channelorder.h"
#include "displaygrid.h"
#include "frmaddnewchannel.h"
#include "frmchannelmoveto.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

// refresh() refills the list for the selected node first, so the row is looked up in the new list.
// If the number is not listed, the current cell stays; if its row is hidden by a filter,
// setCurrentCell moves on to the nearest shown row.
void ChannelPage::showChannel(int channelNo)
{
    refresh();
    const int row = m_grid->displayModel()->find(ChannelNo, QString::number(channelNo));
    if (row >= 0)
        m_grid->setCurrentCell(row, ServiceName);
}

// The full-list check comes before the dialog, so no dialog opens when nothing could be added.
void ChannelPage::addNew()
{
    if (!m_store)
        return;
    if (ListFull(*m_store)) {
        m_prompt->warning(u"The service list is full!!"_s, u"Add New Service"_s);
        return;
    }
    frmAddNewChannel dialog(*m_prompt, *m_store, m_serviceType, this);
    const QModelIndex current = m_grid->currentCell();
    // The dialog is preset from the current row; with no current cell, from the selected tree
    // node. The root node gives no preset.
    if (current.isValid()) {
        dialog.setLongitude(m_grid->displayModel()->text(current.row(), Longitude).toInt());
        dialog.setTransportNo(m_grid->displayModel()->text(current.row(), TransportNo).toInt());
    } else {
        const NodeKey node = ParseKey(selectedKey());
        if (node.kind != NodeKey::Root) {
            dialog.setLongitude(node.longitude);
            dialog.setTransportNo(node.transportNo);
        }
    }
    // Read after the presets, so the number range is that of the satellite the dialog starts on.
    const int longitude = dialog.Longitude();
    const int highest = GetMaxChannelNo(*m_store, longitude, m_serviceType);
    // Example: a satellite holding 5..20 offers 21, with the range 5..20. A satellite with no
    // services of the type gives 0 from both lookups, so it offers 1 with a minimum of 1.
    dialog.setChannelNo(highest + 1);
    dialog.setMaxChannelNo(highest);
    // Channel numbers start at 1: a satellite without services of the type
    // has no lowest number of its own.
    dialog.setMinChannelNo(qMax(1, GetMinChannelNo(*m_store, longitude, m_serviceType)));
    dialog.setAudioChannel(0);
    dialog.setAudioMode(0);
    dialog.setAudioVol(0);
    dialog.exec();
    if (dialog.Cancel())
        return;

    // Built only from an accepted dialog; a failed Add leaves the tree and the list untouched.
    NewService service;
    service.longitude = dialog.Longitude();
    service.transportNo = dialog.TransportNo();
    service.channelNo = dialog.ChannelNo();
    service.name = dialog.ProgramName();
    service.serviceID = dialog.ServiceID();
    service.pmtPID = dialog.PMTPID();
    service.pcrPID = dialog.PCRPID();
    service.vidPID = dialog.VideoPID();
    service.audPID = dialog.AudioPID();
    service.lock = dialog.PasswordLock();
    service.scramble = dialog.Scramble();
    service.audioChannel = dialog.AudioChannel();
    service.audioMode = dialog.AudioMode();
    service.audioVol = dialog.AudioVol();
    if (SqlStatus failed = Add(*m_store, m_serviceType, service)) {
        reportFailure(failed->text());
        return;
    }
    // The new service's node is added when missing and made current, so the list that showChannel
    // refills contains the new row.
    const QString key = EnsureChannelNode(service.longitude, service.transportNo);
    if (key != selectedKey())
        if (QTreeWidgetItem *node = findNode(key))
            m_tvwList->setCurrentItem(node);
    showChannel(service.channelNo);
    pagecommands::setModified(m_host);
}

// rowsToActOn decides what goes: the selection, or the cursor's row alone when the cursor has left
// a selection of at most one row.
void ChannelPage::remove()
{
    if (!m_store || m_grid->displayModel()->rowCount() == 0)
        return;
    const DisplayTableModel *model = m_grid->displayModel();
    QList<int> numbers;
    QStringList names;
    for (int row : m_grid->rowsToActOn()) {
        numbers.append(model->text(row, ChannelNo).toInt());
        const QString name = model->text(row, ServiceName);
        names.append(model->text(row, ChannelNo) + u"  "_s + (name.trimmed().isEmpty() ? u"(no name)"_s : name));
    }
    if (numbers.isEmpty())
        return;
    if (!m_prompt->confirm(pagecommands::removalQuestion(u"Are you sure to remove the selected channel(s)?"_s, names,
                                                         u"channels"_s),
                           u"Remove Selected Channel"_s))
        return;
    WaitCursor wait;
    // The cursor goes back to the same row index, clamped to the new last row. Example: removing
    // row 9 of 10 puts it on row 8; an emptied list gives -1, which setCurrentCell ignores.
    const int position = m_grid->currentCell().row();
    if (SqlStatus failed = Remove(*m_store, m_serviceType, numbers))
        reportFailure(failed->text());
    refresh();
    m_grid->setCurrentCell(qMin(position, m_grid->displayModel()->rowCount() - 1), ServiceName);
    showRowCounter();
    pagecommands::setModified(m_host);
}

// The selected node sets the scope: the root clears every service of the type, a satellite node
// that longitude, and a transponder node that longitude and transponder.
void ChannelPage::clear()
{
    if (!m_store)
        return;
    const QTreeWidgetItem *node = m_tvwList->currentItem();
    const NodeKey key = ParseKey(selectedKey());
    QString question = u"Are you sure to remove these channels"_s;
    // The question names the satellite, and for a transponder its parent satellite plus "TP" and
    // the transponder number.
    if (node && key.kind == NodeKey::Satellite)
        question += u" in "_s + node->text(0);
    else if (node && key.kind == NodeKey::Transponder && node->parent())
        question += u" in "_s + node->parent()->text(0) + u", TP"_s + QString::number(key.transportNo);
    question += u"?"_s;
    if (!m_prompt->confirm(question, u"QUESTION"_s))
        return;
    {
        WaitCursor wait;
        const std::optional<int> longitude =
            key.kind == NodeKey::Root ? std::nullopt : std::optional<int>(key.longitude);
        const std::optional<int> transportNo =
            key.kind == NodeKey::Transponder ? std::optional<int>(key.transportNo) : std::nullopt;
        if (SqlStatus failed = Clear(*m_store, m_serviceType, longitude, transportNo))
            reportFailure(failed->text());
        refresh();
    }
    pagecommands::setModified(m_host);
}

// Several channels go as a block through moveSelectionTo. A single one may move only within its
// own satellite's lowest..highest numbers.
void ChannelPage::moveTo()
{
    if (!m_store)
        return;
    if (const QList<int> chosen = channelNosToActOn(); chosen.size() > 1) {
        moveSelectionTo(chosen);
        return;
    }
    const int current = currentChannelNo();
    // currentChannelNo() gives 0 when there is no channel to move.
    if (current == 0) {
        m_prompt->information(u"Please select one channel."_s, u"Move To..."_s);
        return;
    }
    const int longitude = m_grid->displayModel()->text(m_grid->currentCell().row(), Longitude).toInt();
    const int highest = GetMaxChannelNo(*m_store, longitude, m_serviceType);
    const int lowest = GetMinChannelNo(*m_store, longitude, m_serviceType);
    if (highest == 0 || lowest == 0)
        return;
    frmChannelMoveTo dialog(*m_prompt, this);
    dialog.setMinChannelNo(lowest);
    dialog.setMaxChannelNo(highest);
    dialog.setChannelNo(current);
    dialog.exec();
    if (dialog.Cancel())
        return;
    moveChannel(current, dialog.ChannelNo());
    pagecommands::setModified(m_host);
}

// A selection of several steps together through StepChannels. A single channel steps to the number
// StepTarget gives, where 0 means it cannot move that way.
void ChannelPage::MoveChannelNo(int step)
{
    const QList<int> chosen = channelNosToActOn();
    if (m_store && chosen.size() > 1) {
        QList<int> placed;
        if (SqlStatus failed = StepChannels(*m_store, m_serviceType, chosen, step, &placed)) {
            reportFailure(failed->text());
            placed = chosen;
        }
        showChannels(placed);
        return;
    }
    const int current = currentChannelNo();
    if (!m_store || current == 0)
        return;
    const int longitude = m_grid->displayModel()->text(m_grid->currentCell().row(), Longitude).toInt();
    const int target = StepTarget(*m_store, m_serviceType, longitude, current, step);
    if (target != 0)
        moveChannel(current, target);
}

// The highest number across all satellites (-1) is passed along with the move. On failure the list
// is shown at the old number, so the cursor stays on the channel.
void ChannelPage::moveChannel(int from, int to)
{
    if (from == to)
        return;
    if (SqlStatus failed = MoveChannelTo(*m_store, m_serviceType, from, to,
                                         GetMaxChannelNo(*m_store, -1, m_serviceType))) {
        reportFailure(failed->text());
        showChannel(from);
        return;
    }
    showChannel(to);
}

// Numbers come in the order of the rows (rowsToActOn sorts them), not in the order they were
// selected.
QList<int> ChannelPage::channelNosToActOn() const
{
    QList<int> numbers;
    for (int row : m_grid->rowsToActOn())
        numbers.append(m_grid->displayModel()->text(row, ChannelNo).toInt());
    return numbers;
}

void ChannelPage::showChannels(const QList<int> &channelNos)
{
    refresh();
    // One pass over the list, however many channels are named.
    const DisplayTableModel *model = m_grid->displayModel();
    QHash<int, int> rowOf;
    rowOf.reserve(model->rowCount());
    // The map is built from the bottom up, so for a number listed twice the upper row wins.
    // Example: 7 on rows 3 and 9 maps to row 3. Numbers not listed are skipped.
    for (int row = model->rowCount() - 1; row >= 0; --row)
        rowOf.insert(model->text(row, ChannelNo).toInt(), row);
    QList<int> rows;
    rows.reserve(channelNos.size());
    for (int number : channelNos)
        if (const auto found = rowOf.constFind(number); found != rowOf.cend())
            rows.append(*found);
    m_grid->selectRows(rows, ServiceName);
    showRowCounter();
}

// rows and targetRow are model rows. A target cell that does not read as a number gives 0, which
// is ignored.
void ChannelPage::dropRows(const QList<int> &rows, int targetRow)
{
    if (!m_store || rows.isEmpty())
        return;
    DisplayTableModel *model = m_grid->displayModel();
    QList<int> chosen;
    for (int row : rows)
        chosen.append(model->text(row, ChannelNo).toInt());
    const int target = model->text(targetRow, ChannelNo).toInt();
    // A drop on one of the dragged rows leaves everything where it is.
    if (target == 0 || chosen.contains(target))
        return;
    // Dragged down, the block follows the target; dragged up, it comes
    // before it (a single channel so takes the target's number, as Move To
    // gives it).
    const int above = int(std::count_if(chosen.cbegin(), chosen.cend(), [target](int n) { return n < target; }));
    // Example: dragging 3 and 4 down onto 10 gives above = 2 and first = 9. With 3 and 4 taken
    // out, old 10 becomes 8 and the block follows it at 9 and 10. Dragging 10 and 11 up onto 3
    // gives first = 3, so old 3 moves to 5.
    const int first = target > chosen.first() ? target - above + 1 : target - above;
    QList<int> placed;
    if (SqlStatus failed = MoveChannelsTo(*m_store, m_serviceType, chosen, first, &placed)) {
        reportFailure(failed->text());
        placed = chosen;
    }
    showChannels(placed);
    pagecommands::setModified(m_host);
}

// FindDuplicates returns the numbers of the extra copies, which showChannels then selects.
void ChannelPage::findDuplicates()
{
    if (!m_store)
        return;
    const QList<int> copies = FindDuplicates(*m_store, m_serviceType);
    if (copies.isEmpty()) {
        m_prompt->information(u"No duplicate channels were found."_s, u"Find Duplicates"_s);
        return;
    }
    // The copies may be on any satellite and hidden by the filter: the
    // whole list, unfiltered, shows them all.
    m_txtFilter->clear();
    m_cmbSatellite->setCurrentIndex(0);
    m_cmbKind->setCurrentIndex(0);
    if (QTreeWidgetItem *root = m_tvwList->topLevelItem(0); root && m_tvwList->currentItem() != root) {
        m_tvwList->setCurrentItem(root);
        // Called directly so the list is filled for the root node before the copies are selected.
        nodeClicked(root);
    }
    showChannels(copies);
    m_prompt->information(QString::number(copies.size())
                              + u" duplicate channel(s) are selected. Remove removes them."_s,
                          u"Find Duplicates"_s);
}

// The block keeps its numeric order. Example: with 100 channels of the type and 5 selected, the
// first may be 1..96, starting from the lowest selected number; on failure the old numbers stay
// selected.
void ChannelPage::renumberFrom()
{
    if (!m_store)
        return;
    QList<int> chosen = channelNosToActOn();
    if (chosen.isEmpty()) {
        m_prompt->information(u"Please select the channel(s) to renumber."_s, u"Renumber From"_s);
        return;
    }
    std::sort(chosen.begin(), chosen.end());
    const int count = GetMaxChannelNo(*m_store, -1, m_serviceType);
    bool ok = false;
    const int first = QInputDialog::getInt(this, u"Renumber From"_s,
                                           u"The first of the %1 selected channel(s) gets number (1 - %2):"_s
                                               .arg(chosen.size())
                                               .arg(count - chosen.size() + 1),
                                           chosen.first(), 1, int(count - chosen.size() + 1), 1, &ok);
    if (!ok)
        return;
    QList<int> placed;
    if (SqlStatus failed = MoveChannelsTo(*m_store, m_serviceType, chosen, first, &placed)) {
        reportFailure(failed->text());
        placed = chosen;
    }
    showChannels(placed);
    pagecommands::setModified(m_host);
}
