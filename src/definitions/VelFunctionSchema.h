#pragma once
// The function schema: the in-memory model of one function, built from its
// definition script and the design rows the business server returns. Every
// generated window, action and module form reads its behaviour from it;
// nothing here draws or queries data itself.
//
// A schema is built once per function name and then shared read-only.
#include "core/VelCollections.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "definitions/VelDataMiningUtils.h"
#include "definitions/VelEditUtils.h"
#include "core/VelOwnedList.h"
#include "core/VelProperty.h"
#include "core/VelSchemas.h"
#include "definitions/VelStatisticsUtils.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

enum TVelParameterType { ptBoolean, ptString, ptSelect, ptInteger, ptFloat, ptPercent };
enum TVelFormRenderStyle { frsNormal, frsMultiPage };
enum TVelRelFunctionRelationProperty { rpAK, rpCommon };
enum TVelTraceKind { tkEntity, tkRecord };
enum TVelMappingSourceKind { mskField, mskConstant };
enum TVelMappingType { mtAssign, mtInteractive };
enum TVelFunctionType { ftEntity, ftVoucher, ftStatement };
// Alignment of a grid column's values.
enum TVelAlignment { taLeftJustify, taRightJustify, taCenter };
// Initial sort direction of a grid column.
enum TVelSortMarker { smNoneEh, smDownEh, smUpEh };

// Text conversions shared by the builders and the grid-format files; the
// comparisons are exact (capitals and blanks matter).
TVelAlignment StrToAlignment(const QString& text);
QString AlignmentToStr(TVelAlignment value);
TVelSortMarker StrToSortMarker(const QString& text);
QString SortMarkerToStr(TVelSortMarker value);
TVelFooterValueType StrToSumType(const QString& text);
QString SumTypeToStr(TVelFooterValueType value);
TVelFormRenderStyle StrToFormRenderStyle(const QString& text);
// Part Index (from 0) of Text split at "\" into trimmed items; the empty
// text when Index is outside.
QString GetPathPart(const QString& text, int index);

// The catalogue facts of a function.
class TVelFunctionInfo {
  VEL_TEXT_PROPERTY(System)
  VEL_TEXT_PROPERTY(Kind)
  VEL_TEXT_PROPERTY(Group)
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(FunctionClassName)
  VEL_PROPERTY(TVelGrantLevel, Level, glAll)
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Hint)
  VEL_TEXT_PROPERTY(Catalog)
  VEL_TEXT_PROPERTY(Grant)
  VEL_TEXT_PROPERTY(Parameter)
  VEL_TEXT_PROPERTY(Dependency)
};

// One element (column) of a data object.
class TVelElementInfo {
  VEL_FLAG_PROPERTY(Lock)
  VEL_FLAG_PROPERTY(AllowEmpty)
  VEL_FLAG_PROPERTY(Visible)
  VEL_FLAG_PROPERTY(Enabled)
  VEL_INT_PROPERTY(Precision)
  VEL_INT_PROPERTY(MaxLength)
  VEL_TEXT_PROPERTY(DataType)  // Chinese data-type name
  VEL_TEXT_PROPERTY(Section)   // "内部", "扩展", "单头扩展", "明细扩展", "明细" mean something to the builders
  VEL_TEXT_PROPERTY(Match)     // query-operator caption
  VEL_TEXT_PROPERTY(Formula)
  VEL_TEXT_PROPERTY(FullName)  // key in the data object, normally table + "_" + field
  VEL_TEXT_PROPERTY(Group)
  VEL_TEXT_PROPERTY(Hint)
  VEL_TEXT_PROPERTY(TableName)
  VEL_TEXT_PROPERTY(FieldName)
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Postfix)
  VEL_TEXT_PROPERTY(Default)
  VEL_PROPERTY(TVelElementAttribute, Attribute, eaInteractive)
  VEL_FLAG_PROPERTY(IsAK)
  VEL_INT_PROPERTY(DisplayPrecision)
  VEL_TEXT_PROPERTY(Content)
  VEL_TEXT_PROPERTY(DataDicName)
  VEL_TEXT_PROPERTY(SequenceNo)
  VEL_INT_PROPERTY(ColSpan)
  VEL_INT_PROPERTY(Width)
  VEL_INT_PROPERTY(RowSpan)
  VEL_PROPERTY(TVelStatisticsMeans, StatisticsMeans, smNone)
  VEL_TEXT_PROPERTY(SumType)  // "合计", "平均", "计数", "公式"
  VEL_FLAG_PROPERTY(MultiColumn)
  VEL_FLAG_PROPERTY(IsIndex)
  VEL_PROPERTY(TVelInteractiveMeans, InteractiveMeans, imInteractive)
  VEL_TEXT_PROPERTY(Reference)  // "表名.字段名"
  VEL_FLAG_PROPERTY(IsClassify)
  VEL_FLAG_PROPERTY(IsPivot)
  VEL_TEXT_PROPERTY(SumFormula)
  VEL_TEXT_PROPERTY(AvgBy)
};

