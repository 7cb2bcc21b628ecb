#pragma once
// Shows a bill of materials in a tree list: the header from a grid
// definition, the rows of a recursive query placed by their levels and
// drawn in their colours, and the selected row's cells for an action.
#include "statements/VelLevelTree.h"

#include <QVariant>

class TVelGridInfo;
class TVelParameters;
class TVelTreeListView;

// One header column per column of Grid (caption and width), in grid order.
void VelBOMHeader(TVelTreeListView& View, const TVelGridInfo& Grid);
// Clears the tree, adds every placed row of Rows (a recordset) as its
// level says, in its colours or the window's, and expands every row.
// The placement, with the field lists and what could not be placed.
TVelLevelTree VelFillBOMTree(TVelTreeListView& View, const QVariant& Rows);
// Each data field's text of the selected row, under the field's name;
// nothing without a selected row.
void VelAddSelectedBOMRow(const TVelTreeListView& View, const QStringList& DataFieldNames, TVelParameters& Session);
