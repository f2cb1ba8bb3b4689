// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaytablemodel.h"

#include <QMimeData>

// Holds a display table's rows as text for a grid and maps them to Qt's model roles. setRows swaps
// in a whole read under a model reset, and every later change is made in place. An edit in setData
// only reaches the page's handler; setRowTexts then shows the new texts and passes each changed
// cell to the writer with the row's rowid. A drag carries nothing but this model's address, which
// isOwnDrag checks.
DisplayTableModel::DisplayTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The old rows are cleared before the read is checked, so a failed read leaves the previous fields
// (and columns) with no rows. The return value tells whether rows came.
bool DisplayTableModel::setRows(std::optional<DisplayRows> rows)
{
    beginResetModel();
    m_rowids.clear();
    m_rows.clear();
    if (rows) {
        m_fields = std::move(rows->fields);
        m_rowids = std::move(rows->rowids);
        m_rows = std::move(rows->rows);
    }
    endResetModel();
    return rows.has_value();
}

void DisplayTableModel::setCaption(int column, const QString &caption)
{
    m_captions.insert(column, caption);
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DisplayTableModel::setLocked(int column, bool locked)
{
    if (locked)
        m_locked.insert(column);
    else
        m_locked.remove(column);
}

void DisplayTableModel::setAlignment(int column, Qt::Alignment alignment)
{
    m_alignments.insert(column, alignment);
}

QString DisplayTableModel::text(int row, int column) const
{
    return m_rows.value(row).value(column);
}

QStringList DisplayTableModel::rowTexts(int row) const
{
    return m_rows.value(row);
}

// An unknown row returns nullopt and shows nothing. Only columns both lists have are compared, and
// only changed cells are passed to the writer. Once a write returns a status that holds a value,
// later changed cells are still shown but not written, and that status is returned. dataChanged
// covers the whole row even when nothing changed.
SqlStatus DisplayTableModel::setRowTexts(int row, const QStringList &texts)
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    SqlStatus status;
    QStringList &shown = m_rows[row];
    for (int column = 0; column < shown.size() && column < texts.size(); ++column) {
        if (shown[column] == texts[column])
            continue;
        shown[column] = texts[column];
        if (m_writer && !status)
            status = m_writer(m_rowids[row], m_fields.value(column), texts[column]);
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    return status;
}

int DisplayTableModel::find(int column, const QString &value) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].value(column) == value)
            return row;
    return -1;
}

bool DisplayTableModel::rowMatches(int row, const QString &filter, const QList<int> &textColumns,
                                   const QList<int> &numberColumns) const
{
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty())
        return true;
    // at() needs a valid row.
    const QStringList &cells = m_rows.at(row);
    for (int column : textColumns)
        if (cells.value(column).contains(wanted, Qt::CaseInsensitive))
            return true;
    // Number columns match from the start only: a filter of " 11 " is trimmed to "11" and passes
    // "11494" but not "2011".
    for (int column : numberColumns)
        if (cells.value(column).startsWith(wanted))
            return true;
    return false;
}

int DisplayTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DisplayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

// The function turns the stored text into the shown one for DisplayRole only. EditRole still gives
// the stored text, so an editor opens on the raw value. An empty function removes the mapping.
void DisplayTableModel::setShownText(int column, std::function<QString(const QString &)> shown)
{
    if (shown)
        m_shown.insert(column, std::move(shown));
    else
        m_shown.remove(column);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

QVariant DisplayTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const auto shown = m_shown.constFind(index.column());
        const QString stored = text(index.row(), index.column());
        return shown != m_shown.cend() ? (*shown)(stored) : stored;
    }
    if (role == Qt::EditRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(m_alignments.value(index.column(), Qt::AlignCenter));
    return {};
}

bool DisplayTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != ChoiceRole) || !m_handler)
        return false;
    const QString newText = value.toString();
    // A choice from the list reaches the handler even when it equals the current text; a typed
    // unchanged text does not. The model never changes its own cells here: the handler does it
    // through setRowTexts.
    if (role == Qt::EditRole && newText == text(index.row(), index.column()))
        return false;
    return m_handler(index.row(), index.column(), newText, role == ChoiceRole);
}

QVariant DisplayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A column with no caption shows its field name.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section, m_fields.value(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DisplayTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_locked.contains(index.column()))
        flags |= Qt::ItemIsEditable;
    if (m_draggable)
        flags |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
    return flags;
}

QStringList DisplayTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kRowsMimeType)};
}

QMimeData *DisplayTableModel::mimeData(const QModelIndexList &) const
{
    auto *data = new QMimeData;
    // The selected indexes are ignored: the payload is this model's address in decimal.
    data->setData(QString::fromLatin1(kRowsMimeType), QByteArray::number(quintptr(this)));
    return data;
}

bool DisplayTableModel::isOwnDrag(const QMimeData *data) const
{
    return data && data->data(QString::fromLatin1(kRowsMimeType)) == QByteArray::number(quintptr(this));
}
