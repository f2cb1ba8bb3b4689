// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmlogo.h"

#include "pictures/mpegstill.h"
#include "pictures/picturefit.h"
#include "fittedpicture.h"
#include "picturepreview.h"

#include <algorithm>

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Caption and object names of one sub-tab's widgets. kNames is indexed by sub-tab, so its order
// must match m_pages and kFirstKind.
struct PageNames {
    const char16_t *caption, *path, *select, *image, *preview, *progress;
};

// The constructor reads kNames[i] for every i below m_pages.size(), so there must be at least as
// many entries as pages.
const PageNames kNames[] = {
    {u"Power On Logo", u"txtPO", u"cmdPoweron", u"imgPowerOn", u"picPOPreview", u"ProgressBarPO"},
    {u"TV Logo", u"txtTV", u"cmdTV", u"imgTV", u"picTVPreview", u"ProgressBarTV"},
    {u"Radio Logo", u"txtRD", u"cmdRD", u"imgRD", u"picRDPreview", u"ProgressBarRD"},
};

// The first logo kind: sub-tab i shows kind kFirstKind + i.
constexpr int kFirstKind = 5;

} // namespace

frmLogo::frmLogo(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmLogo"_s);
    setWindowTitle(u"Logo Edit"_s);
    m_tabs->setObjectName(u"SSTabLogo"_s);
    m_tabs->setAccessibleName(u"Logo pages"_s);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        auto *page = new QWidget(m_tabs);
        Page &p = m_pages[i];
        p.path = new QLineEdit(page);
        p.path->setObjectName(QString::fromUtf16(kNames[i].path));
        p.path->setReadOnly(true);
        p.select = new QPushButton(u"Select File"_s, page);
        p.select->setObjectName(QString::fromUtf16(kNames[i].select));
        // Stays disabled until prepareDocument enables the sub-tab of the open logo kind.
        p.select->setEnabled(false);
        p.image = new FittedPicture(page);
        p.image->setObjectName(QString::fromUtf16(kNames[i].image));
        p.preview = new FittedPicture(page);
        p.preview->setObjectName(QString::fromUtf16(kNames[i].preview));
        p.progress = new QProgressBar(page);
        p.progress->setObjectName(QString::fromUtf16(kNames[i].progress));
        p.progress->setRange(0, 100);
        p.progress->hide();
        // Both stay hidden until a picture is chosen or a preview is decoded.
        for (QLabel *picture : {p.image, p.preview})
            picture->hide();
        auto *layout = new QGridLayout(page);
        auto *caption = new QLabel(u"Select Picture or Logo file:"_s, page);
        caption->setBuddy(p.path);
        layout->addWidget(caption, 0, 0);
        layout->addWidget(p.path, 0, 1);
        layout->addWidget(p.select, 0, 2);
        // image and preview share one grid cell. selectFile hides the preview and showPreview
        // hides the image, so only one is seen at a time.
        layout->addWidget(p.image, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(p.preview, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(p.progress, 2, 0, 1, 3);
        // Stretch in the empty row and column 3 keeps the widgets packed at the top left instead
        // of spread out.
        layout->setRowStretch(3, 1);
        layout->setColumnStretch(3, 1);
        m_tabs->addTab(page, QString::fromUtf16(kNames[i].caption));
        // i is captured by value, so each button selects its own sub-tab.
        connect(p.select, &QPushButton::clicked, this, [this, i] { selectFile(static_cast<int>(i)); });
    }
    // The default asks with a dialog over this view. setFitChooser can replace it afterwards.
    m_askFit = PictureFitAsker(this);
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
    // currentIndex is -1 when no tab is current, so it is clamped to 0 to keep the index valid.
    const Page &p = m_pages[static_cast<std::size_t>(std::max(0, currentSubTab()))];
    return !p.path->text().isEmpty() || !p.preview->isHidden();
}

void frmLogo::setTabsEnabled(bool enabled)
{
    m_tabs->setEnabled(enabled);
}

void frmLogo::setDialogs(Prompt &prompt, FileChooser &chooser)
{
    m_prompt = &prompt;
    m_chooser = &chooser;
}

QString &frmLogo::chosenName(int tab)
{
    // Any tab other than 0 or 1 maps to the radio name, so callers check the range first.
    return tab == 0 ? m_strNamePO : tab == 1 ? m_strNameTV : m_strNameRD;
}

void frmLogo::selectFile(int tab)
{
    // Does nothing until setDialogs has been called, or for a tab outside 0 to 2.
    if (!m_prompt || !m_chooser || tab < 0 || tab >= int(m_pages.size()))
        return;
    Page &p = m_pages[static_cast<std::size_t>(tab)];
    QString &name = chosenName(tab);
    // The power-on logo's dialog offers no "All files", as it always had.
    const QString filter = PictureFilter(tab != 0);
    // The dialog opens in the folder of this sub-tab's previous choice, or with no folder when
    // none was chosen.
    const QString folder = name.isEmpty() ? QString() : QFileInfo(name).absolutePath();
    const auto chosen = ChoosePicture(*m_chooser, *m_prompt, filter, folder, m_askFit);
    // There is no value when the dialog was cancelled, the file was refused, or the user declined
    // to fit it. The page is then left as it was.
    if (!chosen)
        return;
    // fit stays empty for a picture already 704 x 576, so transformPicture later passes no fit for
    // it.
    p.fit = chosen->fit;
    p.preview->hide();
    p.image->setPixmap(QPixmap::fromImage(chosen->image));
    p.image->show();
    p.path->setText(chosen->path);
    name = chosen->path;
    // Kind is the sub-tab plus kFirstKind: sub-tab 1 reports kind 6.
    Q_EMIT modified(kFirstKind + tab);
}

QImage frmLogo::chosenImage(int tab) const
{
    if (tab < 0 || tab >= int(m_pages.size()))
        return {};
    const QString &name = tab == 0 ? m_strNamePO : tab == 1 ? m_strNameTV : m_strNameRD;
    // The image comes back from the shown pixmap, not from the file. It is null when no name is
    // set, even if a preview is on show.
    return name.isEmpty() ? QImage() : m_pages[static_cast<std::size_t>(tab)].image->pixmap().toImage();
}

bool frmLogo::setChosenPicture(int tab, const QString &path)
{
    if (tab < 0 || tab >= int(m_pages.size()))
        return false;
    const QImage image(path);
    if (image.isNull())
        return false;
    Page &p = m_pages[static_cast<std::size_t>(tab)];
    // No fit is kept and, unlike selectFile, no modified signal is sent.
    p.fit.reset();
    p.preview->hide();
    p.image->setPixmap(QPixmap::fromImage(image));
    p.image->show();
    p.path->setText(path);
    chosenName(tab) = path;
    return true;
}

bool frmLogo::showPreview(const QString &stillFile, int kind, Prompt &prompt)
{
    // Kind 7 gives sub-tab 2. Kinds outside 5 to 7 fall out of range and return false.
    const int tab = kind - kFirstKind;
    if (tab < 0 || tab >= int(m_pages.size()))
        return false;
    Page &p = m_pages[static_cast<std::size_t>(tab)];
    if (!ShowPicturePreview(stillFile, *p.preview, prompt, p.progress))
        return false;
    // The chosen image is hidden only once the still has decoded. On failure the page is left
    // unchanged.
    p.image->hide();
    return true;
}

QString frmLogo::transformPicture(const QString &picture, qint64 maxBytes)
{
    const int tab = std::max(0, currentSubTab());
    QProgressBar *progress = m_pages[static_cast<std::size_t>(tab)].progress;
    // The picture as the user chose it to be made 704 x 576.
    const std::optional<PictureFit> &fit = m_pages[static_cast<std::size_t>(tab)].fit;
    // The stored fit applies only when the file being converted is the one chosen on this sub-tab.
    // Any other path, or a chosen picture that needed no fit, passes a null pointer.
    const PictureFit *how = picture == chosenName(tab) && fit ? &*fit : nullptr;
    progress->setValue(0);
    progress->show();
    const QString still = TransformPicture(
        picture, maxBytes, [progress](int percent) { progress->setValue(percent); }, how);
    // The bar is hidden again whether or not a still was made.
    progress->hide();
    return still;
}

void frmLogo::emptyPage(Page &page)
{
    // Names and the Select button are left to the callers: clearDocument clears both.
    page.fit.reset();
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
    m_strNamePO.clear();
    m_strNameTV.clear();
    m_strNameRD.clear();
    m_tabs->setCurrentIndex(0);
}

void frmLogo::prepareDocument(int kind)
{
    // clearDocument disables every Select button and clears the names first, so the loop only has
    // to enable the shown kind's.
    clearDocument();
    // Kind 6, for example, gives sub-tab 1. Only that tab and its button are enabled, and it is
    // made current.
    const int shown = kind - kFirstKind;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        m_tabs->setTabEnabled(i, i == shown);
        m_pages[static_cast<std::size_t>(i)].select->setEnabled(i == shown);
    }
    m_tabs->setCurrentIndex(shown);
}
