/*
 * Checks the stored definition of one data object and passes the findings to callbacks. Check
 * fetches the definition through the design proxy, splits it into an object recordset and an
 * element recordset, then runs the routines of a step table in order. A routine returns true when
 * it found nothing, and the loop then reports the passed line on its behalf. The element rules
 * combine a comparison with the system fields and the rules shared with TVelDataDefineTest. The
 * steps read the recordsets from members, so LoadDefinition has to run before them.
 */
#include "devtools/VelDataChecker.h"

#include "base/VelError.h"
#include "core/VelDataTypes.h"
#include "core/VelParameters.h"
#include "core/VelTableSchema.h"
#include "core/cio_sys_design.h"
#include "core/utl_public.h"
#include "devtools/VelDataDefineTest.h"

#include <array>

namespace VelDataCheckerImpl {

QString DC(const char* utf8) { return QString::fromUtf8(utf8); }

// Indexed by the numeric value of TVelDataCheckResult, so both lists must keep the same order:
// dcrWarning is 1 and finds "警告" at index 1.
const std::array<const char*, 4> kResultNames{"错误", "警告", "提示", "通过"};

QString Text(const TVelRecordset& Rs, int Row, const char* Field) {
  const int f = Rs.FieldIndex(QString::fromLatin1(Field));
  // An unknown column or a row outside the recordset reads as empty text, which lets CheckData ask
  // for row 0 of an empty FDataInfo.
  return f < 0 || Row < 0 || Row >= Rs.RecordCount() ? QString() : Rs.TextAt(Row, f);
}

int Number(const TVelRecordset& Rs, int Row, const char* Field) {
  const int f = Rs.FieldIndex(QString::fromLatin1(Field));
  // A missing column counts as 0. The row is not checked here, so it must exist.
  return f < 0 ? 0 : int(Rs.IntegerAt(Row, f));
}

}  // namespace VelDataCheckerImpl

using VelDataCheckerImpl::DC;

TVelDataCheckResult DataCheckResultFromName(const QString& Name) {
  for (int i = 0; i < int(VelDataCheckerImpl::kResultNames.size()); ++i)
    if (Name == DC(VelDataCheckerImpl::kResultNames[i])) return TVelDataCheckResult(i);
  return dcrHint;
}

QString DataCheckResultName(TVelDataCheckResult Result) { return DC(VelDataCheckerImpl::kResultNames.at(int(Result))); }

TVelDataChecker::TVelDataChecker()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FDataDefineParam(std::make_unique<TVelParameters>()),
      FDataInfo(TVelRecordset::Create()),
      FElements(TVelRecordset::Create()) {
  // The table order is both the run order and the order StepNames returns. A routine added here
  // must return false once it has reported a finding, or Check puts a passed line beside it.
  FCheckSteps = {{DC("数据定义"), &TVelDataChecker::CheckData},
                 {DC("字段定义"), &TVelDataChecker::CheckElements},
                 {DC("命名规范"), &TVelDataChecker::CheckNaming}};
}

TVelDataChecker::~TVelDataChecker() = default;

QVariant TVelDataChecker::GlobalParamstr() const { return FGlobalParam->Str(); }
void TVelDataChecker::SetGlobalParamstr(const QVariant& Value) { FGlobalParam->SetStr(Value); }

QStringList TVelDataChecker::StepNames() const {
  QStringList names;
  for (const TVelCheckStepInfo& step : FCheckSteps) names << step.Name;
  return names;
}

void TVelDataChecker::DoProgress(const QString& Msg, int Position, int Max) {
  if (FOnProgress) FOnProgress(this, FDataName, Msg, Position, Max);
}

void TVelDataChecker::DoReport(const QString& CheckName, const QString& CheckItem, TVelDataCheckResult Result,
                               const QString& Reason) {
  // The event's last argument, the solution, is passed empty for each finding.
  if (FOnReport) FOnReport(this, FDataName, CheckName, CheckItem, Result, Reason, QString());
}

void TVelDataChecker::LoadDefinition() {
  // Emptied first, so that entries of the previously checked object cannot be taken for this
  // one's.
  FDataDefineParam->Clear();
  Tcio_sys_design proxy(FGlobalParam->GetValue(DC("帐套信息.帐套位置")).toString());
  FSessionParam->SetValue(DC("sDataName"), FDataName);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // On a result of 0 the parameters stay empty, and the first Entry call below raises the error.
  if (proxy.GetDataDefine(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) != 0)
    FDataDefineParam->SetStr(rstrs);
  FDataInfo = Entry(DC("Data"));
  FElements = Entry(DC("Element"));
}

// A missing entry throws, while an entry that yields no recordset is replaced by a newly created
// one, so the steps can dereference FDataInfo and FElements.
TVelRecordsetPtr TVelDataChecker::Entry(const QString& Name) const {
  if (!FDataDefineParam->Exists(Name)) throw EVelError(DC("不能读取名称为 ") + Name + DC(" 的定义信息。"));
  TVelRecordsetPtr rs = RecordsetFromStream(FDataDefineParam->GetValue(Name).toByteArray());
  return rs ? rs : TVelRecordset::Create();
}

