#pragma once
// Builds a tree from rows that carry their depth: each row of a recursive
// query names its level in "__Level__" (1 for the top rows) and follows its
// parent. The builder only decides where every row hangs and how it is
// coloured; the windows that show bills of materials and query trees make
// their nodes from its answer. Widget-free.
//
// Columns: the last field of the rows is never shown; fields whose names
// begin with "ForeColor" or "BackColor" (any capitals) are colour fields and
// not shown; the fields named exactly "ForeColor" and "BackColor" hold the
// row's text and background colours as hexadecimal text of a colour value
// $00BBGGRR (blue, green, red); every other field is a shown cell.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

using TVelColor = quint32;

// The deepest level a tree places.
constexpr int VelMaxTreeLevel = 31;

struct TVelLevelTreeRow {
  int Record = 0;   // the row of the recordset's view it was made from
  int Parent = -1;  // index of the parent in Rows; -1: under the root
  int Level = 0;
  QStringList Cells;  // the shown fields' texts, in field order
  std::optional<TVelColor> ForeColor;  // absent: the window's text colour
  std::optional<TVelColor> BackColor;  // absent: the window's colour
};

struct TVelLevelTree {
  QStringList DataFieldNames;   // shown, in field order
  QStringList ColorFieldNames;  // not shown
  std::vector<TVelLevelTreeRow> Rows;  // placed rows, each after its parent
  int Unplaced = 0;     // rows whose level lies outside 1 to 31
  int BadColours = 0;   // rows with a colour text that is no hexadecimal number
  // What the window's status line says about rows it could not place or
  // colour; empty when every row was placed in its colours.
  QString Note() const;
};

// The colour of a hexadecimal text ("$" in front allowed); nothing for an
// empty text or one that is no hexadecimal number.
std::optional<TVelColor> VelHexColor(const QString& Text);

// Places every row of Rows (from the first, whatever the cursor): a row of
// level L hangs under the last row placed at level L - 1. A row whose level
// jumps deeper hangs under the nearest shallower row placed (the root when
// none); a row clears the slots of the levels below it, so a later row never
// hangs under a stale node. Rows outside 1 to 31 or without a readable level
// are counted, not placed; a colour that is no hexadecimal number leaves the
// row in the window's colours and is counted.
TVelLevelTree VelBuildLevelTree(const TVelRecordset& Rows);
