// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmflashlayout.h"

#include "flashlayout/flashconfig.h"
#include "platform/prompt.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown alone, or after the current file path in setCaption.
const QString kTitle = u"Flash Configuration"_s;

// Takes back any edit that leaves a text the layout field cannot hold, so
// that what the box shows is always what Apply stores.
class LayoutBoxValidator final : public QValidator {
public:
    // key: the row of the layout table whose field this box edits.
    LayoutBoxValidator(qsizetype key, QObject *parent)
        : QValidator(parent)
        , m_key(key)
    {
    }

    // Runs the text through setLayoutValue on a throwaway STBInfo, so the box accepts exactly what
    // the field accepts. Invalid, rather than Intermediate, makes QLineEdit refuse the keystroke
    // outright: typing "1x" into a bank box leaves "1". A lone "-" fails the same way, so a sign
    // can only arrive together with its digits, e.g. by pasting "-5".
    State validate(QString &input, int &) const override
    {
        STBInfo scratch;
        return setLayoutValue(scratch, m_key, input) ? Acceptable : Invalid;
    }

private:
    qsizetype m_key;
};

} // namespace

// The window hints keep only the title and its close button.
frmFlashLayout::frmFlashLayout(Prompt &prompt, FileChooser &chooser, LinkState &link, QString configFolder,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_chooser(chooser)
    , m_link(link)
    , m_configFolder(std::move(configFolder))
    , m_cmdLoad(named<QPushButton>(u"cmdLoad"_s, this))
    , m_cmdSaveAs(named<QPushButton>(u"cmdSaveAs"_s, this))
    , m_cmdOK(named<QPushButton>(u"cmdOK"_s, this))
    , m_cmdApply(named<QPushButton>(u"cmdApply"_s, this))
    , m_cmdCancel(named<QPushButton>(u"cmdCancel"_s, this))
{
    setObjectName(u"frmFlashLayout"_s);
    using namespace layoutkey;

    auto *stb = named<QGroupBox>(u"fraSTBInfo"_s, this);
    stb->setTitle(u"STB Info"_s);
    auto *stbGrid = new QGridLayout(stb);
    // The system type is a list, not a box: its index is the stored systemType (0 DVB-S, 1 DVB-T,
    // 2 DVB-C); see fill and formValues.
    m_cmbSysType = named<QComboBox>(u"cmbSysType"_s, stb);
    m_cmbSysType->addItems({u"DVB-S"_s, u"DVB-T"_s, u"DVB-C"_s});
    auto *sysLabel = new QLabel(u"System Type:"_s, stb);
    sysLabel->setBuddy(m_cmbSysType);
    stbGrid->addWidget(sysLabel, 0, 0);
    stbGrid->addWidget(m_cmbSysType, 0, 1, Qt::AlignLeft);
    // The last argument is the box width in characters; the key picks the table row that the
    // validator, fill and formValues use for this box.
    addBox(stbGrid, VendorName, u"txtVender"_s, u"Vender Name:"_s, 1, 0, 16);
    addBox(stbGrid, ChipName, u"txtChipType"_s, u"Chip Type:"_s, 2, 0, 8);
    addBox(stbGrid, ProductModel, u"txtProductModel"_s, u"Product Model:"_s, 3, 0, 16);
    addBox(stbGrid, SoftwareVersion, u"txtVersion"_s, u"Software Version:"_s, 4, 0, 8);
    addBox(stbGrid, TotalBanks, u"txtTotalFlashBank"_s, u"Flash Total Banks:"_s, 5, 0, 5);

    auto *db = named<QGroupBox>(u"fraDatabase"_s, this);
    db->setTitle(u"Database Bank Setting"_s);
    auto *dbGrid = new QGridLayout(db);
    addBox(dbGrid, DbStart, u"txtDBStart"_s, u"Start Bank:"_s, 0, 0, 5);
    addBox(dbGrid, DbBanks, u"txtDBBankNum"_s, u"Bank Number:"_s, 1, 0, 5);
    m_chkBackup = named<QCheckBox>(u"chkBackup"_s, db);
    m_chkBackup->setText(u"Enable Database Backup Bank"_s);
    // Across the stretch column too, so its width does not push the boxes
    // away from their labels.
    dbGrid->addWidget(m_chkBackup, 2, 0, 1, 3);
    addBox(dbGrid, DbVersion, u"txtDBVer"_s, u"DB Version:"_s, 3, 0, 5);

    auto *share = named<QGroupBox>(u"fraShareBank"_s, this);
    share->setTitle(u"Share Bank Setting"_s);
    auto *shareGrid = new QGridLayout(share);
    addBox(shareGrid, ShareStart, u"txtShareBankStart"_s, u"Start Bank:"_s, 0, 0, 5);
    addBox(shareGrid, ShareBanks, u"txtShareBankNum"_s, u"Bank Number:"_s, 1, 0, 5);
    addBox(shareGrid, PowerOnLogoOffset, u"txtPOOffset"_s, u"Power On Logo Offset:"_s, 2, 0, 10);
    // Goes in column 2, right of the decimal box in column 1. It must follow its addBox call,
    // because it reads that box's width from m_boxes.
    addHexBox(shareGrid, PowerOnLogoOffset, u"txtPowerOnHex"_s, 2);
    addBox(shareGrid, TvLogoOffset, u"txtTVOffset"_s, u"TV Logo Offset:"_s, 3, 0, 10);
    addHexBox(shareGrid, TvLogoOffset, u"txtTVHex"_s, 3);
    addBox(shareGrid, RadioLogoOffset, u"txtRDOffset"_s, u"Radio Logo Offset:"_s, 4, 0, 10);
    addHexBox(shareGrid, RadioLogoOffset, u"txtRDHex"_s, 4);
    addBox(shareGrid, DefaultDbOffset, u"txtDFDBOffset"_s, u"DF DB Offset:"_s, 5, 0, 10);
    addHexBox(shareGrid, DefaultDbOffset, u"txtDFDBHex"_s, 5);

    auto *other = named<QGroupBox>(u"fraOtherBanks"_s, this);
    other->setTitle(u"Other Flash Banks"_s);
    auto *otherGrid = new QGridLayout(other);
    // Column 2 stays empty as a 12-pixel gap between the left label/box pair (columns 0–1) and the
    // right pair (columns 3–4).
    otherGrid->setColumnMinimumWidth(2, 12);
    addBox(otherGrid, LoaderStart, u"txtLoaderStart"_s, u"Loader Start:"_s, 0, 0, 5);
    addBox(otherGrid, LoaderBanks, u"txtLoaderNum"_s, u"Loader Bank Number:"_s, 0, 3, 5);
    addBox(otherGrid, App1Start, u"txtApp1Start"_s, u"App1 Start:"_s, 1, 0, 5);
    addBox(otherGrid, App1Banks, u"txtApp1Num"_s, u"App1 Bank Number:"_s, 1, 3, 5);
    addBox(otherGrid, App2Start, u"txtApp2Start"_s, u"App2 Start:"_s, 2, 0, 5);
    addBox(otherGrid, App2Banks, u"txtApp2Num"_s, u"App2 Bank Number:"_s, 2, 3, 5);
    addBox(otherGrid, WallpaperStart, u"txtWpStart"_s, u"Wallpaper Start:"_s, 3, 0, 5);
    addBox(otherGrid, WallpaperBanks, u"txtWpNum"_s, u"Wallpaper Bank Number:"_s, 3, 3, 5);
    addBox(otherGrid, CaStart, u"txtCAStart"_s, u"CA Start:"_s, 4, 0, 5);
    addBox(otherGrid, CaBanks, u"txtCANum"_s, u"CA Bank Number:"_s, 4, 3, 5);

    // Boxes keep their width; what room is left goes to the right edge.
    for (QGridLayout *grid : {stbGrid, dbGrid, shareGrid, otherGrid}) {
        // columnCount() and rowCount() are one past the last used column and row, so the stretch
        // lands in a fresh empty one. For example, otherGrid uses columns 0–4, so column 5 takes
        // the slack.
        grid->setColumnStretch(grid->columnCount(), 1);
        grid->setRowStretch(grid->rowCount(), 1);
    }

    // Two columns, each read from top to bottom.
    auto *frames = new QGridLayout;
    // stb and db form the left column, share and other the right.
    frames->addWidget(stb, 0, 0);
    frames->addWidget(db, 1, 0);
    frames->addWidget(share, 0, 1);
    frames->addWidget(other, 1, 1);

    m_cmdLoad->setText(u"Load Config File"_s);
    m_cmdSaveAs->setText(u"Save Config As.."_s);
    m_cmdOK->setText(u"OK"_s);
    m_cmdOK->setDefault(true);
    m_cmdApply->setText(u"Apply"_s);
    m_cmdCancel->setText(u"Cancel"_s);
    // Hidden; the title bar's close button still rejects the dialog.
    m_cmdCancel->hide();
    connect(m_cmdLoad, &QPushButton::clicked, this, &frmFlashLayout::loadFile);
    connect(m_cmdSaveAs, &QPushButton::clicked, this, &frmFlashLayout::saveAs);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmFlashLayout::ok);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmFlashLayout::apply);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Tab reads the frames row by row, each frame from top to bottom, and
    // comes to the buttons last.
    QList<QWidget *> order;
    // Frames are taken in this order because they form the rows of the frames grid (stb|share,
    // then db|other). Within a frame, widgets come in the order findChildren returns them, and
    // labels drop out because they take no tab focus.
    for (QGroupBox *frame : {stb, share, db, other})
        for (QWidget *w : frame->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::TabFocus)
                order.append(w);
    order << m_cmdLoad << m_cmdSaveAs << m_cmdOK << m_cmdApply << m_cmdCancel;
    // Chains each widget to the next, so the whole list becomes one tab sequence.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdLoad);
    buttons->addWidget(m_cmdSaveAs);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdApply);
    buttons->addWidget(m_cmdCancel);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(frames);
    outer->addLayout(buttons);
    // Fixes the dialog to its layout's size hint; the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // These are connected before fill(), so fill's own changes also enable Apply. The constructor
    // then sets Apply's real state explicitly afterwards.
    connect(m_cmbSysType, &QComboBox::currentIndexChanged, this, [this] { m_cmdApply->setEnabled(true); });
    connect(m_chkBackup, &QCheckBox::toggled, this, [this] { m_cmdApply->setEnabled(true); });

    // fill() runs before Apply's state is set, because its setText calls go through boxChanged,
    // which switches Apply on.
    fill();
    // While a receiver is linked, editing, Load and Save As are all off, so the dialog only shows
    // the receiver's layout.
    const bool linked = m_link.bLinked;
    setControlsEnabled(!linked);
    setCaption();
    // Filling the boxes counts as a change, so Apply is offered at once
    // whenever there is a file to write to.
    m_cmdApply->setEnabled(!linked && !m_link.strConfigFile.isEmpty());
    // Also offered for a layout applied without a file, which would
    // otherwise have no way into one.
    m_cmdSaveAs->setEnabled(!linked && (!m_link.strConfigFile.isEmpty() || !m_link.stbInfo.vendorName.isEmpty()));
    m_cmdLoad->setEnabled(!linked);
}

