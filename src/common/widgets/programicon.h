#pragma once

#include <QIcon>

// The programs' icons, drawn rather than shipped as files: a dish on a blue
// tile for Dorvik, a dish with a conversion arrow on a green one for Sulmet.
enum class ProgramIconKind { Dorvik, Sulmet };

QIcon programIcon(ProgramIconKind kind);