// One data object: the records of one table or view the function shows.
class TVelDataInfo {
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(SqlString)
  VEL_TEXT_PROPERTY(TableName)
  VEL_TEXT_PROPERTY(Name)
  VEL_TEXT_PROPERTY(Kind)   // "实体", "单据", ...
  VEL_TEXT_PROPERTY(Sheet)  // partition of the table the records belong to

public:
  // Takes the element; a full name already present (capitals ignored)
  // raises "列 X 在Element中已经存在。" and adds nothing.
  void AddElement(std::unique_ptr<TVelElementInfo> Info);
  TVelElementInfo* FindElement(const QString& FullName) const { return FElements.Find(FullName); }
  // Frees the element and returns the position it had; -1 when missing.
  int DeleteElement(const QString& FullName);
  int ElementCount() const { return FElements.Count(); }
  TVelElementInfo* Element(int Index) const { return FElements.GetItem(Index); }
  // The where clause that finds one record by its key elements, with "$"
  // placeholders for the values; " WHERE 1 = 0 " without key elements.
  QString UniqueString() const;
  // False for the empty text and for UniqueString()'s text of a data
  // object without alternate keys (which matches no row).
  static bool NamesUniqueKey(const QString& Unique);

private:
  TVelObjectList<TVelElementInfo> FElements;
};

// One action: a toolbar button, a tree node or a column's hyperlink.
class TVelActionInfo {
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Hint)
  VEL_TEXT_PROPERTY(ActionClassName)
  VEL_FLAG_PROPERTY(Visible)
  VEL_FLAG_PROPERTY(Default)
  VEL_TEXT_PROPERTY(GroupName)
  VEL_TEXT_PROPERTY(Dependency)
  VEL_TEXT_PROPERTY(Logic)
  VEL_TEXT_PROPERTY(Session)
  VEL_TEXT_PROPERTY(Convention)
  VEL_TEXT_PROPERTY(Filter)

public:
  TVelActionInfo() = default;
  virtual ~TVelActionInfo() = default;
  TVelActionInfo(const TVelActionInfo&) = delete;
  TVelActionInfo& operator=(const TVelActionInfo&) = delete;
  // Copies everything but GroupName, Dependency and Convention.
  virtual void Assign(const TVelActionInfo& Source);
  TVelKeyValues& Parameters() { return FParameters; }
  const TVelKeyValues& Parameters() const { return FParameters; }

private:
  TVelKeyValues FParameters;
};

class TVelButtonInfo : public TVelActionInfo {
  VEL_FLAG_PROPERTY(GridMenuItem)  // also offered in the grid's context menu
};

class TVelNodeInfo : public TVelActionInfo {
  VEL_FLAG_PROPERTY(CanBeRemind)
};

// One switchable filter of the filter panel. Captions beginning and ending
// with "__" are hidden filters the schema adds itself.
class TVelFilterInfo {
  VEL_TEXT_PROPERTY(Caption)
  VEL_FLAG_PROPERTY(Checked)
  VEL_FLAG_PROPERTY(Enabled)
  VEL_FLAG_PROPERTY(Visible)
  VEL_TEXT_PROPERTY(OffWhereString)
  VEL_TEXT_PROPERTY(OffFilterString)
  VEL_TEXT_PROPERTY(OffHavingString)
  VEL_TEXT_PROPERTY(OnWhereString)
  VEL_TEXT_PROPERTY(OnFilterString)
  VEL_TEXT_PROPERTY(OnHavingString)
};

