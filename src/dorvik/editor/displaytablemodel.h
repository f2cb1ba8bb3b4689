// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "displayrows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

// The rows of a display table (tmpNetwork, tmpTransport, tmpChannel) as a
// grid shows them. The page reads them through its logic and hands them
// over; the model itself never reads the store. An edit goes to the page's
// handler, which writes the store tables and, when they took it, the shown
// cells and (through the page's writer) the display table row.
class DisplayTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Set by the drop-down editor, so that a chosen value can be told from
    // a typed one.
    static constexpr int ChoiceRole = Qt::UserRole + 1;

    // row, column, new text, whether it was chosen from the list; true when
    // the store took it (the handler sets the cells itself).
    using EditHandler = std::function<bool(int, int, const QString &, bool)>;
    // Writes a shown cell back to the display table row it came from.
    using CellWriter = std::function<SqlStatus(qint64 rowid, const QString &field, const QString &text)>;

    explicit DisplayTableModel(QObject *parent = nullptr);

    // Shows rows; none (a read that failed) empties the list and keeps the
    // columns. False when there were none.
    bool setRows(std::optional<DisplayRows> rows);
    void setEditHandler(EditHandler handler) { m_handler = std::move(handler); }
    void setCellWriter(CellWriter writer) { m_writer = std::move(writer); }
    void setCaption(int column, const QString &caption);
    // A locked column cannot be edited at all.
    void setLocked(int column, bool locked);
    // The column shows its cells through shown (the stored text stays what
    // edits, filters and sorts see); none: as stored.
    void setShownText(int column, std::function<QString(const QString &)> shown);
    // Cells are centred unless told otherwise.
    void setAlignment(int column, Qt::Alignment alignment);

    QString text(int row, int column) const;
    QStringList rowTexts(int row) const;
    // Shows the texts and writes them to the display table row as well, so
    // that a later sort shows them too. The first write that fails stops
    // the writes and is returned; the cells show the texts either way.
    SqlStatus setRowTexts(int row, const QStringList &texts);
    // The first row whose column shows value, or -1.
    int find(int column, const QString &value) const;
    QString fieldName(int column) const { return m_fields.value(column); }
    // Whether the row passes a filter: text found in one of the text columns
    // (in any case), or the start of the number in one of the number
    // columns. An empty (or blank) filter passes every row.
    bool rowMatches(int row, const QString &filter, const QList<int> &textColumns,
                    const QList<int> &numberColumns) const;
    // Rows can be picked up and dropped on another row; the model itself
    // never moves them (the grid reports the drop).
    void setRowsDraggable(bool draggable) { m_draggable = draggable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A drag names the model it comes from and nothing else: the grid takes
    // the rows from its selection.
    static constexpr const char *kRowsMimeType = "application/x-dorvik-grid-rows";
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool isOwnDrag(const QMimeData *data) const;

private:
    QStringList m_fields;
    QList<qint64> m_rowids;
    QList<QStringList> m_rows;
    QHash<int, QString> m_captions;
    QSet<int> m_locked;
    QHash<int, Qt::Alignment> m_alignments;
    QHash<int, std::function<QString(const QString &)>> m_shown;
    EditHandler m_handler;
    CellWriter m_writer;
    bool m_draggable = false;
};
