// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QComboBox;

// A drop-down list that shows its value in the normal text colour and can be
// reached with Tab (and read by a screen reader), but not changed: clicks,
// the wheel and the keys that would open it or step through it are
// swallowed. A disabled list would be greyed out and hard to read.
void makeReadOnly(QComboBox *list);
