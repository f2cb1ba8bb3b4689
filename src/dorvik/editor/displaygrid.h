// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>

#include <functional>

class Store;

// The grids of the database window show a display table of the store
// (tmpNetwork, tmpTransport). The rows are read once per refill or sort;
// an edit goes to the page's handler, which writes the store tables and,
// when they took it, the shown cells and the display table row.
class DisplayTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Set by the drop-down editor, so that a chosen value can be told from
    // a typed one.
    static constexpr int ChoiceRole = Qt::UserRole + 1;

    // row, column, new text, whether it was chosen from the list; true when
    // the store took it (the handler sets the cells itself).
    using EditHandler = std::function<bool(int, int, const QString &, bool)>;

    explicit DisplayTableModel(QObject *parent = nullptr);

    // Reads "SELECT * FROM table" + orderBy; false (and no rows) on an error.
    bool load(Store &store, const QString &table, const QString &orderBy);
    void setEditHandler(EditHandler handler) { m_handler = std::move(handler); }
    void setCaption(int column, const QString &caption);
    // A locked column cannot be edited at all.
    void setLocked(int column, bool locked);
    // Cells are centred unless told otherwise.
    void setAlignment(int column, Qt::Alignment alignment);

    QString text(int row, int column) const;
    QStringList rowTexts(int row) const;
    // Shows the texts and writes them to the display table row as well, so
    // that a later sort shows them too.
    void setRowTexts(int row, const QStringList &texts);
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
    // The labels of the row header: the place of each row among the rows a
    // filter shows (0 for a hidden row); none gives every row its place in
    // the whole list. A refill drops them.
    void setRowLabels(QList<int> labels);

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
    Store *m_store = nullptr;
    QString m_table;
    QStringList m_fields;
    QList<qint64> m_rowids;
    QList<QStringList> m_rows;
    QHash<int, QString> m_captions;
    QSet<int> m_locked;
    QHash<int, Qt::Alignment> m_alignments;
    EditHandler m_handler;
    bool m_draggable = false;
    QList<int> m_rowLabels;
};

// Refuses any text the check refuses, which takes back the keystroke that
// made it.
class LiveCheckValidator final : public QValidator {
public:
    LiveCheckValidator(std::function<bool(const QString &)> check, QObject *parent)
        : QValidator(parent)
        , m_check(std::move(check))
    {
    }
    State validate(QString &input, int &) const override { return m_check(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString &)> m_check;
};

// The drop-down value list of a cell: opens at once; Enter or a click takes
// the entry, Escape closes it and leaves the cell as it was.
class DropDownEditor final : public QComboBox {
    Q_OBJECT

public:
    explicit DropDownEditor(QWidget *parent);
    void hidePopup() override;
    bool taken() const { return m_taken; }

Q_SIGNALS:
    void done();

private:
    bool m_taken = false;
};

// What a page tells its grid about the columns.
struct GridRules {
    std::function<QStringList(int)> choices;        // the drop-down list, empty for none
    std::function<bool(int)> dropDownOnly;          // typing refused
    std::function<bool(int, QChar)> acceptsStart;   // may a key (null: mouse) start an edit
    std::function<bool(int, const QString &)> acceptsText;
};

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    GridDelegate(const GridRules &rules, QObject *parent);
    // The next editor opened is the drop-down list.
    void requestDropDown() { m_dropDown = true; }

    // Pages whose lists depend on the row (or on the store) name the columns
    // that have a list, give the entries for a cell and the entry chosen
    // when the list opens; without them the rules' choices are used.
    void setListColumns(std::function<bool(int)> hasList) { m_hasList = std::move(hasList); }
    void setCellChoices(std::function<QStringList(const QModelIndex &)> choices)
    {
        m_cellChoices = std::move(choices);
    }
    void setPreselect(std::function<int(const QModelIndex &, const QStringList &)> preselect)
    {
        m_preselect = std::move(preselect);
    }
    bool hasList(int column) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The button area of a drop-down cell.
    static QRect buttonRect(const QRect &cell);

private:
    QStringList choicesFor(const QModelIndex &index) const;

    GridRules m_rules;
    mutable bool m_dropDown = false;
    std::function<bool(int)> m_hasList;
    std::function<QStringList(const QModelIndex &)> m_cellChoices;
    std::function<int(const QModelIndex &, const QStringList &)> m_preselect;
};

class DisplayGrid final : public QTableView {
    Q_OBJECT

public:
    DisplayGrid(const GridRules &rules, QWidget *parent);
    GridDelegate *gridDelegate() const { return m_delegate; }
    DisplayTableModel *displayModel() const { return m_model; }
    // Ctrl+D, or the cell's button.
    void openDropDown();
    // The selected rows that the filter shows.
    QList<int> selectedRowNumbers() const;
    // The rows a command acts on: the selected ones, else the current one.
    QList<int> rowsToActOn() const;
    // Makes the cell current and its row the selection; a row the filter
    // hides gives way to the next shown row (or the last shown before it).
    void setCurrentCell(int row, int column);
    void selectRows(const QList<int> &rows, int column);

    // The filter box: rows not matching text are hidden; kept over refills.
    void setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns);
    void setFilterText(const QString &text);
    // Field Order: sorts through sort by the current cell's column (the
    // first when none) and keeps that column current.
    void sortByCurrentColumn(const std::function<void(int)> &sort);
    QString filterText() const { return m_filter; }
    bool isFiltered() const { return !m_filter.trimmed().isEmpty(); }
    int shownRowCount() const;
    // A filter box for this grid named objectName: typing filters, Ctrl+F
    // anywhere in scope focuses it, Escape in it clears it.
    QLineEdit *makeFilterBox(QWidget *scope, const QString &objectName, const QString &toolTip);
    // "current / rows", or "shown / rows" with a filter on.
    QString rowCounterText() const;

    // Selected rows dropped onto a row are reported by rowsDropped.
    void setRowsDraggable(bool draggable);
    // Which columns Ctrl+D opens the list of; every column with one when not set.
    void setCtrlDColumns(std::function<bool(int)> opens) { m_ctrlD = std::move(opens); }

Q_SIGNALS:
    void refreshRequested();
    void addNewRequested();
    void sortRequested(int column);
    void filterApplied();
    // The rows (ascending) were dropped on targetRow.
    void rowsDropped(const QList<int> &rows, int targetRow);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyFilter();
    bool ownDrag(const QDropEvent *event) const;

    QString m_filter;
    QList<int> m_filterText;
    QList<int> m_filterNumbers;
    GridRules m_rules;
    DisplayTableModel *m_model;
    GridDelegate *m_delegate;
    std::function<bool(int)> m_ctrlD;
};
