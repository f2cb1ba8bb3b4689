#pragma once

class QWidget;

// Shows the channel manager modally for one service type (0 TV, 1 radio):
// favourite groups and the lock, scramble and skip flags of many services at
// once. What the user applied is in the store when it returns.
void ShowChannelManager(QWidget *parent, int serviceType);
