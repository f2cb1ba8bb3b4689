// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcompare.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

// Rows pass when the kind and change match (columns 0 and 1, "" for any)
// and the text is in any column, in any case.
class DiffFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void set(const QString &kind, const QString &change, const QString &text)
    {
        m_kind = kind;
        m_change = change;
        m_text = text.trimmed();
        invalidateFilter();
    }

protected:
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

frmCompare::frmCompare(const QString &otherFile, const interchange::DatabaseDiff &diff, QWidget *parent)
    : QDialog(parent)
    , m_diff(diff)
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
    setWindowTitle(u"Compare With "_s + QFileInfo(otherFile).fileName());
    m_lblSummary->setObjectName(u"lblSummary"_s);
    m_lblNote->setObjectName(u"lblNote"_s);
    m_txtFilter->setObjectName(u"txtFilter"_s);
    m_txtFilter->setPlaceholderText(u"Filter"_s);
    m_txtFilter->setClearButtonEnabled(true);
    m_cmbKind->setObjectName(u"cmbKind"_s);
    m_cmbChange->setObjectName(u"cmbChange"_s);
    m_grdDiff->setObjectName(u"grdDiff"_s);

    m_lblSummary->setText(diff.equal() ? u"The open database and %1 hold the same."_s.arg(otherFile)
                                       : u"%1 difference(s) from the open database (first) to %2 (second). "
                                         u"Double-click a row to show it in its page."_s.arg(diff.rows.size())
                                             .arg(otherFile));
    m_lblSummary->setWordWrap(true);

    m_cmbKind->addItem(u"All kinds"_s, QString());
    for (auto kind : {interchange::DiffRow::Satellite, interchange::DiffRow::Transponder,
                      interchange::DiffRow::Channel})
        m_cmbKind->addItem(interchange::kindName(kind), interchange::kindName(kind));
    m_cmbChange->addItem(u"All changes"_s, QString());
    for (auto change : {interchange::DiffRow::Added, interchange::DiffRow::Removed, interchange::DiffRow::Moved,
                        interchange::DiffRow::Renamed, interchange::DiffRow::Changed})
        m_cmbChange->addItem(interchange::changeName(change), interchange::changeName(change));

    m_model->setHorizontalHeaderLabels({u"Kind"_s, u"Change"_s, u"Item"_s, u"Open database"_s, u"Other file"_s});
    for (qsizetype i = 0; i < diff.rows.size(); ++i) {
        const interchange::DiffRow &r = diff.rows[i];
        QList<QStandardItem *> items;
        for (const QString &text :
             {interchange::kindName(r.kind), interchange::changeName(r.change), r.item, r.first, r.second}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            item->setData(int(i), kRowRole);
            items << item;
        }
        m_model->appendRow(items);
    }
    m_filter->setSourceModel(m_model);
    m_grdDiff->setModel(m_filter);
    m_grdDiff->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdDiff->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdDiff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDiff->verticalHeader()->hide();
    m_grdDiff->horizontalHeader()->setStretchLastSection(true);
    m_grdDiff->resizeColumnsToContents();

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_txtFilter, 1);
    filters->addWidget(m_cmbKind);
    filters->addWidget(m_cmbChange);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSummary);
    layout->addLayout(filters);
    layout->addWidget(m_grdDiff, 1);
    layout->addWidget(m_lblNote);
    resize(820, 480);

    connect(m_txtFilter, &QLineEdit::textChanged, this, &frmCompare::applyFilter);
    connect(m_cmbKind, &QComboBox::currentIndexChanged, this, &frmCompare::applyFilter);
    connect(m_cmbChange, &QComboBox::currentIndexChanged, this, &frmCompare::applyFilter);
    connect(m_grdDiff, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const int i = index.data(kRowRole).toInt();
        if (index.isValid() && i >= 0 && i < m_diff.rows.size())
            Q_EMIT rowChosen(m_diff.rows[i]);
    });
}

int frmCompare::shownRows() const
{
    return m_filter->rowCount();
}

void frmCompare::showNote(const QString &text)
{
    m_lblNote->setText(text);
}

void frmCompare::applyFilter()
{
    static_cast<DiffFilter *>(m_filter)->set(m_cmbKind->currentData().toString(), m_cmbChange->currentData().toString(),
                                             m_txtFilter->text());
}