void TVelDataChecker::Check(const QString& DataName) {
  FDataName = DataName;
  LoadDefinition();
  const int last = int(FCheckSteps.size()) - 1;
  // FAbort is tested before each step and is not reset here, so a caller that aborted one run
  // clears it before the next. Position counts from 0 to the last index: three steps report 0, 1
  // and 2 with a Max of 2.
  for (int i = 0; i <= last && !FAbort; ++i) {
    const TVelCheckStepInfo& step = FCheckSteps[size_t(i)];
    DoProgress(DC("正在检查：") + step.Name, i, last);
    if ((this->*step.CheckRoutine)(step.Name)) DoReport(step.Name, QString(), dcrPassed, QString());
  }
}

bool TVelDataChecker::CheckData(const QString& CheckName) {
  using VelDataCheckerImpl::Text;
  FDataKind = Text(*FDataInfo, 0, "sKind");
  // Reports are exempt from the table name rule and the key rule, but they still need at least one
  // element.
  const bool report = FDataKind == DC("报表");
  QStringList notes;
  if (!report && Text(*FDataInfo, 0, "sTableName").isEmpty()) notes << DC("未设置对应表名");
  const int count = FElements->RecordCount();
  if (count == 0) notes << DC("未定义数据元素");
  // Without elements the key rule is skipped, so an empty definition is not also blamed for
  // lacking a key.
  if (!report && count > 0) {
    int keys = 0;
    for (int i = 0; i < count; ++i)
      if (YesNoToBool(Text(*FElements, i, "sIsAK"))) ++keys;
    if (keys == 0) notes << DC("未进行AK字段的设置");
  }
  if (notes.isEmpty()) return true;
  // All findings of this step go into one error line, separated by semicolons.
  DoReport(CheckName, QString(), dcrError, notes.join(QLatin1Char(';')));
  return false;
}

bool TVelDataChecker::CheckElements(const QString& CheckName) {
  bool passed = true;
  for (int i = 0; i < FElements->RecordCount(); ++i) {
    const QStringList messages = ElementMessages(*FElements, i);
    if (!messages.isEmpty()) {
      DoReport(CheckName, DC("字段 ") + VelDataCheckerImpl::Text(*FElements, i, "sFullName"), dcrError,
               messages.join(QLatin1Char(';')));
      passed = false;
    }
    // Tested after the element's own report, so an abort set inside the report callback stops the
    // loop before the next element.
    if (FAbort) break;
  }
  return passed;
}

// The naming rules are not settled yet: the step is listed and finds
// nothing to pass.
bool TVelDataChecker::CheckNaming(const QString&) { return false; }

QStringList TVelDataChecker::ElementMessages(const TVelRecordset& Elements, int Row) {
  using VelDataCheckerImpl::Text;
  QStringList m;
  const QString field = Text(Elements, Row, "sFieldName");
  // These comparisons apply to fields whose name is also a system field; such a field must repeat
  // the system type and length.
  if (const TVelFieldInfo* system = SystemFields().Find(field)) {
    const QString type = DataTypeToName(system->DataType());
    if (type.compare(Text(Elements, Row, "sDataType"), Qt::CaseInsensitive) != 0) m << DC("数据类型应为：") + type;
    if (system->Size() != VelDataCheckerImpl::Number(Elements, Row, "iMaxLength"))
      m << DC("字段长度应为：") + QString::number(system->Size());
    if (field.compare(DC("bReserve"), Qt::CaseInsensitive) == 0 &&
        Text(Elements, Row, "sFullName").compare(DC("selectcol"), Qt::CaseInsensitive) != 0)
      m << DC("该字段全名需要设置成selectcol");
  }
  // The rules on types, sources, spans, match types, sums and statistics
  // are the ones the definition test applies; the sequence-number rule
  // stands between the value-source rules and the span rules.
  const QStringList shared = TVelDataDefineTest::ElementMessages(Elements, Row);
  // These texts must equal the first three messages of TVelDataDefineTest::ElementMessages
  // character for character, because the scan below finds the insertion point by comparing them.
  static const QStringList before{DC("字符串类型长度不允许超过255"),
                                  DC("对于数值、日期、时间以及BLOB类型，不能设置数据字典、流水编号、系统编码字段的取值"),
                                  DC("数据字典、流水编号、系统编码、数据选择字段不能同时取值")};
  // Counts the leading value-source messages. If shared holds the length message and then the
  // column span message, at becomes 1 and the sequence message lands between the two.
  int at = 0;
  while (at < shared.size() && before.contains(shared.at(at))) ++at;
  m << shared.mid(0, at);
  const QString sequence = Text(Elements, Row, "sSequenceNo");
  // An empty number is accepted. "A[###]" contains both "[#" and "#]" and passes; "A###" contains
  // neither and fires.
  if (!sequence.isEmpty() && (!sequence.contains(DC("[#")) || !sequence.contains(DC("#]"))))
    m << DC("流水号中必须包含类似于[###]的流水部分定义。");
  m << shared.mid(at);
  return m;
}
