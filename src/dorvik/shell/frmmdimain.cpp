#include "frmmdimain.h"

#include "apptitle.h"
#include "widgets/programicon.h"

#include <QMdiArea>

using namespace Qt::Literals::StringLiterals;

frmMDIMain::frmMDIMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(u"frmMDIMain"_s);
    setWindowTitle(shell::appTitle());
    setWindowIcon(programIcon(ProgramIconKind::Dorvik));
    m_mdiArea->setObjectName(u"mdiArea"_s);
    setCentralWidget(m_mdiArea);
    resize(1024, 720);
}
