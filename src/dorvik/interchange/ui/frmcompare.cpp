// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcompare.h"

#include "interchange/databasemerge.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every cell stores the index of its row in m_diff.rows under this role. Filtering moves rows
// around in the view, so ticks and double clicks find their diff row through this role and not
// through the view row number.
constexpr int kRowRole = Qt::UserRole + 1;

// Rows pass when the kind and change match (columns 0 and 1, "" for any)
// and the text is in any column, in any case.
class DiffFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Stores the three criteria and filters every source row again. The text is trimmed, so a
    // filter box holding only spaces shows every row.
    void set(const QString &kind, const QString &change, const QString &text)
    {
        m_kind = kind;
        m_change = change;
        m_text = text.trimmed();
        invalidateFilter();
    }

protected:
    // Kind and change are compared exactly with the shown text. They match because the combo data
    // and the cell texts both come from kindName and changeName. For example, kind "Channel",
    // change "" and text "bbc" let through a Channel row of any change whose Item reads "BBC One".
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto cell = [&](int column) { return sourceModel()->index(row, column, parent).data().toString(); };
        if (!m_kind.isEmpty() && cell(0) != m_kind)
            return false;
        if (!m_change.isEmpty() && cell(1) != m_change)
            return false;
        if (m_text.isEmpty())
            return true;
        for (int c = 0; c < sourceModel()->columnCount(parent); ++c)
            if (cell(c).contains(m_text, Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    QString m_kind;
    QString m_change;
    QString m_text;
};

} // namespace

