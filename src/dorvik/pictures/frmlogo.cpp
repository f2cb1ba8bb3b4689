/*
 * Builds the logo view: a tab widget with three pages, each holding a read-only path field, a
 * select button that starts disabled, and two hidden 704 x 576 labels for the picture and its
 * preview. Page i in m_pages, entry i of kNames and tab i always refer to the same logo, so one
 * index works everywhere. prepareDocument enables only the tab and button that belong to a kind.
 * clearDocument empties every page and the three name fields and disables every button. Tab
 * changes are passed on as subTabChanged.
 */
#include "frmlogo.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Object names and captions for each page, listed in tab order so that index i here describes
// m_pages[i].
struct PageNames {
    const char16_t *caption, *path, *select, *image, *preview;
};

const PageNames kNames[] = {
    {u"Power On Logo", u"txtPO", u"cmdPoweron", u"imgPowerOn", u"picPOPreview"},
    {u"TV Logo", u"txtTV", u"cmdTV", u"imgTV", u"picTVPreview"},
    {u"Radio Logo", u"txtRD", u"cmdRD", u"imgRD", u"picRDPreview"},
};

} // namespace

frmLogo::frmLogo(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmLogo"_s);
    setWindowTitle(u"Logo Edit"_s);
    m_tabs->setObjectName(u"SSTabLogo"_s);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        auto *page = new QWidget(m_tabs);
        Page &p = m_pages[i];
        p.path = new QLineEdit(page);
        p.path->setObjectName(QString::fromUtf16(kNames[i].path));
        p.path->setReadOnly(true);
        p.select = new QPushButton(u"Select File"_s, page);
        p.select->setObjectName(QString::fromUtf16(kNames[i].select));
        p.select->setEnabled(false);
        p.image = new QLabel(page);
        p.image->setObjectName(QString::fromUtf16(kNames[i].image));
        p.preview = new QLabel(page);
        p.preview->setObjectName(QString::fromUtf16(kNames[i].preview));
        // Both labels go into the same grid cell (see the two addWidget calls below), so each
        // stays hidden until it has something to show. Scaled contents stretch any pixmap to the
        // fixed 704 x 576 size.
        for (QLabel *picture : {p.image, p.preview}) {
            picture->setFixedSize(704, 576);
            picture->setScaledContents(true);
            picture->hide();
        }
        auto *layout = new QGridLayout(page);
        layout->addWidget(new QLabel(u"Select Picture or Logo file:"_s, page), 0, 0);
        layout->addWidget(p.path, 0, 1);
        layout->addWidget(p.select, 0, 2);
        layout->addWidget(p.image, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(p.preview, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
        // Row 2 and column 3 are empty and take up the spare space, which keeps the controls
        // packed at the top left.
        layout->setRowStretch(2, 1);
        layout->setColumnStretch(3, 1);
        m_tabs->addTab(page, QString::fromUtf16(kNames[i].caption));
    }
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_tabs, 0, 0);
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmLogo::subTabChanged);
}

int frmLogo::currentSubTab() const
{
    return m_tabs->currentIndex();
}

bool frmLogo::shownTabHasPicture() const
{
    // A -1 index is clamped to 0 before it is used as an index into m_pages.
    const Page &p = m_pages[static_cast<std::size_t>(std::max(0, currentSubTab()))];
    // Either a path in the field or a visible preview is enough to count as a picture.
    return !p.path->text().isEmpty() || !p.preview->isHidden();
}

void frmLogo::setTabsEnabled(bool enabled)
{
    m_tabs->setEnabled(enabled);
}

void frmLogo::emptyPage(Page &page)
{
    page.path->clear();
    page.image->clear();
    page.preview->clear();
    page.image->hide();
    page.preview->hide();
}

void frmLogo::clearDocument()
{
    for (Page &p : m_pages) {
        emptyPage(p);
        p.select->setEnabled(false);
    }
    // The stored paths are cleared as well, so none of them outlives the pages that were emptied.
    m_strNamePO.clear();
    m_strNameTV.clear();
    m_strNameRD.clear();
    m_tabs->setCurrentIndex(0);
}

void frmLogo::prepareDocument(int kind)
{
    clearDocument();
    // Kinds 5, 6 and 7 map to pages 0, 1 and 2. For example, kind 6 gives 1, so only the TV tab
    // and its button are enabled. For any other kind, the loop below disables every tab and
    // button.
    const int shown = kind - 5;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        m_tabs->setTabEnabled(i, i == shown);
        m_pages[static_cast<std::size_t>(i)].select->setEnabled(i == shown);
    }
    m_tabs->setCurrentIndex(shown);
}
