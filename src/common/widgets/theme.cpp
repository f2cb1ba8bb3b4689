// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme.h"

#include <QApplication>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace theme {

QPalette darkPalette()
{
    // Base, the background of input fields and lists, is darker than Window, so editable areas
    // stand out.
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(232, 232, 232);
    const QColor disabledText(140, 140, 140);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 40));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(80, 80, 84));
    p.setColor(QPalette::Midlight, QColor(66, 66, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, QColor(42, 110, 190));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    // Disabled text turns grey, and a disabled field's Base takes the window colour, so disabled
    // inputs blend into the background.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

bool applyFromEnvironment(QApplication &app)
{
    // The comparison ignores case, so "Dark" works as well. An unset or different value leaves the
    // style and palette untouched.
    if (qEnvironmentVariable("DORVIK_THEME").compare(u"dark"_s, Qt::CaseInsensitive) != 0)
        return false;
    // Fusion draws with the application palette, so the dark colours take effect whatever the
    // platform style would do.
    QApplication::setStyle(u"Fusion"_s);
    app.setPalette(darkPalette());
    return true;
}

double luminance(const QColor &colour)
{
    // Each channel is converted from sRGB to linear light: a straight division up to 0.03928, a
    // 2.4 power curve above. For example, 0.5 becomes about 0.214.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    // The weights add up to 1, so white gives exactly 1 and black 0.
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio does not depend on argument order. The +0.05 keeps black from dividing by zero:
    // white against black is 1.05/0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QColor &background)
{
    // A tie goes to black. Mid grey (0.5 per channel, luminance about 0.214) gives 5.28 against
    // black and 3.98 against white, so black is chosen.
    return contrast(background, Qt::black) >= contrast(background, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace theme
