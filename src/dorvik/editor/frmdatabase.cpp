/*
 * Builds the database window as a tab widget with four pages. Only the first page holds a widget,
 * the Add New button. The public methods pass straight through to the tab widget or the button,
 * and the tab widget's page changes are re-emitted as pageChanged.
 */
#include "frmdatabase.h"

#include "widgets/arrowkeyfilter.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmDatabase::frmDatabase(QWidget *parent)
    : QWidget(parent)
    , m_SSTabDB(new QTabWidget(this))
    , m_cmdAddNew(new QPushButton(u"Add &New"_s))
{
    setObjectName(u"frmDatabase"_s);
    m_SSTabDB->setObjectName(u"SSTabDB"_s);
    auto *network = new QWidget(m_SSTabDB);
    auto *networkLayout = new QVBoxLayout(network);
    m_cmdAddNew->setObjectName(u"cmdAddNew"_s);
    networkLayout->addWidget(m_cmdAddNew, 0, Qt::AlignLeft);
    // The stretch under the button keeps it at the top of the page.
    networkLayout->addStretch(1);
    m_SSTabDB->addTab(network, u"Network      "_s);
    m_SSTabDB->addTab(new QWidget(m_SSTabDB), u"Transponder    "_s);
    m_SSTabDB->addTab(new QWidget(m_SSTabDB), u"TV Channel"_s);
    m_SSTabDB->addTab(new QWidget(m_SSTabDB), u"Radio Channel"_s);
    m_SSTabDB->tabBar()->installEventFilter(new ArrowKeyFilter(this));
    auto *layout = new QVBoxLayout(this);
    // Zero margins let the tab widget fill the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_SSTabDB);
    // A signal-to-signal connection: every change of the current page is re-emitted, including one
    // made through selectPage.
    connect(m_SSTabDB, &QTabWidget::currentChanged, this, &frmDatabase::pageChanged);
}

int frmDatabase::currentPage() const
{
    return m_SSTabDB->currentIndex();
}

void frmDatabase::selectPage(int page)
{
    m_SSTabDB->setCurrentIndex(page);
}

void frmDatabase::setPagesEnabled(bool enabled)
{
    // Disabling the tab widget also disables every page on it, the Add New button included,
    // whatever setAddEnabled last set.
    m_SSTabDB->setEnabled(enabled);
}

void frmDatabase::setAddEnabled(bool enabled)
{
    m_cmdAddNew->setEnabled(enabled);
}

void frmDatabase::RefreshNetworkData()
{
}