// One form (edit layout): "GAF" the record form, "GBF" the query form.
class TVelFormInfo {
  VEL_TEXT_PROPERTY(Name)
  VEL_PROPERTY(TVelFormRenderStyle, Style, frsNormal)

public:
  // Takes the edit; a name present already raises
  // "控件 X 在窗体 Y 中已经存在。". A new group caption is remembered.
  void AddEdit(std::unique_ptr<TVelEditInfo> Info);
  TVelEditInfo* FindEdit(const QString& Name) const { return FEdits.Find(Name); }
  int EditCount() const { return FEdits.Count(); }
  TVelEditInfo* Edit(int Index) const { return FEdits.GetItem(Index); }
  int GroupCount() const { return int(FGroups.size()); }
  QString Group(int Index) const;
  const QStringList& Groups() const { return FGroups; }

private:
  TVelObjectList<TVelEditInfo> FEdits;
  QStringList FGroups;
};

// One column of a grid.
class TVelGridColumnInfo {
  VEL_FLAG_PROPERTY(BlueWhenPositive)
  VEL_FLAG_PROPERTY(RedWhenNegative)
  VEL_FLAG_PROPERTY(Visible)
  VEL_FLAG_PROPERTY(CanBeSave)
  VEL_FLAG_PROPERTY(MultiColumn)
  VEL_FLAG_PROPERTY(HideWhenZero)
  VEL_INT_PROPERTY(Index)
  VEL_INT_PROPERTY(Length)
  VEL_INT_PROPERTY(Width)
  VEL_INT_PROPERTY(Precision)
  VEL_TEXT_PROPERTY(FullName)
  VEL_TEXT_PROPERTY(Section)
  VEL_TEXT_PROPERTY(Caption)
  VEL_PROPERTY(TVelAlignment, Alignment, taLeftJustify)
  VEL_PROPERTY(TVelFooterValueType, SumType, fvtNon)
  VEL_PROPERTY(TVelDataType, DataType, TVelDataType(0))
  VEL_PROPERTY(TVelSortMarker, SortMarker, smNoneEh)
  VEL_FLAG_PROPERTY(IsHyperlink)
  VEL_TEXT_PROPERTY(MultiColumnBy)
  VEL_INT_PROPERTY(SortIndex)
  VEL_TEXT_PROPERTY(SumFormula)

public:
  TVelGridColumnInfo() = default;
  TVelGridColumnInfo(const TVelGridColumnInfo&) = delete;
  TVelGridColumnInfo& operator=(const TVelGridColumnInfo&) = delete;
  void Assign(const TVelGridColumnInfo& Source);
  TVelActionInfo& HyperlinkInfo() { return FHyperlinkInfo; }
  const TVelActionInfo& HyperlinkInfo() const { return FHyperlinkInfo; }

private:
  TVelActionInfo FHyperlinkInfo;
};

// One grid: "Default" the main grid, "VoucherHeader" a voucher's header.
class TVelGridInfo {
  VEL_TEXT_PROPERTY(Name)
  VEL_PROPERTY(bool, AllowSort, true)

public:
  // Takes the column; a full name present already raises "GRID列 X 已经存在。".
  void AddColumn(std::unique_ptr<TVelGridColumnInfo> Info);
  TVelGridColumnInfo* FindColumn(const QString& Name) const { return FColumns.Find(Name); }
  int ColumnCount() const { return FColumns.Count(); }
  TVelGridColumnInfo* Column(int Index) const { return FColumns.GetItem(Index); }
  // Orders the columns by ascending Index.
  void Sort();

private:
  TVelObjectList<TVelGridColumnInfo> FColumns;
};

class TVelFunctionLinkInfo {
  VEL_FLAG_PROPERTY(Visible)
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(Caption)
};

// One parameter of the function.
class TVelParameterInfo {
  VEL_TEXT_PROPERTY(Value)
  VEL_TEXT_PROPERTY(Name)
  VEL_TEXT_PROPERTY(Reference)
  VEL_FLAG_PROPERTY(IsInner)  // internal, not offered to the user
  VEL_TEXT_PROPERTY(Hint)

public:
  TVelParameterType ParamType() const { return FParamType; }
  const QStringList& DropDownItems() const { return FDropDownItems; }

private:
  TVelParameterType FParamType = ptBoolean;
  QStringList FDropDownItems;
};

// One field pair between the function's record and a related function.
class TVelRelFunctionRelationInfo {
  VEL_TEXT_PROPERTY(SlaveField)
  VEL_PROPERTY(TVelRelFunctionRelationProperty, RelationProperty, rpAK)
  VEL_TEXT_PROPERTY(MasterField)
  VEL_TEXT_PROPERTY(SlaveTable)
  VEL_TEXT_PROPERTY(MasterTable)
  VEL_FLAG_PROPERTY(IsNumeric)  // compared as numbers
};

