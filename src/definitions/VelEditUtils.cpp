/*
 * Turns captions and type names into edit settings, and copies edits together with their buttons.
 * Copying an edit drops its own buttons, builds a new one for each source button and hands it to
 * the caption-keyed list, so the two edits share no button. Choosing a type by name resolves the
 * name, sets the edit kind and then adjusts a few types. Those adjustments read and overwrite
 * other properties of the same edit, so the order in which a caller fills them matters.
 */
#include "definitions/VelEditUtils.h"

#include "core/VelTextTables.h"

TVelMatchType StrToMatchType(const QString& text) {
  static const TVelTextEntry<TVelMatchType> table[] = {
      {"包含", mtContains},  {"左边为", mtStartsWith},        {"右边为", mtEndsWith},
      {"大于", mtGreatThen}, {"大于等于", mtGreatThenOrEqual}, {"小于", mtLessThen},
      {"小于等于", mtLessThenOrEqual}, {"区间", mtRange},      {"等于", mtEqual},
      {"不等于", mtUnequal}, {"模糊", mtContains},             {"精确", mtEqual},
  };
  return VelLookupText(table, text, mtNone);
}

// ---- TVelEditButtonInfo ------------------------------------------------

void TVelEditButtonInfo::Assign(const TVelEditButtonInfo& Source) {
  FButtonClassName = Source.FButtonClassName;
  FHint = Source.FHint;
  FLogic = Source.FLogic;
  FCaption = Source.FCaption;
  FSession = Source.FSession;
  // FEditInfo is left alone, so a button filled from another edit's button still points at the
  // edit it was constructed for.
  FParameters.SetText(Source.FParameters.Text());
}

// ---- TVelEditButtonInfos -----------------------------------------------

bool TVelEditButtonInfos::Exists(const QString& ButtonName) const { return FList.ContainsKey(ButtonName); }

TVelEditButtonInfo* TVelEditButtonInfos::Find(const QString& ButtonName) const { return FList.Find(ButtonName); }

void TVelEditButtonInfos::Add(std::unique_ptr<TVelEditButtonInfo> Info) {
  if (FList.ContainsKey(Info->Caption())) return;
  // Taken before the move: inside the Add call the pointer could already be emptied when the
  // caption is read.
  const QString key = Info->Caption();
  FList.Add(key, std::move(Info));
}

void TVelEditButtonInfos::Clear() { FList.Clear(); }

int TVelEditButtonInfos::Count() const { return FList.Count(); }

TVelEditButtonInfo* TVelEditButtonInfos::GetItem(int Index) const { return FList.GetItem(Index); }

// ---- TVelEditInfo ------------------------------------------------------

void TVelEditInfo::Assign(const TVelEditInfo& Source) {
  FAllowEmpty = Source.FAllowEmpty;
  FCaption = Source.FCaption;
  FColSpan = Source.FColSpan;
  FDataType = Source.FDataType;
  FDefault = Source.FDefault;
  FEditClassName = Source.FEditClassName;
  FEditType = Source.FEditType;
  FEnabled = Source.FEnabled;
  FFieldName = Source.FFieldName;
  FFormula = Source.FFormula;
  FGroup = Source.FGroup;
  FHint = Source.FHint;
  FLock = Source.FLock;
  FLookupWhere = Source.FLookupWhere;
  FMappings.SetText(Source.FMappings.Text());
  FMatchType = Source.FMatchType;
  FMaxLength = Source.FMaxLength;
  FPostfix = Source.FPostfix;
  FPrecision = Source.FPrecision;
  FProvider = Source.FProvider;
  FProviderType = Source.FProviderType;
  FRowSpan = Source.FRowSpan;
  FTableName = Source.FTableName;
  FVisible = Source.FVisible;
  FName = Source.FName;
  FSearchable = Source.FSearchable;
  FShowEditor = Source.FShowEditor;
  FColors.SetText(Source.FColors.Text());
  FFullName = Source.FFullName;
  FIsAK = Source.FIsAK;
  FSumType = Source.FSumType;
  // Without this, an old button would win over a source button of the same caption, because Add
  // keeps the one already listed.
  FButtons.Clear();
  for (int i = 0; i < Source.FButtons.Count(); ++i) {
    // Built with this edit as owner, so EditInfo() of the copy leads here and not to Source.
    auto button = std::make_unique<TVelEditButtonInfo>(this);
    button->Assign(*Source.FButtons.GetItem(i));
    FButtons.Add(std::move(button));
  }
}

void TVelEditInfo::SetDataType(const QString& S) {
  const TVelDataType type = DataTypeFromName(S);  // raises before anything changes
  FDataType = type;
  switch (type) {
    case dtString:
    case dtLongString:
    case dtDateTime:  // entered as text "YYYY-MM-DD hh:mm:ss"
      FEditType = etString;
      break;
    case dtClassify:
    case dtEnum:
    case dtProperty:
      FEditType = etDropDown;
      break;
    case dtMultiChoice: FEditType = etMultiChoice; break;
    case dtUrl: FEditType = etUrl; break;
    case dtEmail: FEditType = etEmail; break;
    case dtTelephone: FEditType = etTelephone; break;
    case dtMobile: FEditType = etMobile; break;
    case dtFax: FEditType = etFax; break;
    case dtText: FEditType = etMemo; break;
    case dtInteger: FEditType = etInteger; break;
    case dtFloat:
    case dtPercentage:
    case dtPrice:
    case dtQuantity:
      FEditType = etFloat;
      break;
    case dtCurrency: FEditType = etCurrency; break;
    case dtDate: FEditType = etDate; break;
    case dtTime: FEditType = etTime; break;
    // Sets no control class, unlike the two cases below; FEditClassName keeps what it held.
    case dtBlob: FEditType = etSpecial; break;
    case dtPicture:
      FEditType = etSpecial;
      FEditClassName = QStringLiteral("TVelImageEdit");
      break;
    case dtRichText:
      FEditType = etSpecial;
      FEditClassName = QStringLiteral("TVelRichEdit");
      break;
    case dtBoolean:  // keeps the kind it had
      break;
  }
  // Must follow the switch, since it replaces the etMemo chosen there. ShowEditor has to be set
  // before the type: set later, the edit stays a memo and keeps its length limit.
  if (type == dtText && FShowEditor) {
    FEditType = etString;
    FMaxLength = 0;
  }
  // 19 is the length of "YYYY-MM-DD hh:mm:ss": 10 for the date, 1 blank, 8 for the time.
  if (type == dtDateTime) FMaxLength = 19;
  // Other types leave the postfix as it was, so a unit set earlier survives.
  if (type == dtPercentage) FPostfix = QStringLiteral("%");
}