QLineEdit *frmFlashLayout::addBox(QGridLayout *grid, qsizetype key, const QString &name, const QString &label,
                                  int row, int column, int chars)
{
    // The frame that owns the grid becomes the parent of both the label and the box.
    QWidget *frame = grid->parentWidget();
    auto *box = named<QLineEdit>(name, frame);
    // Parented to the box, so it is deleted along with it.
    box->setValidator(new LayoutBoxValidator(key, box));
    const QFontMetrics metrics = box->fontMetrics();
    // Number boxes are measured by the width of '0', and text boxes by the average character
    // width. The width is charWidth × (chars + 1) + 12: with a 7-pixel '0' and chars 5, that is 7
    // × 6 + 12 = 54 pixels.
    const int charWidth = layoutKeys()[key].isText ? metrics.averageCharWidth() : metrics.horizontalAdvance(u'0');
    box->setFixedWidth(charWidth * (chars + 1) + 12);
    auto *text = new QLabel(label, frame);
    text->setBuddy(box);
    grid->addWidget(text, row, column);
    grid->addWidget(box, row, column + 1);
    // fill, setControlsEnabled and formValues walk m_boxes and skip the empty slots, so only keys
    // given a box here are shown or stored.
    m_boxes[key] = box;
    // key is captured by value; each box reports its own row.
    connect(box, &QLineEdit::textChanged, this, [this, key] { boxChanged(key); });
    return box;
}

