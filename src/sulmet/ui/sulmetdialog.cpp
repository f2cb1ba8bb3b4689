// SPDX-License-Identifier: GPL-3.0-or-later
#include "sulmetdialog.h"

#include "converter.h"
#include "platform/filechooser.h"
#include "widgets/programicon.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window is drawn on the classic dialog-unit grid: a quarter of the
// average character width across, an eighth of the font height down.
class DialogUnits {
public:
    // The average character width is the advance of the 52 letters divided by 52, and the height
    // is the font's full line height; if the letters take 364 pixels, m_baseX is 7.0.
    explicit DialogUnits(const QFont &font)
    {
        const QFontMetrics fm(font);
        m_baseX = fm.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 52.0;
        m_baseY = fm.height();
    }
    // Each value is scaled and rounded on its own. With m_baseX 7 and m_baseY 16, rect(259, 17,
    // 16, 12) gives x 453 (453.25 rounded), y 34, width 28 and height 24.
    QRect rect(int x, int y, int width, int height) const
    {
        return QRect(qRound(x * m_baseX / 4), qRound(y * m_baseY / 8), qRound(width * m_baseX / 4),
                     qRound(height * m_baseY / 8));
    }

private:
    double m_baseX;
    double m_baseY;
};

// T must have a (text, parent) constructor, as QLineEdit, QCheckBox and QPushButton do. The object
// name set here is what layOut later finds the buttons by.
template<typename T>
T *named(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *w = new T(text, parent);
    w->setObjectName(name);
    return w;
}

} // namespace

// The path box and the check box are made in the initialiser list because they are members; the
// buttons are held only as children of the dialog and found again by name.
CSulmetDlg::CSulmetDlg(Prompt &prompt, FileChooser &chooser, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_chooser(chooser)
    , m_pathBox(named<QLineEdit>(this, u"1000"_s))
    , m_defaultHeader(named<QCheckBox>(this, u"1004"_s, u"Make default header when convert to SSU1.0"_s))
{
    setWindowTitle(u"Sulmet"_s);
    setWindowIcon(programIcon(ProgramIconKind::Sulmet));
    // The path changes only through browse, so m_source and the box always show the same file.
    m_pathBox->setReadOnly(true);

    auto *browseButton = named<QPushButton>(this, u"1001"_s, u"..."_s);
    auto *toSuper = named<QPushButton>(this, u"1002"_s, u"Convert To Super SSU2.0"_s);
    auto *toSsu10 = named<QPushButton>(this, u"1003"_s, u"Convert To  SSU1.0"_s);
    auto *exitButton = named<QPushButton>(this, u"1"_s, u"Exit"_s);
    // Being the default button, Exit is what Enter presses, not a conversion.
    exitButton->setDefault(true);

    // Ticked from the start, so SSU1.0 conversions take the default texts unless the user unticks
    // it.
    m_defaultHeader->setChecked(true);

    connect(browseButton, &QPushButton::clicked, this, &CSulmetDlg::browse);
    connect(toSuper, &QPushButton::clicked, this, [this] { convertTo(sulmet::Direction::ToSuper); });
    connect(toSsu10, &QPushButton::clicked, this, [this] { convertTo(sulmet::Direction::ToSsu10); });
    // accept ends the exec() that main runs, and with it the program.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);

    // layOut must come after every control exists, since it looks the buttons up by object name
    // and findChild would give null for one not yet made.
    layOut();
}

void CSulmetDlg::layOut()
{
    const DialogUnits du(font());
    auto *group = new QGroupBox(u"Select Loader+App ssu, bin or whole flash ssu File"_s, this);
    group->setGeometry(du.rect(1, 0, 281, 94));
    // The group box is made after the controls it frames, so without lower it would stack above
    // them and cover them.
    group->lower();
    m_pathBox->setGeometry(du.rect(7, 17, 251, 12));
    findChild<QWidget *>(u"1001"_s)->setGeometry(du.rect(259, 17, 16, 12));
    findChild<QWidget *>(u"1002"_s)->setGeometry(du.rect(9, 38, 98, 16));
    findChild<QWidget *>(u"1003"_s)->setGeometry(du.rect(9, 59, 98, 16));
    m_defaultHeader->setGeometry(du.rect(10, 79, 169, 9));
    findChild<QWidget *>(u"1"_s)->setGeometry(du.rect(185, 97, 97, 16));
    // The window size comes from the same grid, so it scales with the font, and it cannot be
    // resized.
    setFixedSize(du.rect(0, 0, 285, 118).size());
}

void CSulmetDlg::browse()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filter = u"QMR SSU File (*.ssu)|*.ssu|QMR Bin File(*.bin)|*.bin||"_s;
    request.defaultExtension = u"ssu"_s;
    request.overwritePrompt = true;
    // With a file already chosen, the dialog starts in that file's folder; otherwise the chooser
    // picks the folder.
    if (!m_source.path.isEmpty())
        request.folder = QFileInfo(m_source.path).absolutePath();
    const QString chosen = m_chooser.choose(request);
    // A cancelled dialog keeps the earlier choice and the text in the box.
    if (chosen.isEmpty())
        return;
    m_source = sulmet::SourceChoice::fromPath(chosen);
    m_pathBox->setText(m_source.path);
}

void CSulmetDlg::convertTo(sulmet::Direction direction)
{
    // The check box is read at the moment of the click, so ticking it later does not affect a
    // conversion already done.
    sulmet::convert(m_prompt, m_source, direction, m_defaultHeader->isChecked());
}
