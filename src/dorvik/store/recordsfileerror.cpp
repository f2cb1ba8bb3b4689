// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsfileerror.h"

using namespace Qt::Literals::StringLiterals;

namespace recordsfile {

// File failures keep the error numbers users of the program know; the
// description is the system's own, which says more than a fixed text.
QString fileErrorText(const QFileDevice &file)
{
    int number = 75; // path/file access error
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        number = 70;
        break;
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
    case QFileDevice::FatalError:
        number = 57;
        break;
    case QFileDevice::ResourceError: // what a full disk gives
        number = 61;
        break;
    default:
        break;
    }
    return u"Error "_s + QString::number(number) + u": "_s + file.errorString();
}

QString progress(int position, int count)
{
    return QString::number(position) + u'/' + QString::number(count);
}

} // namespace recordsfile
