// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Prompt;

// `dorvik new KIND FILE`: everything File > New makes, from a script, with
// the Create Wizard's rules and messages.
namespace dorvikcli {

int runNew(const QStringList &arguments, Prompt &prompt);
QString newUsage();

// Turns a picture into the still data a wallpaper or logo file of banks
// flash banks holds, as the picture views do at Save: the data file's path
// (the caller removes it), or "" after saying why. The picture code plugs
// itself in here; without it --picture is refused.
using PictureData = std::function<QString(Prompt &prompt, const QString &picture, int banks)>;
void setPictureData(PictureData convert);

} // namespace dorvikcli
