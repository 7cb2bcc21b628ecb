/*
 * Carries insert, update, delete, query and bulk-load calls from the parameter sets of an action
 * to the business proxy, and packs many rows into one recordset for the bulk load. The four single
 * operations meet in Run(), which completes the session values, turns the global, record and
 * session sets into strings and calls a proxy created on first use. For a bulk load,
 * TVelLoadRowsBuilder writes just the differences between a row and the shared values, and its
 * Rows() result is the kind of argument LoadRows() passes on.
 */
#include "actions/VelDataAccessor.h"

#include "base/VelVariant.h"
#include "core/VelDataTypes.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"

#include <QSet>
#include <climits>

namespace {
// Despite the name, a text of no length is not caught here; PrepareSessionValues tests for that
// itself.
bool IsEmptyOrNull(const QVariant& v) { return !v.isValid() || v.isNull(); }
}  // namespace

TVelDataAccessor::TVelDataAccessor(const TVelFunctionSchema* Schema) : FSchema(Schema) {}

TVelDataAccessor::~TVelDataAccessor() = default;

// Stored as well as forwarded, so a proxy created later starts with the same mode.
void TVelDataAccessor::SetSilenceMode(bool Value) {
  FSilenceMode = Value;
  if (FProxy) FProxy->SetSilenceMode(Value);
}

// Fills gaps in the session values from the global bindings, then converts them to the type,
// precision and length of their element. Sections 内部 and 扩展 are left alone.
void TVelDataAccessor::PrepareSessionValues() {
  if (!FSchema || !SessionParam) return;
  const auto& datas = FSchema->Datas();
  for (int d = 0; d < datas.Count(); ++d) {
    const TVelDataInfo* data = datas.GetItem(d);
    for (int e = 0; e < data->ElementCount(); ++e) {
      const TVelElementInfo* el = data->Element(e);
      if (el->Section() == QStringLiteral("内部") || el->Section() == QStringLiteral("扩展")) continue;
      const QString field = el->FieldName();
      if (field.isEmpty()) continue;
      if (IsEmptyOrNull(SessionParam->GetValue(field)) && GlobalParam) {
        const QVariant bound = GlobalParam->GetValue(QStringLiteral("参数绑定.") + field);
        // A binding that is null, blank or "0" counts as no binding, and the session value stays
        // as it was.
        if (!IsEmptyOrNull(bound) && !bound.toString().isEmpty() && bound.toString() != QStringLiteral("0"))
          SessionParam->SetValue(field, bound);
      }
      // Reads the session again, so a binding set just above is converted too. A length of 0 or
      // less means no limit.
      const QVariant converted = ConvertTextToFieldValue(el->Caption(), field, DataTypeFromName(el->DataType()),
                                                         SessionParam->GetValue(field), el->Precision(),
                                                         el->MaxLength() > 0 ? el->MaxLength() : INT_MAX);
      // A name already present is overwritten even with null; an absent one is added only with a
      // real value, so the session does not fill up with null entries.
      if (SessionParam->Exists(field) || !IsEmptyOrNull(converted)) SessionParam->SetValue(field, converted);
    }
  }
}

// The location is read once, at creation; a later change of GlobalParam does not move an existing
// proxy.
Tcio_sys_data& TVelDataAccessor::Proxy() {
  if (!FProxy) {
    const QString location = GlobalParam ? GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString() : QString();
    FProxy = std::make_unique<Tcio_sys_data>(location);
    FProxy->SetSilenceMode(FSilenceMode);
  }
  return *FProxy;
}

// Unlike Run(), neither sets the operation name nor converts session values; the caller's sets go
// out as they stand.
bool TVelDataAccessor::LoadRows(const QVariant& Rows, int& rstno, QString& rststr, QVariant& rstrs) {
  Tcio_sys_data& proxy = Proxy();
  rststr.clear();
  rstrs = QVariant();
  const QVariant g = GlobalParam ? GlobalParam->Str() : QVariant();
  const QVariant s = SessionParam ? SessionParam->Str() : QVariant();
  return proxy.LoadRows(g, Rows, s, rstno, rststr, rstrs) == 1;
}

// The session is completed before Str() takes its text; the other way round, the server would not
// get the operation name or the converted values.
bool TVelDataAccessor::Run(TOp Op, int& rstno, QString& rststr, QVariant& rstrs) {
  Proxy();
  // Indexed by the numeric value of TOp, so the words must stay in the enum's order.
  static const char* const words[] = {"增加", "修改", "删除", "查询"};
  const QString opName = QStringLiteral("会话信息.操作名称");
  if (SessionParam && IsEmptyOrNull(SessionParam->GetValue(opName)))
    SessionParam->SetValue(opName, QString::fromUtf8(words[int(Op)]));
  if (Op == TOp::Insert || Op == TOp::Update) PrepareSessionValues();
  rststr.clear();
  rstrs = QVariant();
  const QVariant g = GlobalParam ? GlobalParam->Str() : QVariant();
  const QVariant r = RecordParam ? RecordParam->Str() : QVariant();
  const QVariant s = SessionParam ? SessionParam->Str() : QVariant();
  int code = 0;
  switch (Op) {
    case TOp::Insert: code = FProxy->insert(g, r, s, rstno, rststr, rstrs); break;
    case TOp::Update: code = FProxy->update(g, r, s, rstno, rststr, rstrs); break;
    case TOp::Delete: code = FProxy->delete_(g, r, s, rstno, rststr, rstrs); break;
    case TOp::Query: code = FProxy->query(g, r, s, rstno, rststr, rstrs); break;
  }
  return code == 1;
}