// A related (child) function shown for the current record.
class TVelRelFunctionInfo {
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(FunctionClassName)

public:
  void AddRelation(std::unique_ptr<TVelRelFunctionRelationInfo> Info) { FRelations.Add(std::move(Info)); }
  void AddRelation(const QString& MasterTable, const QString& MasterField, const QString& SlaveTable,
                   const QString& SlaveField, TVelRelFunctionRelationProperty RelProperty);
  int RelationCount() const { return FRelations.Count(); }
  TVelRelFunctionRelationInfo* Relation(int Index) const { return FRelations.GetItem(Index); }

private:
  TVelOwnedList<TVelRelFunctionRelationInfo> FRelations;
};

class TVelReportInfo {
  VEL_TEXT_PROPERTY(Content)
  VEL_TEXT_PROPERTY(ReportClassName)
  VEL_TEXT_PROPERTY(Hint)
  VEL_TEXT_PROPERTY(Name)
};

// A further function shown as a page for the current record.
class TVelSheetInfo {
  VEL_TEXT_PROPERTY(Remark)
  VEL_FLAG_PROPERTY(Default)
  VEL_FLAG_PROPERTY(Visible)
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(Dependency)
  VEL_TEXT_PROPERTY(DataName)
  VEL_TEXT_PROPERTY(ReturnFullName)

public:
  TVelKeyValues& Parameters() { return FParameters; }
  const TVelKeyValues& Parameters() const { return FParameters; }

private:
  TVelKeyValues FParameters;
};

class TVelSubFunctionInfo {
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Hint)
  VEL_FLAG_PROPERTY(Visible)
  VEL_FLAG_PROPERTY(Default)
  VEL_TEXT_PROPERTY(FunctionClassName)
};

// A trace to another function.
class TVelTraceInfo {
  VEL_TEXT_PROPERTY(ActionName)
  VEL_TEXT_PROPERTY(FunctionName)
  VEL_TEXT_PROPERTY(Caption)
  VEL_PROPERTY(TVelTraceKind, Kind, tkEntity)

public:
  TVelKeyValues& Parameters() { return FParameters; }
  const TVelKeyValues& Parameters() const { return FParameters; }

private:
  TVelKeyValues FParameters;
};

// One field of the capture (hand-over) mapping.
class TVelMappingInfo {
  VEL_FLAG_PROPERTY(Reverse)  // the source value is taken with the opposite sign
  VEL_TEXT_PROPERTY(FieldName)
  VEL_TEXT_PROPERTY(Source)   // source field name or constant text
  VEL_PROPERTY(TVelMappingSourceKind, SourceKind, mskField)
  VEL_PROPERTY(TVelMappingType, MappingType, mtAssign)
};

class TVelMappingInfos {
public:
  // "$field" copies a field, "-$field" copies it with the opposite sign,
  // anything without "$" is a constant; the type "交互" is interactive.
  TVelMappingInfo* AddMapping(const QString& FieldName, const QString& Source, const QString& MappingType);
  int Count() const { return FList.Count(); }
  TVelMappingInfo* GetItem(int Index) const { return FList.GetItem(Index); }

private:
  TVelOwnedList<TVelMappingInfo> FList;
};

class TVelCaptureInfo {
  VEL_TEXT_PROPERTY(TargetFunction)
  VEL_TEXT_PROPERTY(TargetAction)
  VEL_TEXT_PROPERTY(SrcFunction)

public:
  TVelMappingInfos& Mappings() { return FMappings; }
  const TVelMappingInfos& Mappings() const { return FMappings; }

private:
  TVelMappingInfos FMappings;
};

// ---- containers ----------------------------------------------------------

template <typename T>
class TVelPositionInfos {
public:
  T* Add(std::unique_ptr<T> Info) { return FList.Add(std::move(Info)); }
  void Delete(int Index) { FList.Delete(Index); }
  int Count() const { return FList.Count(); }
  T* GetItem(int Index) const { return FList.GetItem(Index); }

private:
  TVelOwnedList<T> FList;
};

using TVelButtonInfos = TVelPositionInfos<TVelButtonInfo>;
using TVelNodeInfos = TVelPositionInfos<TVelNodeInfo>;
using TVelFilterInfos = TVelPositionInfos<TVelFilterInfo>;
using TVelFunctionLinkInfos = TVelPositionInfos<TVelFunctionLinkInfo>;
using TVelRelFunctionInfos = TVelPositionInfos<TVelRelFunctionInfo>;

