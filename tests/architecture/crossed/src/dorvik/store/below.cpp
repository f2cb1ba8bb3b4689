// SPDX-License-Identifier: GPL-3.0-or-later
// Logic under the database document that reaches up to it.
#include "document/opened.h"
