// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QList>

// Reordering many channels of one type at once: moving a selection as one
// block, stepping it up or down, numbering it from a start, and finding the
// extra copies of a service. Numbers run 1..n without gaps within a type;
// every change is computed here as a new order and written in one
// transaction, with the favourite entries following their channels.
namespace channel {

// The old numbers 1..count in their new order when the channels chosen
// (taken in number order) are placed as one block whose first channel gets
// number first; the other channels keep their order around it. A first
// beyond count - size + 1 is taken as that; numbers outside 1..count and
// repeats in chosen are ignored.
QList<int> PlaceBlock(int count, const QList<int> &chosen, int first);

// The old numbers 1..count in their new order when every chosen channel
// moves one place up (step -1) or down (+1) past the channel beside it.
// Chosen channels already at the end they move towards stay, and so do
// those right behind them, so a selection keeps its shape at the edges.
QList<int> StepOrder(int count, const QList<int> &chosen, int step);

// The new numbers of the chosen channels under order, ascending.
QList<int> NumbersAfter(const QList<int> &order, const QList<int> &chosen);

// Gives the channel with old number order[i] the number i + 1, services and
// favourite entries alike, through a scratch table in one transaction.
// order must hold each of 1..n once, n being the type's channel count;
// anything else is refused without a change.
SqlStatus ApplyOrder(Store &store, int serviceType, const QList<int> &order);

// Moves the chosen channels as one block to start at number first (drag and
// drop, Renumber From); placed receives their new numbers.
SqlStatus MoveChannelsTo(Store &store, int serviceType, const QList<int> &chosen, int first,
                         QList<int> *placed = nullptr);

// Move Up (-1) / Move Down (+1) of a selection; placed receives the new
// numbers of the chosen channels.
SqlStatus StepChannels(Store &store, int serviceType, const QList<int> &chosen, int step,
                       QList<int> *placed = nullptr);

// The numbers of the extra copies among the channels of the type, in
// ascending order: channels with a service id that share it, the transport
// stream id and the network id of their transponder with a channel of a
// lower number; channels without a service id (0) that share the name and
// the transponder frequency with one of a lower number. The first of each
// group is no copy.
QList<int> FindDuplicates(Store &store, int serviceType);

} // namespace channel
