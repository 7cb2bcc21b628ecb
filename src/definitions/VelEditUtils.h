#pragma once
// Edit descriptions: one TVelEditInfo per input control that a record
// editor, query editor or parameter dialog lays out, with its action buttons,
// and the vocabularies of edit kinds, query operators and value sources.
#include "core/VelCollections.h"
#include "core/VelDataTypes.h"
#include "core/VelProperty.h"

#include <QString>
#include <memory>

enum TVelEditType {
  etString, etDropDown, etMultiChoice, etUrl, etTelephone, etMobile, etFax, etEmail,
  etDate, etTime, etDateTime, etFloat, etCurrency, etInteger, etMemo, etSpecial
};

enum TVelMatchType {
  mtNone, mtContains, mtStartsWith, mtEndsWith, mtGreatThen, mtGreatThenOrEqual,
  mtLessThen, mtLessThenOrEqual, mtRange, mtEqual, mtUnequal
};

enum TVelDataProviderType { dptNone, dptQuery, dptDataDic, dptLookup, dptSequenceNo, dptCustomize };

// The aggregate shown under a grid column (none, sum, average, count, the
// field's value, a fixed text).
enum TVelFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };

// Query-operator captions, compared exactly; "模糊" and "精确" are the
// short forms of "包含" and "等于". Anything else gives mtNone.
TVelMatchType StrToMatchType(const QString& text);

class TVelEditInfo;

// One action button of an edit.
class TVelEditButtonInfo {
  VEL_TEXT_PROPERTY(ButtonClassName)  // the edit action run by the button
  VEL_TEXT_PROPERTY(Logic)
  VEL_TEXT_PROPERTY(Caption)  // also its key among the edit's buttons
  VEL_TEXT_PROPERTY(Hint)
  VEL_TEXT_PROPERTY(Session)

public:
  explicit TVelEditButtonInfo(TVelEditInfo* AEditInfo) : FEditInfo(AEditInfo) {}
  TVelEditButtonInfo(const TVelEditButtonInfo&) = delete;
  TVelEditButtonInfo& operator=(const TVelEditButtonInfo&) = delete;

  // Copies everything but the owning edit.
  void Assign(const TVelEditButtonInfo& Source);

  TVelEditInfo* EditInfo() const { return FEditInfo; }
  TVelKeyValues& Parameters() { return FParameters; }
  const TVelKeyValues& Parameters() const { return FParameters; }

private:
  TVelEditInfo* FEditInfo;
  TVelKeyValues FParameters;
};

// The buttons of one edit, keyed by caption (capitals ignored), in order.
class TVelEditButtonInfos {
public:
  bool Exists(const QString& ButtonName) const;
  TVelEditButtonInfo* Find(const QString& ButtonName) const;
  // Takes the button; a caption already present leaves the list unchanged
  // (and the button is freed).
  void Add(std::unique_ptr<TVelEditButtonInfo> Info);
  void Clear();
  int Count() const;
  TVelEditButtonInfo* GetItem(int Index) const;

private:
  TVelObjectList<TVelEditButtonInfo> FList;
};

class TVelEditInfo {
  VEL_FLAG_PROPERTY(AllowEmpty)
  VEL_TEXT_PROPERTY(Caption)  // label shown beside the control
  VEL_INT_PROPERTY(ColSpan)
  VEL_PROPERTY(TVelDataType, DataType, TVelDataType(0))
  VEL_TEXT_PROPERTY(Default)
  VEL_TEXT_PROPERTY(EditClassName)  // registered class of a special control
  VEL_PROPERTY(TVelEditType, EditType, etString)
  VEL_FLAG_PROPERTY(Enabled)
  VEL_TEXT_PROPERTY(FieldName)
  VEL_TEXT_PROPERTY(Formula)
  VEL_TEXT_PROPERTY(Group)  // caption of the edit group
  VEL_TEXT_PROPERTY(Hint)
  VEL_FLAG_PROPERTY(Lock)  // disabled while its editor is locked
  VEL_TEXT_PROPERTY(LookupWhere)
  VEL_PROPERTY(TVelMatchType, MatchType, mtNone)
  VEL_INT_PROPERTY(MaxLength)  // 0 = no limit
  VEL_TEXT_PROPERTY(Postfix)
  VEL_INT_PROPERTY(Precision)
  VEL_TEXT_PROPERTY(Provider)  // meaning depends on ProviderType
  VEL_PROPERTY(TVelDataProviderType, ProviderType, dptNone)
  VEL_INT_PROPERTY(RowSpan)
  VEL_TEXT_PROPERTY(TableName)
  VEL_FLAG_PROPERTY(Visible)
  VEL_TEXT_PROPERTY(Name)  // key within its form
  VEL_FLAG_PROPERTY(Searchable)
  VEL_FLAG_PROPERTY(ShowEditor)
  VEL_TEXT_PROPERTY(FullName)
  VEL_FLAG_PROPERTY(IsAK)
  VEL_PROPERTY(TVelFooterValueType, SumType, fvtNon)

public:
  TVelEditInfo() = default;
  TVelEditInfo(const TVelEditInfo&) = delete;
  TVelEditInfo& operator=(const TVelEditInfo&) = delete;

  // Copies every property; the buttons become new buttons of this edit.
  void Assign(const TVelEditInfo& Source);
  // Stores the data type of a Chinese type name and derives the edit kind
  // (and for some types the length, postfix or special control). An unknown
  // name raises before anything changes.
  void SetDataType(const QString& S);
  void SetDataType(TVelDataType v) { FDataType = v; }

  // Lookup mappings: field of this record = field of the chosen record.
  TVelKeyValues& Mappings() { return FMappings; }
  const TVelKeyValues& Mappings() const { return FMappings; }
  // Font colours by shown value.
  TVelKeyValues& Colors() { return FColors; }
  const TVelKeyValues& Colors() const { return FColors; }
  TVelEditButtonInfos& Buttons() { return FButtons; }
  const TVelEditButtonInfos& Buttons() const { return FButtons; }

private:
  TVelKeyValues FMappings;
  TVelKeyValues FColors;
  TVelEditButtonInfos FButtons;
};