QLineEdit *frmFlashLayout::addHexBox(QGridLayout *grid, qsizetype key, const QString &name, int row)
{
    auto *hex = named<QLineEdit>(name, grid->parentWidget());
    // Display only: setControlsEnabled never touches it, so it stays disabled even when editing is
    // allowed.
    hex->setEnabled(false);
    // At least as wide as its decimal box, and wide enough for "0x1FFFE" plus a margin.
    hex->setFixedWidth(std::max(m_boxes[key]->minimumWidth(), hex->fontMetrics().horizontalAdvance(u"0x1FFFE"_s) + 16));
    grid->addWidget(hex, row, 2);
    m_hex[key] = hex;
    return hex;
}

void frmFlashLayout::fill()
{
    const STBInfo &info = m_link.stbInfo;
    // A systemType outside the list's range selects nothing (-1); formValues then stores it as 0.
    m_cmbSysType->setCurrentIndex(info.systemType >= 0 && info.systemType < m_cmbSysType->count() ? info.systemType
                                                                                                  : -1);
    for (qsizetype key = 0; key < layoutkey::Count; ++key)
        if (m_boxes[key])
            m_boxes[key]->setText(layoutValue(info, key));
    // Any nonzero backupFlag shows as checked; formValues writes it back as 1.
    m_chkBackup->setChecked(info.backupFlag != 0);
    // setText signals nothing when the text stays the same.
    for (qsizetype key = 0; key < layoutkey::Count; ++key)
        if (m_hex[key])
            showHex(key);
}