class TVelDataInfos : public TVelPositionInfos<TVelDataInfo> {
public:
  // The first data object of that name (capitals ignored), or none.
  TVelDataInfo* Find(const QString& Name) const;
  // The data object at position 0 (raises when there is none).
  TVelDataInfo* Default() const { return GetItem(0); }
};

class TVelFormInfos {
public:
  bool Exists(const QString& Name) const { return FList.ContainsKey(Name); }
  void Add(const QString& Name, std::unique_ptr<TVelFormInfo> Info) { FList.Add(Name, std::move(Info)); }
  TVelFormInfo* Find(const QString& Name) const { return FList.Find(Name); }
  TVelFormInfo* GAF() const { return Find(QStringLiteral("GAF")); }
  TVelFormInfo* GBF() const { return Find(QStringLiteral("GBF")); }
  int Count() const { return FList.Count(); }
  TVelFormInfo* GetItem(int Index) const { return FList.GetItem(Index); }

private:
  TVelObjectList<TVelFormInfo> FList;
};

class TVelGridInfos {
public:
  void Add(std::unique_ptr<TVelGridInfo> Info);
  bool Exists(const QString& Name) const { return FList.ContainsKey(Name); }
  // Raises "未找到当前功能的GRID定义信息。" without any grid and
  // "未找到名称为“X”的Grid定义" without a grid of that name.
  TVelGridInfo* Find(const QString& Name) const;
  TVelGridInfo* Default() const { return Find(QStringLiteral("Default")); }
  TVelGridInfo* VoucherHeader() const;
  int Count() const { return FList.Count(); }
  TVelGridInfo* GetItem(int Index) const { return FList.GetItem(Index); }

private:
  TVelObjectList<TVelGridInfo> FList;
};

class TVelParameterInfos {
public:
  TVelParameterInfo* Find(const QString& Name) const { return FList.Find(Name); }
  // Keyed by the parameter's name; a name present already raises.
  void Add(std::unique_ptr<TVelParameterInfo> Info);
  void Delete(int Index) { FList.Delete(Index); }
  int Count() const { return FList.Count(); }
  TVelParameterInfo* GetItem(int Index) const { return FList.GetItem(Index); }

private:
  TVelObjectList<TVelParameterInfo> FList;
};

// ---- the schema ----------------------------------------------------------

class TVelFunctionSchema {
public:
  TVelFunctionSchema();
  virtual ~TVelFunctionSchema();
  TVelFunctionSchema(const TVelFunctionSchema&) = delete;
  TVelFunctionSchema& operator=(const TVelFunctionSchema&) = delete;

  // Downloads the script of the function named by "功能信息.功能名称" of
  // the global parameters and builds the schema from it.
  void Initialize();
  // Builds the schema from a script text: an empty (or blank) text builds
  // nothing; the root must be "Function"; "Version" chooses the builder.
  // After the build the schema publishes its facts as parameters and loads
  // the account suite's system parameters into its global set.
  void Initialize(const QString& Xml);

