#include "frmchannelmanager.h"

// Placeholder until the channel manager lands on its branch.
void ShowChannelManager(QWidget *, int)
{
}
