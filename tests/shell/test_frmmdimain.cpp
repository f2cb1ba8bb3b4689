#include "shell/frmmdimain.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestFrmMdiMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionCarriesVersion();
};

void TestFrmMdiMain::captionCarriesVersion()
{
    frmMDIMain window;
    QCOMPARE(window.windowTitle(), u"Quillmar DB Tool - v"_s + QStringLiteral(DORVIK_VERSION));
    QVERIFY(QStringLiteral(DORVIK_VERSION).count(u'.') == 2); // major.minor.revision
}

QTEST_MAIN(TestFrmMdiMain)
#include "test_frmmdimain.moc"