// The dialog starts in the forward direction. setDiff runs before the signals are connected, and
// fill calls updateApply itself, so the first fill needs no handlers.
frmCompare::frmCompare(const QString &otherFile, const interchange::DatabaseDiff &diff, QWidget *parent)
    : QDialog(parent)
    , m_otherName(QFileInfo(otherFile).fileName())
    , m_cmbDirection(new QComboBox(this))
    , m_cmbPlace(new QComboBox(this))
    , m_btnTickShown(new QPushButton(u"Tick Shown"_s, this))
    , m_btnUntickShown(new QPushButton(u"Untick Shown"_s, this))
    , m_btnApply(new QPushButton(u"Apply"_s, this))
    , m_lblSummary(new QLabel(this))
    , m_lblNote(new QLabel(this))
    , m_txtFilter(new QLineEdit(this))
    , m_cmbKind(new QComboBox(this))
    , m_cmbChange(new QComboBox(this))
    , m_grdDiff(new QTableView(this))
    , m_model(new QStandardItemModel(0, 5, this))
    , m_filter(new DiffFilter(this))
{
    setObjectName(u"frmCompare"_s);
    setWindowTitle(u"Compare With "_s + m_otherName);
    m_cmbDirection->setObjectName(u"cmbDirection"_s);
    m_cmbPlace->setObjectName(u"cmbPlace"_s);
    m_btnTickShown->setObjectName(u"btnTickShown"_s);
    m_btnUntickShown->setObjectName(u"btnUntickShown"_s);
    m_btnApply->setObjectName(u"btnApply"_s);
    m_lblSummary->setObjectName(u"lblSummary"_s);
    m_lblNote->setObjectName(u"lblNote"_s);
    m_txtFilter->setObjectName(u"txtFilter"_s);
    m_txtFilter->setPlaceholderText(u"Filter"_s);
    m_txtFilter->setClearButtonEnabled(true);
    m_cmbKind->setObjectName(u"cmbKind"_s);
    m_cmbChange->setObjectName(u"cmbChange"_s);
    m_grdDiff->setObjectName(u"grdDiff"_s);

    // Index 0 is the forward direction and index 1 the reversed one. setDiff and the activated
    // handler both rely on this order.
    m_cmbDirection->addItem(u"What %1 has that the open database lacks"_s.arg(m_otherName));
    m_cmbDirection->addItem(u"What the open database has that %1 lacks"_s.arg(m_otherName));
    // Choosing index 1 here sends true as applyRequested's afterPrevious argument.
    m_cmbPlace->addItem(u"Added channels at the end of their list"_s);
    m_cmbPlace->addItem(u"Added channels after the channel they follow in %1"_s.arg(m_otherName));
    m_btnApply->setToolTip(u"Take the ticked entries into the open database (one step to undo)"_s);
    m_lblSummary->setWordWrap(true);

    // The data of each item is the text its column shows. The empty QString of the "All" entries
    // means DiffFilter does not check that column.
    m_cmbKind->addItem(u"All kinds"_s, QString());
    for (auto kind : {interchange::DiffRow::Satellite, interchange::DiffRow::Transponder,
                      interchange::DiffRow::Channel})
        m_cmbKind->addItem(interchange::kindName(kind), interchange::kindName(kind));
    m_cmbChange->addItem(u"All changes"_s, QString());
    for (auto change : {interchange::DiffRow::Added, interchange::DiffRow::Removed, interchange::DiffRow::Moved,
                        interchange::DiffRow::Renumbered, interchange::DiffRow::Renamed,
                        interchange::DiffRow::Changed})
        m_cmbChange->addItem(interchange::changeName(change), interchange::changeName(change));

    // The view shows the proxy and not the model, so any view row must be mapped to a model row
    // before use.
    m_filter->setSourceModel(m_model);
    m_grdDiff->setModel(m_filter);
    m_grdDiff->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdDiff->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdDiff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDiff->verticalHeader()->hide();
    m_grdDiff->horizontalHeader()->setStretchLastSection(true);

    auto *direction = new QHBoxLayout;
    direction->addWidget(m_cmbDirection, 1);
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_txtFilter, 1);
    filters->addWidget(m_cmbKind);
    filters->addWidget(m_cmbChange);
    auto *merge = new QHBoxLayout;
    merge->addWidget(m_btnTickShown);
    merge->addWidget(m_btnUntickShown);
    merge->addWidget(m_cmbPlace, 1);
    merge->addWidget(m_btnApply);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(direction);
    layout->addWidget(m_lblSummary);
    layout->addLayout(filters);
    layout->addWidget(m_grdDiff, 1);
    layout->addLayout(merge);
    layout->addWidget(m_lblNote);
    resize(900, 520);

    setDiff(diff, false);

    connect(m_txtFilter, &QLineEdit::textChanged, this, &frmCompare::applyFilter);
    connect(m_cmbKind, &QComboBox::currentIndexChanged, this, &frmCompare::applyFilter);
    connect(m_cmbChange, &QComboBox::currentIndexChanged, this, &frmCompare::applyFilter);
    // activated fires only when the user picks an entry, not when setDiff sets the index. The
    // dialog does not turn itself round. It only emits when the choice differs from the shown
    // direction, and the diff stays as it is until setDiff is called.
    connect(m_cmbDirection, &QComboBox::activated, this, [this](int index) {
        if ((index == 1) != m_reversed)
            Q_EMIT directionChosen(index == 1);
    });
    connect(m_btnTickShown, &QPushButton::clicked, this, [this] { tickShown(true); });
    connect(m_btnUntickShown, &QPushButton::clicked, this, [this] { tickShown(false); });
    connect(m_model, &QStandardItemModel::itemChanged, this, &frmCompare::updateApply);
    // Apply does nothing in the reversed direction or when no row is ticked. The rows sent are
    // indexes into m_diff.rows, in model order.
    connect(m_btnApply, &QPushButton::clicked, this, [this] {
        const QList<int> rows = tickedRows();
        if (!m_reversed && !rows.isEmpty())
            Q_EMIT applyRequested(rows, m_cmbPlace->currentIndex() == 1);
    });
    // Reads the diff index through kRowRole, because the proxy's row numbers shift as the filter
    // changes. The index is bounds-checked against m_diff.rows before use.
    connect(m_grdDiff, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const int i = index.data(kRowRole).toInt();
        if (index.isValid() && i >= 0 && i < m_diff.rows.size())
            Q_EMIT rowChosen(m_diff.rows[i]);
    });
}