void frmFlashLayout::setControlsEnabled(bool enabled)
{
    m_cmbSysType->setEnabled(enabled);
    m_chkBackup->setEnabled(enabled);
    for (QLineEdit *box : m_boxes)
        if (box)
            box->setEnabled(enabled);
}

void frmFlashLayout::setCaption()
{
    // For example, "layout.ini - Flash Configuration" once a file is current.
    setWindowTitle(m_link.strConfigFile.isEmpty() ? kTitle : m_link.strConfigFile + u" - "_s + kTitle);
}

void frmFlashLayout::boxChanged(qsizetype key)
{
    // An empty number box (which the validator allows, and which counts as 0) neither updates the
    // hex display nor enables Apply. The hex display keeps its last value.
    if (!layoutKeys()[key].isText && m_boxes[key]->text().isEmpty())
        return;
    if (m_hex[key])
        showHex(key);
    m_cmdApply->setEnabled(true);
}

void frmFlashLayout::showHex(qsizetype key)
{
    // A decimal text becomes upper-case hex with a prefix, e.g. "4096" gives "0x1000". An empty
    // text leaves the display as it was.
    const QString text = m_boxes[key]->text();
    if (!text.isEmpty())
        m_hex[key]->setText(u"0x"_s + QString::number(text.toLongLong(), 16).toUpper());
}

STBInfo frmFlashLayout::formValues() const
{
    STBInfo form = m_link.stbInfo; // keeps what only the receiver reports
    // With no selection (-1), 0 is stored.
    form.systemType = std::max(0, m_cmbSysType->currentIndex());
    for (qsizetype key = 0; key < layoutkey::Count; ++key) {
        if (!m_boxes[key])
            continue;
        // The file drops surrounding blanks; storing them here would make
        // the layout in use differ from the one saved.
        const QString text = m_boxes[key]->text();
        // The validator lets no text through that the field cannot hold.
        setLayoutValue(form, key, layoutKeys()[key].isText ? text.trimmed() : text);
    }
    form.backupFlag = m_chkBackup->isChecked() ? 1 : 0;
    return form;
}

