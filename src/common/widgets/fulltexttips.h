// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractItemView;

// Hovering over an entry of the view whose text is cut off (a narrow tree, a
// narrow column) shows the whole text as a tooltip. An entry with a tooltip
// of its own keeps it.
void showFullTextTips(QAbstractItemView *view);
