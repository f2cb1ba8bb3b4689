#pragma once

#include <QPushButton>

// A page button that carries its name as its object name.
inline QPushButton *namedButton(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}