bool frmFlashLayout::apply()
{
    const STBInfo form = formValues();
    // The check runs on the form before anything is stored. On a problem, focus moves to the box
    // of the key it reports.
    if (const std::optional<LayoutProblem> problem = CheckFlashLayout(form)) {
        m_prompt.warning(problem->message);
        m_boxes[problem->key]->setFocus();
        return false;
    }
    // The layout is taken into the link before the file is written, so a failed save still leaves
    // the new layout in use.
    m_link.stbInfo = form;
    if (!m_link.strConfigFile.isEmpty() && !SaveFlashConfig(m_link.strConfigFile, m_link.stbInfo)) {
        // Apply stays offered, to try again once the file can be written.
        m_prompt.warning(u"The Config File "_s + m_link.strConfigFile + u" can not be saved!"_s);
        return false;
    }
    // Apply waits for the next edit; Save As now has an applied layout to write.
    m_cmdApply->setEnabled(false);
    m_cmdSaveAs->setEnabled(true);
    return true;
}

void frmFlashLayout::ok()
{
    // A receiver's layout is only shown. Without a file, OK still takes
    // edits not yet applied rather than dropping them, but an untouched
    // dialog just closes: the empty layout of a fresh start would fail the
    // checks and keep it open.
    const bool take = !m_link.bLinked && (!m_link.strConfigFile.isEmpty() || m_cmdApply->isEnabled());
    // A failed apply keeps the dialog open with the edits in place.
    if (take && !apply())
        return;
    accept();
}

void frmFlashLayout::loadFile()
{
    // An empty path means the user cancelled the dialog.
    const QString path = chooseFile(FileDialogRequest::Mode::Open);
    // LoadFlashConfig writes straight into the link's stbInfo. Load is disabled while linked, so
    // this only runs without a receiver.
    if (path.isEmpty() || !LoadFlashConfig(m_prompt, path, m_link.stbInfo))
        return;
    m_link.strConfigFile = path;
    fill();
    // Safe to enable unconditionally, since loading is only reachable when not linked.
    setControlsEnabled(true);
    setCaption();
    m_cmdApply->setEnabled(false);
    m_cmdSaveAs->setEnabled(true);
}

void frmFlashLayout::saveAs()
{
    const QString path = chooseFile(FileDialogRequest::Mode::Save);
    if (path.isEmpty())
        return;
    // The layout as last applied: edits still in the boxes wait for Apply
    // or OK.
    if (!SaveFlashConfig(path, m_link.stbInfo)) {
        m_prompt.warning(u"The Config File "_s + path + u" can not be saved!"_s);
        return;
    }
    // The saved file becomes the current one; later Apply calls write to it.
    m_link.strConfigFile = path;
    setCaption();
    m_cmdApply->setEnabled(false);
}

QString frmFlashLayout::chooseFile(FileDialogRequest::Mode mode)
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = mode == FileDialogRequest::Mode::Open ? u"Load Config File"_s : u"Save Config As"_s;
    request.filter = u"QMR STB Flash Config Files (*.ini)|*.ini"_s;
    request.defaultExtension = u"ini"_s;
    request.folder = m_configFolder;
    // Only saving asks before replacing an existing file.
    request.overwritePrompt = mode == FileDialogRequest::Mode::Save;
    return m_chooser.choose(request);
}

void ShowFlashLayoutDialog(Prompt &prompt, FileChooser &chooser, LinkState &link, const QString &configFolder,
                           QWidget *parent)
{
    // Lives on the stack and blocks in exec(); every change reaches the caller through link.
    frmFlashLayout dialog(prompt, chooser, link, configFolder, parent);
    dialog.exec();
}