// Defines two overloads per operation; the short one drops the result number and message and keeps
// success and rstrs.
#define VEL_ACCESSOR_OP(Name)                                                                        \
  bool TVelDataAccessor::Name(int& rstno, QString& rststr, QVariant& rstrs) {                       \
    return Run(TOp::Name, rstno, rststr, rstrs);                                                     \
  }                                                                                                  \
  bool TVelDataAccessor::Name(QVariant& rstrs) {                                                    \
    int no = 0;                                                                                      \
    QString str;                                                                                     \
    return Run(TOp::Name, no, str, rstrs);                                                           \
  }
VEL_ACCESSOR_OP(Insert)
VEL_ACCESSOR_OP(Update)
VEL_ACCESSOR_OP(Delete)
VEL_ACCESSOR_OP(Query)
#undef VEL_ACCESSOR_OP

QString TVelDataAccessor::DataDicString() {
  // The field list is built once, from the first call that has a schema; the values are read anew
  // on each call.
  if (!FDataDicsBuilt && FSchema) {
    FDataDicsBuilt = true;
    const auto& datas = FSchema->Datas();
    for (int d = 0; d < datas.Count(); ++d) {
      const TVelDataInfo* data = datas.GetItem(d);
      for (int e = 0; e < data->ElementCount(); ++e) {
        const TVelElementInfo* el = data->Element(e);
        if (el->DataDicName().isEmpty()) continue;
        bool known = false;
        // The first element with a given field name wins, whatever the case of its letters.
        for (const auto& p : FDataDics) known = known || p.first.compare(el->FieldName(), Qt::CaseInsensitive) == 0;
        if (!known) FDataDics.append({el->FieldName(), el->DataDicName()});
      }
    }
  }
  QStringList lines;
  for (const auto& p : FDataDics)
    lines << p.second + QLatin1Char('=') + (SessionParam ? SessionParam->GetValue(p.first).toString() : QString());
  return lines.join(QStringLiteral("\r\n"));
}

// One line per value: row number, name, and the value as text or bytes. Shared values are just
// remembered for comparison, not written; the record's values go in under row -1.
TVelLoadRowsBuilder::TVelLoadRowsBuilder(const TVelParameters& Shared, const TVelParameters* Record) : FRows(TVelRecordset::Create()) {
  FRows->AddField(QStringLiteral("iRow"), TVelFieldType::ftInteger);
  FRows->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 255);
  FRows->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideMemo);
  FRows->AddField(QStringLiteral("bValue"), TVelFieldType::ftBlob);
  for (int i = 0, n = Shared.Count(); i < n; ++i) {
    const QVariant value = Shared.GetValueAt(i);
    if (IsEmptyOrNull(value)) continue;
    FShared.insert(Shared.GetName(i).toCaseFolded(), value);
    FSharedNames << Shared.GetName(i);
  }
  if (Record)
    for (int i = 0, n = Record->Count(); i < n; ++i)
      if (const QVariant value = Record->GetValueAt(i); !IsEmptyOrNull(value)) Add(-1, Record->GetName(i), value);
}

void TVelLoadRowsBuilder::Add(int Row, const QString& Name, const QVariant& Value) {
  const bool bytes = Value.typeId() == QMetaType::QByteArray;
  // Byte arrays go to bValue, other values to sValue as text; a null leaves both null.
  FRows->AppendRecord({Row, Name, IsEmptyOrNull(Value) || bytes ? QVariant() : QVariant(Value.toString()), bytes ? Value : QVariant()});
}

// With shared a=1, b=2, a row a=1, b=3 writes just b=3, and a row a=1 writes b as null so that the
// shared 2 does not apply.
void TVelLoadRowsBuilder::AddRow(int Row, const TVelParameters& Values) {
  ++FRowCount;
  // A nameless line marks the row, so one equal to the shared values still appears.
  Add(Row, QString(), QVariant());
  QSet<QString> seen;
  for (int i = 0, n = Values.Count(); i < n; ++i) {
    const QString name = Values.GetName(i);
    const QString key = name.toCaseFolded();
    seen.insert(key);
    const QVariant value = Values.GetValueAt(i);
    const auto shared = FShared.constFind(key);
    if (IsEmptyOrNull(value)) {
      if (shared != FShared.cend()) Add(Row, name, QVariant());
    } else if (shared == FShared.cend() || shared.value() != value) {
      Add(Row, name, value);
    }
  }
  // Shared names the row never mentioned get an explicit null, in the shared spelling.
  for (const QString& name : std::as_const(FSharedNames))
    if (!seen.contains(name.toCaseFolded())) Add(Row, name, QVariant());
}

// Rewinds first, since appending has moved the recordset's position.
QVariant TVelLoadRowsBuilder::Rows() const {
  FRows->First();
  return VarFromRecordset(FRows);
}
