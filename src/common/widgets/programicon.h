// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

// The programs' icons, drawn rather than shipped as files: a dish on a blue
// tile for Dorvik, a dish with a conversion arrow on a green one for Sulmet,
// and for the SSU files the desktop shows a page with Dorvik's tile on it.
enum class ProgramIconKind { Dorvik, Sulmet, SsuFile };

QIcon programIcon(ProgramIconKind kind);

// The same drawing for the desktop's icon theme: a square picture of size
// pixels, and the scalable form as SVG text.
QImage programIconImage(ProgramIconKind kind, int size);
QByteArray programIconSvg(ProgramIconKind kind);
