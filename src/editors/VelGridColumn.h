#pragma once
// A column of the record grid as plain data: what the grid shows of a
// field (title, width, alignment, decimals, sort marker, footer). The
// schema-driven grid builds these from its grid definition without any
// widget, so the build can be tested on its own.
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A column's footer kind (TVelFooterValueType) and its title's sort marker
// (TVelSortMarker: smNoneEh; smDownEh ascending; smUpEh descending) are
// the ones the schema describes.

struct TVelColumnFooter {
  TVelFooterValueType ValueType = fvtNon;
  QString FieldName;      // sums and field values: this field, else the column's own
  QString Value;          // the static text
  QString DisplayFormat;  // "#,##0.00" style; empty: the column's decimals
  Qt::Alignment Alignment = Qt::Alignment();  // none: the column's own
};

// A button inside a column's cell editor (the platform's edit buttons of a
// column): a drop-down arrow, "…", a picture (Glyph: an image name of the
// icon folder), "+" or "−". A click runs the grid's edit-button handler.
enum TVelColumnButtonStyle { cbsDropDown, cbsEllipsis, cbsGlyph, cbsPlus, cbsMinus };

struct TVelColumnEditButton {
  TVelColumnButtonStyle Style = cbsEllipsis;
  QString Hint;
  QString Glyph;
  bool Visible = true;
};

struct TVelGridColumn {
  QString FieldName;
  // The title; "上部|下部" gives a title of two lines, and equal upper parts
  // of neighbouring columns are drawn as one cell.
  QString Title;
  // The title's text colour as a $00BBGGRR value (-1: the style's) and its
  // alignment (none: centred).
  int TitleColor = -1;
  Qt::Alignment TitleAlignment = Qt::Alignment();
  int Width = 80;
  bool Visible = true;
  Qt::Alignment Alignment = Qt::Alignment();  // none: numbers right, others left
  bool TitleButton = true;  // a click on the title sorts (or ticks all)
  bool ReadOnly = false;
  // What the client keeps with a column (schema grids set and read them).
  TVelFieldType DataType = TVelFieldType::ftUnknown;
  int Precision = 0;
  int DispPrecision = -1;  // decimals shown; -1: as stored
  bool CanBeSave = true;
  int ColLength = 0;
  QString DisplayFormat;  // numbers: "#,##0.00" style (wins over DispPrecision)
  TVelSortMarker SortMarker = smNoneEh;
  TVelColumnFooter Footer;
  // A drop-down of values in the cell editor. With KeyList (same length),
  // the cell stores the key of the chosen item and shows the item's text.
  QStringList PickList;
  QStringList KeyList;
  // Only the items of the pick list may be chosen (no free typing).
  bool LimitToList = false;
  QVector<TVelColumnEditButton> EditButtons;

  // The first line of the title (the whole title when it has one line).
  QString Caption() const { return Title.section(QLatin1Char('|'), 0, 0); }
};