  // The data object at position 0, added empty first when there is none.
  TVelDataInfo* DefaultDataObject();
  QString GetDataDicNameByFullName(const QString& FullName);
  QString GetDataDicNameByFieldName(const QString& FieldName);

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& v) { FGlobalParam.SetStr(v); }
  TVelParameters& GlobalParam() { return FGlobalParam; }
  const TVelParameters& GlobalParam() const { return FGlobalParam; }

  TVelButtonInfos& Buttons() { return FButtons; }
  const TVelButtonInfos& Buttons() const { return FButtons; }
  TVelCaptureInfo& CaptureInfo() { return FCaptureInfo; }
  const TVelCaptureInfo& CaptureInfo() const { return FCaptureInfo; }
  TVelDataInfos& Datas() { return FDatas; }
  const TVelDataInfos& Datas() const { return FDatas; }
  TVelOwnedList<TVelDataMiningInfo>& DataMinings() { return FDataMinings; }
  const TVelOwnedList<TVelDataMiningInfo>& DataMinings() const { return FDataMinings; }
  const QString& DefaultAction() const { return FDefaultAction; }
  TVelFilterInfos& Filters() { return FFilters; }
  const TVelFilterInfos& Filters() const { return FFilters; }
  TVelFormInfos& Forms() { return FForms; }
  const TVelFormInfos& Forms() const { return FForms; }
  TVelFunctionInfo& FunctionInfo() { return FFunctionInfo; }
  const TVelFunctionInfo& FunctionInfo() const { return FFunctionInfo; }
  bool HasOptionItems() const { return FHasOptionItems; }
  bool HasVoucherStatus() const { return FHasVoucherStatus; }
  TVelNodeInfos& Nodes() { return FNodes; }
  const TVelNodeInfos& Nodes() const { return FNodes; }
  TVelGridInfos& Grids() { return FGrids; }
  const TVelGridInfos& Grids() const { return FGrids; }
  TVelParameterInfos& Parameters() { return FParameters; }
  const TVelParameterInfos& Parameters() const { return FParameters; }
  TVelOwnedList<TVelReportInfo>& Reports() { return FReports; }
  const TVelOwnedList<TVelReportInfo>& Reports() const { return FReports; }
  TVelOwnedList<TVelSheetInfo>& Sheets() { return FSheets; }
  const TVelOwnedList<TVelSheetInfo>& Sheets() const { return FSheets; }
  TVelOwnedList<TVelTraceInfo>& Traces() { return FTraces; }
  const TVelOwnedList<TVelTraceInfo>& Traces() const { return FTraces; }
  TVelRelFunctionInfos& RelFunctions() { return FRelFunctions; }
  const TVelRelFunctionInfos& RelFunctions() const { return FRelFunctions; }
  TVelOwnedList<TVelSubFunctionInfo>& SubFunctions() { return FSubFunctions; }
  const TVelOwnedList<TVelSubFunctionInfo>& SubFunctions() const { return FSubFunctions; }
  TVelFunctionLinkInfos& FunctionLinks() { return FFunctionLinks; }
  const TVelFunctionLinkInfos& FunctionLinks() const { return FFunctionLinks; }
  TVelStatisticsInfo& StatisticsInfo() { return FStatisticsInfo; }
  const TVelStatisticsInfo& StatisticsInfo() const { return FStatisticsInfo; }
  bool HasBlob() const { return FHasBlob; }
  QStringList& Hints() { return FHints; }
  const QStringList& Hints() const { return FHints; }
  TVelFunctionType FunctionType() const { return FFunctionType; }
  void SetFunctionType(TVelFunctionType v) { FFunctionType = v; }
  const QString& TableName() const { return FTableName; }

private:
  void PublishSchemaParameters();
  void AddLevelFilter();
  void LoadSystemParameters();

  TVelButtonInfos FButtons;
  TVelCaptureInfo FCaptureInfo;
  TVelDataInfos FDatas;
  TVelOwnedList<TVelDataMiningInfo> FDataMinings;
  QString FDefaultAction;
  TVelFilterInfos FFilters;
  TVelFormInfos FForms;
  TVelFunctionInfo FFunctionInfo;
  TVelParameters FGlobalParam;
  bool FHasOptionItems = false;
  bool FHasVoucherStatus = false;
  TVelNodeInfos FNodes;
  TVelGridInfos FGrids;
  TVelParameterInfos FParameters;
  TVelOwnedList<TVelReportInfo> FReports;
  TVelOwnedList<TVelSheetInfo> FSheets;
  TVelOwnedList<TVelTraceInfo> FTraces;
  TVelRelFunctionInfos FRelFunctions;
  TVelOwnedList<TVelSubFunctionInfo> FSubFunctions;
  TVelFunctionLinkInfos FFunctionLinks;
  TVelStatisticsInfo FStatisticsInfo;
  bool FHasBlob = false;
  QStringList FHints;
  TVelFunctionType FFunctionType = ftEntity;
  QString FTableName;
};

// Text as an SQL literal: in single quotes, inner quotes doubled.
QString VelSqlQuoted(const QString& s);

// A condition that Reference contains Text literally, written for the
// current database dialect: LIKE with %, _ and ! escaped (ESCAPE '!'); on
// file suites, whose patterns also read "*" and "?" as wildcards, a text
// holding them is compared exactly too.
QString VelSqlLikeContains(const QString& Reference, const QString& Text);

// The hidden filter that confines records to the user's organisation level:
// no level, exactly the level, or the level followed by "\" and more, written
// for the current database dialect.
QString VelLevelFilterWhere(const QString& TableName, const QString& Level);

// "Column LIKE '%text%'" with the text's own % and _ taken literally, so what
// the user typed is searched for as written.
QString VelSqlLikeContains(const QString& Column, const QString& Text);
