// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmabout.h"

#include "platform/prompt.h"
#include "widgets/named.h"
#include "widgets/programicon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Width and height, in pixels, of the program icon's picture.
constexpr int kIconSize = 64;

} // namespace

// CustomizeWindowHint keeps only the window hints named with it, here a title bar and a close
// button, so the dialog has no minimize or maximize button.
frmAbout::frmAbout(Prompt &prompt, const QString &programTitle, const QString &version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_systemInfoPrograms(defaultSystemInfoPrograms())
    , m_icon(named<QLabel>(u"picIcon"_s, this))
    , m_title(named<QLabel>(u"lblTitle"_s, this))
    , m_version(named<QLabel>(u"lblVersion"_s, this))
    , m_description(named<QLabel>(u"lblDescription"_s, this))
    , m_ok(named<QPushButton>(u"cmdOK"_s, this))
    , m_sysInfo(named<QPushButton>(u"cmdSysInfo"_s, this))
{
    setObjectName(u"frmAbout"_s);
    setModal(true);
    setWindowTitle(u"About "_s + programTitle);

    m_icon->setPixmap(programIcon(ProgramIconKind::Dorvik).pixmap(kIconSize, kIconSize));
    m_icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is half again the label's own size: 10 points become 15.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_title->setFont(titleFont);
    m_title->setText(programTitle);
    m_version->setText(versionText(version));
    m_description->setText(u"Channel database and flash tool for DVB-S receivers"_s);

    // Enter presses OK; Escape closes a dialog by itself.
    m_ok->setText(u"OK"_s);
    m_ok->setDefault(true);
    m_sysInfo->setText(u"&System Info..."_s);
    // Without auto-default, System Info having the focus does not take Enter away from OK.
    m_sysInfo->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_sysInfo, &QPushButton::clicked, this, &frmAbout::startSystemInfo);

    // Made without a parent: each layout passes to the layout it is added to, and outer, made on
    // the dialog, holds them all.
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addWidget(m_version);
    texts->addSpacing(8);
    texts->addWidget(m_description);
    texts->addStretch(1);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_sysInfo);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addSpacing(12);
    outer->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList frmAbout::defaultSystemInfoPrograms()
{
    // Tried in this order; the first one found on PATH that starts is the one used.
    return {u"hardinfo2"_s, u"hardinfo"_s, u"kinfocenter"_s, u"gnome-system-monitor"_s};
}

QString frmAbout::versionText(const QString &version)
{
    QStringList parts = version.split(u'.');
    while (parts.size() < 3)
        parts << u"0"_s;
    for (QString &part : parts) {
        if (part.isEmpty())
            part = u"0"_s;
    }
    return u"Version "_s + parts[0] + u'.' + parts[1] + u'.' + parts[2] + u", @090316"_s;
}

void frmAbout::startSystemInfo()
{
    // findExecutable searches PATH and gives an empty string for a name not there; a program that
    // fails to start moves the search on to the next name.
    for (const QString &name : std::as_const(m_systemInfoPrograms)) {
        const QString program = QStandardPaths::findExecutable(name);
        // Started by its full path and with no arguments: nothing here goes
        // through a shell.
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    // Reached only when no name was found or none of those found started.
    m_prompt.plain(u"System Information Is Unavailable At This Time"_s);
}
