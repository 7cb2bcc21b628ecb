/*
 * Keeps a user's settings for a function as rows of a two-column recordset, fetched and stored
 * through the function proxy. Reads and writes find their row through FindRow, and the typed
 * readers and writers only convert text around ReadString and WriteString. FChanged links the two
 * halves: WriteString sets it, and a successful load or save clears it.
 */
#include "runtime/VelFunctionConfig.h"

#include "core/cio_sys_function.h"

namespace {

// Put before the name in FindRow and in rows added by WriteString. LoadConfig takes sName as it
// comes, so loaded names must already carry the prefix to be found.
const QString kPrefix = QStringLiteral("功能配置.");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

TVelRecordsetPtr CreateConfigRecordset() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("ConfigName"), TVelFieldType::ftString, 255);
  rs->AddField(QStringLiteral("ConfigValue"), TVelFieldType::ftMemo);
  return rs;
}

}  // namespace

TVelFunctionConfig::TVelFunctionConfig() : FConfigs(CreateConfigRecordset()) {}

TVelFunctionConfig::~TVelFunctionConfig() = default;

bool TVelFunctionConfig::LoadConfig() {
  Tcio_sys_function proxy(FGlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  rststr.clear();
  rstrs = QVariant();
  if (proxy.LoadConfig(GlobalParamStr(), RecordParamStr(), SessionParamStr(), rstno, rststr, rstrs) != 1) return false;
  TVelRecordsetPtr configs = CreateConfigRecordset();
  // A result without a recordset, or without an sName column, still counts as a load and leaves
  // the configuration empty.
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs)) {
    const int name = rows->FieldIndex(QStringLiteral("sName"));
    const int value = rows->FieldIndex(QStringLiteral("sValue"));
    for (int r = 0; name >= 0 && r < rows->RecordCount(); ++r)
      configs->AppendRecord({rows->TextAt(r, name), value < 0 || rows->IsNullAt(r, value) ? QString() : rows->TextAt(r, value)});
  }
  FConfigs = configs;
  FChanged = false;
  return true;
}

bool TVelFunctionConfig::SaveConfig() {
  if (!FChanged) return true;
  Tcio_sys_function proxy(FGlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  rststr.clear();
  rstrs = QVariant();
  if (proxy.SaveConfig(GlobalParamStr(), VarFromRecordset(FConfigs), SessionParamStr(), rstno, rststr, rstrs) != 1) return false;
  // Cleared only after success, so a failed save is tried again by the next SaveConfig.
  FChanged = false;
  return true;
}

// The first matching row wins; capitals are ignored, so "width" finds "功能配置.Width".
int TVelFunctionConfig::FindRow(const QString& Name) const {
  const QString key = kPrefix + Name;
  const int field = FConfigs->FieldIndex(QStringLiteral("ConfigName"));
  for (int r = 0; r < FConfigs->RecordCount(); ++r)
    if (FConfigs->TextAt(r, field).compare(key, Qt::CaseInsensitive) == 0) return r;
  return -1;
}

// Default stands in for a missing row only; a row with a null value reads as empty text.
QString TVelFunctionConfig::ReadString(const QString& Name, const QString& Default) const {
  const int row = FindRow(Name);
  if (row < 0) return Default;
  const int field = FConfigs->FieldIndex(QStringLiteral("ConfigValue"));
  return FConfigs->IsNullAt(row, field) ? QString() : FConfigs->TextAt(row, field);
}

int TVelFunctionConfig::ReadInteger(const QString& Name, int Default) const {
  bool ok = false;
  // The empty default makes a missing row fail the conversion and so end in Default. " 12 " gives
  // 12, while "12.5" gives Default.
  const int value = ReadString(Name, QString()).trimmed().toInt(&ok);
  return ok ? value : Default;
}

double TVelFunctionConfig::ReadDouble(const QString& Name, double Default) const {
  // The program's fixed format: a decimal point, no group separators.
  bool ok = false;
  const double value = ReadString(Name, QString()).trimmed().toDouble(&ok);
  return ok ? value : Default;
}

bool TVelFunctionConfig::ReadBoolean(const QString& Name, bool Default) const {
  return ReadString(Name, Default ? kYes : kNo) == kYes;
}

void TVelFunctionConfig::WriteString(const QString& Name, const QString& Value) {
  const int row = FindRow(Name);
  // A new row counts as a change even when Value is empty, because from then on ReadString returns
  // that empty text instead of its Default.
  if (row < 0) {
    FConfigs->AppendRecord({kPrefix + Name, Value});
    FChanged = true;
    return;
  }
  const int field = FConfigs->FieldIndex(QStringLiteral("ConfigValue"));
  const QString held = FConfigs->IsNullAt(row, field) ? QString() : FConfigs->TextAt(row, field);
  if (held.compare(Value, Qt::CaseInsensitive) == 0) return;
  FConfigs->SetCellValue(row, field, Value);
  FChanged = true;
}

void TVelFunctionConfig::WriteInteger(const QString& Name, int Value) { WriteString(Name, QString::number(Value)); }

// Fifteen significant digits keep short decimals short: 0.1 is stored as "0.1", where 17 digits
// would give 0.10000000000000001.
void TVelFunctionConfig::WriteFloat(const QString& Name, double Value) { WriteString(Name, QString::number(Value, 'g', 15)); }

void TVelFunctionConfig::WriteBoolean(const QString& Name, bool Value) { WriteString(Name, Value ? kYes : kNo); }
