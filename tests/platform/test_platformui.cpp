// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/dialogfilechooser.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlatformUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersInQtForm_data();
    void filtersInQtForm();
};

// Classic filters are description and pattern pairs split by '|'; toQtFilter joins the
// descriptions with ';;', adding the patterns in parentheses, with ';' turned to a space, where a
// description lacks them, so 'Pictures|*.bmp;*.jpg' becomes 'Pictures (*.bmp *.jpg)'.
void TestPlatformUi::filtersInQtForm_data()
{
    QTest::addColumn<QString>("classic");
    QTest::addColumn<QString>("qt");
    // The closing '||' leaves no empty entry behind.
    QTest::newRow("patterns already named") << u"QMR SSU File (*.ssu)|*.ssu|QMR Bin File(*.bin)|*.bin||"_s
                                            << u"QMR SSU File (*.ssu);;QMR Bin File(*.bin)"_s;
    QTest::newRow("patterns added") << u"Pictures|*.bmp;*.jpg"_s << u"Pictures (*.bmp *.jpg)"_s;
    QTest::newRow("one pair") << u"Received Flash Data Files (*.ssu)|*.ssu"_s
                              << u"Received Flash Data Files (*.ssu)"_s;
    // An empty filter stays empty.
    QTest::newRow("empty") << QString() << QString();
}

void TestPlatformUi::filtersInQtForm()
{
    QFETCH(QString, classic);
    QFETCH(QString, qt);
    QCOMPARE(DialogFileChooser::toQtFilter(classic), qt);
}

QTEST_MAIN(TestPlatformUi)
#include "test_platformui.moc"
