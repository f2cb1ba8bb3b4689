// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcheckdatabase.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column indexes of the grid. kColumns is their count; it sizes the table and the cell array of
// each row.
enum Column { kSeverity, kWhere, kProblem, kFix, kColumns };

// A problem without a fix gets an empty cell. A fix not marked safe gets a suffix telling the user
// that CheckCommands::fix will ask before applying it.
QString fixCell(const dbcheck::Problem &p)
{
    if (p.fix == dbcheck::Fix::None)
        return {};
    return p.safe ? p.fixText() : p.fixText() + u" (asks first)"_s;
}

} // namespace

// Every child widget is created with the dialog as parent, so Qt deletes them together with it.
frmCheckDatabase::frmCheckDatabase(QWidget *parent)
    : QDialog(parent)
    , m_lblSummary(new QLabel(this))
    , m_gridProblems(new QTableWidget(0, kColumns, this))
    , m_lblNote(new QLabel(this))
    , m_cmdFix(new QPushButton(u"&Fix"_s, this))
    , m_cmdFixAllSafe(new QPushButton(u"Fix All &Safe"_s, this))
    , m_cmdRefresh(new QPushButton(u"&Refresh"_s, this))
    , m_cmdClose(new QPushButton(u"&Close"_s, this))
{
    // Object names make each widget findable with findChild.
    setObjectName(u"frmCheckDatabase"_s);
    setWindowTitle(u"Check Database"_s);
    m_lblSummary->setObjectName(u"lblSummary"_s);
    m_lblNote->setObjectName(u"lblNote"_s);
    m_lblNote->setWordWrap(true);
    m_gridProblems->setObjectName(u"gridProblems"_s);
    m_cmdFix->setObjectName(u"cmdFix"_s);
    m_cmdFixAllSafe->setObjectName(u"cmdFixAllSafe"_s);
    m_cmdRefresh->setObjectName(u"cmdRefresh"_s);
    m_cmdClose->setObjectName(u"cmdClose"_s);

    m_gridProblems->setHorizontalHeaderLabels({u"Severity"_s, u"Where"_s, u"Problem"_s, u"Fix"_s});
    m_gridProblems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridProblems->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gridProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridProblems->setWordWrap(false);
    m_gridProblems->verticalHeader()->hide();
    // One line a problem: a long list stays readable at a glance.
    m_gridProblems->verticalHeader()->setDefaultSectionSize(m_gridProblems->fontMetrics().height() + 8);
    // The Problem column takes the spare width; the other columns start at fixed widths.
    m_gridProblems->horizontalHeader()->setSectionResizeMode(kProblem, QHeaderView::Stretch);
    m_gridProblems->setColumnWidth(kSeverity, 80);
    m_gridProblems->setColumnWidth(kWhere, 300);
    m_gridProblems->setColumnWidth(kFix, 210);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdFix);
    buttons->addWidget(m_cmdFixAllSafe);
    buttons->addStretch();
    buttons->addWidget(m_cmdRefresh);
    buttons->addWidget(m_cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSummary);
    layout->addWidget(m_gridProblems, 1);
    layout->addWidget(m_lblNote);
    layout->addLayout(buttons);
    resize(1100, 560);

    // The Fix button's state follows the current row.
    connect(m_gridProblems, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    // A row number indexes m_report directly. This holds because rows are filled in report order
    // and the code never enables sorting. The range check ignores clicks outside the report.
    connect(m_gridProblems, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (row >= 0 && row < m_report.problems.size())
            Q_EMIT goToRequested(m_report.problems.at(row));
    });
    // Nothing is emitted when no row is current.
    connect(m_cmdFix, &QPushButton::clicked, this, [this] {
        if (const dbcheck::Problem *p = currentProblem())
            Q_EMIT fixRequested(*p);
    });
    // These two signals are forwarded as they are; CheckCommands does the work.
    connect(m_cmdFixAllSafe, &QPushButton::clicked, this, &frmCheckDatabase::fixAllSafeRequested);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmCheckDatabase::refreshRequested);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// Remembers the current row number so the same position can be selected again after the rebuild.
void frmCheckDatabase::showReport(const dbcheck::Report &report)
{
    const int keep = m_gridProblems->currentRow();
    m_report = report;
    // Updates stay off while the rows are filled, so the table redraws once.
    m_gridProblems->setUpdatesEnabled(false);
    // clearContents deletes the old items, and setRowCount sizes the grid to the new report: 0
    // rows for a clean one.
    m_gridProblems->clearContents();
    m_gridProblems->setRowCount(int(report.problems.size()));
    for (int row = 0; row < report.problems.size(); ++row) {
        const dbcheck::Problem &p = report.problems.at(row);
        const QString cells[kColumns] = {p.severity == dbcheck::Severity::Error ? u"Error"_s : u"Warning"_s,
                                         p.where.text(), p.message, fixCell(p)};
        for (int column = 0; column < kColumns; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Word wrap is off and cells are cut to the column width, so the tooltip shows the
            // whole text.
            item->setToolTip(cells[column]);
            if (column == kSeverity && p.severity == dbcheck::Severity::Error)
                item->setForeground(Qt::darkRed);
            m_gridProblems->setItem(row, column, item);
        }
    }
    m_gridProblems->setUpdatesEnabled(true);
    if (report.clean())
        m_lblSummary->setText(u"No problems found."_s);
    else
        m_lblSummary->setText(QString::number(report.errors())
                              + u" error(s) (the receiver will misbehave or refuse the data), "_s
                              + QString::number(report.warnings()) + u" warning(s) (likely mistakes). "_s
                              + u"Double-click a row to go to it."_s);
    if (!report.problems.isEmpty())
        selectProblem(std::clamp(keep, 0, int(report.problems.size()) - 1));
    updateButtons();
}

// Returns a pointer into m_report, valid only until the next showReport replaces the report.
const dbcheck::Problem *frmCheckDatabase::currentProblem() const
{
    const int row = m_gridProblems->currentRow();
    return row >= 0 && row < m_report.problems.size() ? &m_report.problems.at(row) : nullptr;
}

void frmCheckDatabase::selectProblem(int index)
{
    // Making the row's Where cell current fires currentCellChanged, which calls updateButtons.
    m_gridProblems->setCurrentCell(index, kWhere);
}

void frmCheckDatabase::showNote(const QString &text)
{
    m_lblNote->setText(text);
}

void frmCheckDatabase::updateButtons()
{
    const dbcheck::Problem *p = currentProblem();
    // Fix needs a current problem that has a fix.
    m_cmdFix->setEnabled(p && p->fix != dbcheck::Fix::None);
    // Fix All Safe is enabled when any problem in the report is marked safe and has a fix,
    // whichever row is current.
    m_cmdFixAllSafe->setEnabled(std::any_of(m_report.problems.cbegin(), m_report.problems.cend(),
                                            [](const dbcheck::Problem &q) {
                                                return q.safe && q.fix != dbcheck::Fix::None;
                                            }));
}