// Replacing the diff and the direction together refills the model, which clears every tick. For
// example, 3 rows forward against b.xml read "3 difference(s) from the open database to b.xml: …":
// %1 takes the count, and %2 and %3 take base and changed.
void frmCompare::setDiff(const interchange::DatabaseDiff &diff, bool reversed)
{
    m_diff = diff;
    m_reversed = reversed;
    m_cmbDirection->setCurrentIndex(reversed ? 1 : 0);
    const QString base = reversed ? m_otherName : u"the open database"_s;
    const QString changed = reversed ? u"the open database"_s : m_otherName;
    if (diff.equal())
        m_lblSummary->setText(u"The open database and %1 hold the same."_s.arg(m_otherName));
    else
        m_lblSummary->setText(
            u"%1 difference(s) from %2 to %3: \"added\" is only in %3, \"removed\" only in %2. "_s
                .arg(diff.rows.size())
                .arg(base, changed)
            + (reversed ? u"Double-click a row to show it in its page."_s
                        : u"Tick entries and Apply to take them into the open database; double-click a row to "
                          u"show it in its page."_s));
    fill();
}

void frmCompare::fill()
{
    // Only the rows are removed; the model keeps its five columns. The headers follow the
    // direction, so column 3 always shows the side the diff starts from and column 4 the side it
    // reaches.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setHorizontalHeaderLabels({u"Kind"_s, u"Change"_s, u"Item"_s,
                                        m_reversed ? m_otherName : u"Open database"_s,
                                        m_reversed ? u"Open database"_s : m_otherName});
    for (qsizetype i = 0; i < m_diff.rows.size(); ++i) {
        const interchange::DiffRow &r = m_diff.rows[i];
        QList<QStandardItem *> items;
        for (const QString &text :
             {interchange::kindName(r.kind), interchange::changeName(r.change), r.item, r.first, r.second}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            item->setData(int(i), kRowRole);
            items << item;
        }
        // A tick box goes only on column 0, and only on forward rows that CanMerge accepts.
        // tickedRows and tickShown look at column 0 alone.
        if (!m_reversed && interchange::CanMerge(r)) {
            items.first()->setCheckable(true);
            items.first()->setCheckState(Qt::Unchecked);
        }
        m_model->appendRow(items);
    }
    m_grdDiff->resizeColumnsToContents();
    m_btnTickShown->setEnabled(!m_reversed);
    m_btnUntickShown->setEnabled(!m_reversed);
    m_cmbPlace->setEnabled(!m_reversed);
    updateApply();
}

// Blocking the model's signals keeps itemChanged from running updateApply once per row. Because
// the view's repaint signals are blocked too, the viewport is updated by hand afterwards.
void frmCompare::tickShown(bool tick)
{
    if (m_reversed)
        return;
    // One check state at a time would count the ticks once per row.
    QSignalBlocker quiet(m_model);
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        // Goes through the proxy's rows, so only rows the filter currently shows change, and maps
        // each one back to its model row.
        QStandardItem *item = m_model->item(m_filter->mapToSource(m_filter->index(row, 0)).row(), 0);
        if (item && item->isCheckable())
            item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    quiet.unblock();
    m_grdDiff->viewport()->update();
    updateApply();
}

// Walks the model rather than the proxy, so ticked rows that the filter now hides are still
// returned and applied.
QList<int> frmCompare::tickedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row, 0);
        if (item->isCheckable() && item->checkState() == Qt::Checked)
            rows << item->data(kRowRole).toInt();
    }
    return rows;
}

// Runs on every itemChanged. Three ticks give the label "Apply 3". In the reversed direction the
// button stays disabled whatever is ticked.
void frmCompare::updateApply()
{
    const int ticked = int(tickedRows().size());
    m_btnApply->setEnabled(!m_reversed && ticked > 0);
    m_btnApply->setText(ticked > 0 ? u"Apply %1"_s.arg(ticked) : u"Apply"_s);
}

int frmCompare::shownRows() const
{
    return m_filter->rowCount();
}

void frmCompare::showNote(const QString &text)
{
    m_lblNote->setText(text);
}

// The static_cast holds because m_filter is the DiffFilter created in the constructor.
void frmCompare::applyFilter()
{
    static_cast<DiffFilter *>(m_filter)->set(m_cmbKind->currentData().toString(), m_cmbChange->currentData().toString(),
                                             m_txtFilter->text());
}
