#pragma once
// The widget-free part of the schema-driven grid: how its columns are built
// from a grid definition (the check and row-number columns first), in which
// order the definitions' sort markers are set, which fields a recordset
// lacks, how multi-column definitions spread over one column per value, how
// a cell of a definition is painted, and the values a footer formula sees.
#include "editors/VelGridColumn.h"

#include <QSet>
#include <QString>
#include <QVector>

class TVelParameters;

// Texts of the schema-driven grid.
inline const char* const kVelGridNoDefinition = "GRID定义信息不存在，不能进行GRID的呈现";
inline const char* const kVelGridMissingFields = "返回的记录集缺少字段：\r";
inline const char* const kVelGridNothingToExpand = "传入的记录集为空，无法进行多栏展开";
inline const char* const kVelGridFieldMissing = "字段丢失";

// The number format of a column: currency "￥0.00"; float "0" for no
// decimals, else "0." followed by one "0" per decimal; other types none.
QString VelGridDisplayFormat(TVelFieldType type, int dispPrecision);
// The check-box column "√" (field "selectcol"), shown or not.
TVelGridColumn VelGridCheckColumn(bool visible);
// The row-number column "序号" (no field).
TVelGridColumn VelGridSequenceColumn();
// The column of a definition: caption, width, alignment, type, decimals and
// their format, footer kind on the column's own field, title button when the
// grid may sort.
TVelGridColumn VelGridColumnFromInfo(const TVelGridInfo& grid, const TVelGridColumnInfo& info);
// Alignment of a definition as the grid uses it.
Qt::Alignment VelGridAlignment(TVelAlignment alignment);
bool VelIsSelectColName(const QString& name);

// Definitions say "升序" as smUpEh and "降序" as smDownEh; the record grid
// sorts smDownEh ascending and smUpEh descending. These two translate.
TVelSortMarker VelGridMarkerFromSchema(TVelSortMarker marker);
TVelSortMarker VelSchemaMarkerFromGrid(TVelSortMarker marker);

// The definitions in the order the grid builds them: by Index, definitions
// of equal Index in their own order.
QVector<TVelGridColumnInfo*> VelGridOrderedColumns(const TVelGridInfo& grid);

// One marker to set (the grid's marker), in the order of setting (= the
// order of sorting).
struct TVelGridSortStep {
  QString FieldName;
  TVelSortMarker Marker = smNoneEh;
};
// The markers of the definitions whose column was built (created: full
// names, capitals ignored), ordered by the text of their SortIndex (so 10
// comes before 2). Without any: when the grid may not sort, ascending on the
// first definition whose full name ends with "_orderno" (if built).
QVector<TVelGridSortStep> VelGridSortPlan(const TVelGridInfo& grid, const QVector<TVelGridColumnInfo*>& ordered,
                                          const QSet<QString>& created);

// The message for the fields a recordset lacks: one line "caption(full
// name)" per definition whose column is shown (shownFields: lower-case
// field names) and whose field is missing, joined by "\r" behind
// kVelGridMissingFields; empty when nothing is missing or when a
// multi-column definition comes first (such definitions stop the check).
QString VelGridMissingFieldsText(const QVector<TVelGridColumnInfo*>& ordered, const QSet<QString>& shownFields,
                                 const QStringList& recordsetFields);

// One column of a multi-column expansion: its definition, the field it is
// bound to and its title.
struct TVelGridExpandedColumn {
  TVelGridColumnInfo* Info = nullptr;
  QString FieldName;
  QString Title;
};
// The columns of the definitions over a recordset's fields: consecutive
// multi-column definitions form a group spread over every suffix s found in
// fields named full name + "_" + s (one name: title "caption|s"; several:
// "s|caption", suffix by suffix); a group without such fields and the other
// definitions give one column on their full name. "selectcol" gets none.
QVector<TVelGridExpandedColumn> VelGridExpansionPlan(const QVector<TVelGridColumnInfo*>& ordered,
                                                    const QStringList& recordsetFields);

// How a cell of a definition is painted.
enum TVelGridCellColor { gccDefault, gccRed, gccBlue };
struct TVelGridCellPaint {
  bool Custom = false;  // false: the grid's own drawing
  QString Text;
  TVelGridCellColor Color = gccDefault;
  bool Underline = false;
};
// The decimals a float (DispPrecision) or currency (2) text is padded to:
// "2.5" with 3 gives "2.500", "2" gives "2.000".
QString VelGridPadDecimals(const QString& text, TVelFieldType type, int dispPrecision);
// The custom painting of a cell whose definition is a link or a number with
// BlueWhenPositive, RedWhenNegative or HideWhenZero; a text that is no
// number (for example with the currency sign) counts as 0.
TVelGridCellPaint VelGridCellPaint(const TVelGridColumnInfo* info, TVelFieldType type, int dispPrecision,
                                   const QString& displayText);

// What a sum formula sees: one value per column with a field, named by the
// field: the footer's number for sum, average and count footers, 0 for
// other numeric columns, else an empty text.
void VelGridFooterFormulaParams(const QVector<TVelGridColumn>& columns, const TVelRecordset* rows, TVelParameters& params);
