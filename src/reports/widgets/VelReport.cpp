/*
 * Loads a report definition from the business server, binds a recordset to its data set "Master"
 * and lets the engine lay out pages for preview or print; it also creates definitions from a
 * template and opens the designer. A run asks the prompts, attaches the data, applies the script
 * and configuration blocks, publishes the variables and then starts the engine. The engine calls
 * back into BeforePrint and LookUp, which share FReportParam: rows copied there while printing
 * feed the queries of sub-reports. The global parameters must be set before the report name, since
 * setting the name loads the definition.
 */
#include "reports/widgets/VelReport.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_function.h"
#include "core/cio_sys_query.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/VelRptEngine.h"
#include "core/widgets/VelInputDialogs.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/VelReportTemplate.h"
#include "reports/widgets/sys_report_designer_frm.h"
#include "reports/widgets/sys_report_gen_kind_frm.h"

#include <QFile>
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_lookup_frm.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace VelReportImpl {
QString RT(const char* utf8) { return QString::fromUtf8(utf8); }
const char* const PromptMarker = "[报表会话:";

// A recordset of one text field "Field1", empty or with one empty row.
TVelRecordsetPtr Placeholder(int Size, bool OneRow) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(RT("Field1"), TVelFieldType::ftString, Size);
  if (OneRow) rs->AppendRecord({QString()});
  rs->First();
  return rs;
}

// The prompt of a text: the name between "[报表会话:" and the first "]",
// when the marker comes before that "]".
QString PromptOf(const QString& Text) {
  const int marker = Text.indexOf(RT(PromptMarker));
  const int close = Text.indexOf(QLatin1Char(']'));
  if (marker < 0 || close < 0 || close < marker) return QString();
  const int start = marker + RT(PromptMarker).size();
  // In "经手人：[报表会话:姓名]" the marker is at 4 and 6 characters long, so start is 10, close is 12 and
  // the prompt is "姓名".
  return Text.mid(start, close - start);
}
}  // namespace VelReportImpl

using namespace VelReportImpl;

TVelReport::TVelReport() : FDataSet(Placeholder(200, true)) {
  // The functions keep a pointer to FScript, so filling that context before a call is what gives
  // them the current parameters.
  FUserFunctions = std::make_unique<TVelReportUserFunctions>(&FScript);
  FReport.OnGetValue = [this](const QString& Name, bool& Found) { return LookUp(Name, Found); };
  for (const TVelUserFunctionDeclaration& d : FUserFunctions->Declarations()) {
    // The last word before the bracket is the name: "function Foo(A: String)" gives "Foo".
    const QString name = d.Text.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), -1).trimmed();
    FReport.AddFunction(d.Category, d.Text, d.Description, [this, name](const QVariantList& Params) {
      // Server formulas are asked only on the last pass of a run.
      FScript.FinalPass = !FEngine || FEngine->IsFinalPass();
      // Copied again for each call because FReportParam changes from row to row during a run.
      FScript.GlobalParamstr = FGlobalParam.Str();
      FScript.SessionParamstr = FSessionParam.Str();
      FScript.ReportParamstr = FReportParam.Str();
      return FUserFunctions->CallUserFunction(name, Params);
    });
  }
}

TVelReport::~TVelReport() = default;

// For function "销售订单" and report "标准" this is "业务报表-销售订单-标准.fr3".
QString TVelReport::DefinitionName() const {
  return RT("业务报表-") + FGlobalParam.GetValue(RT("功能信息.功能名称")).toString() + QLatin1Char('-') + FReportName +
         RT(".fr3");
}

void TVelReport::SetReportName(const QString& Value) {
  // Setting the name already held does nothing; another name is loaded from the server at once.
  if (Value == FReportName) return;
  FReportName = Value;
  Tcio_sys_function proxy(VelSuiteLocation(FGlobalParam));
  TVelParameters session;
  session.SetValue(RT("ReportName"), Value);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.LoadReport(FGlobalParam.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // An answer without rows means the server has no such report. The empty content passed on sets
  // the flag that Show, Print and Design test.
  if (!rows || rows->IsEmpty()) {
    SetReportContent(QVariant());
    return;
  }
  rows->First();
  SetReportContent(rows->Value(RT("oContent")));
}

void TVelReport::SetReportContent(const QVariant& Value) {
  // Content may arrive as bytes, taken unchanged, or as text, which is turned into UTF-8; null
  // counts as empty.
  const QByteArray bytes = Value.isNull() || !Value.isValid() ? QByteArray()
                           : Value.typeId() == QMetaType::QByteArray ? Value.toByteArray()
                                                                      : Value.toString().toUtf8();
  // Empty content just marks the report as missing; the report object is not touched.
  if (bytes.isEmpty()) {
    FReportFileNotExists = true;
    return;
  }
  FReport.LoadFromBytes(bytes);
  FReportFileNotExists = false;
  // The configuration travels inside the report as the text of a memo. It is hidden so its XML is
  // not printed, and parsed here for ApplyConfig.
  if (auto* config = dynamic_cast<TVelRptMemo*>(FReport.FindObject(RT("VELMOR_CONFIG")))) {
    config->Visible = false;
    FReportConfig.SetXml(config->Text);
  }
  // Data sets other than the master start with an empty recordset, which holds their place until a
  // query of BeforePrint replaces it.
  for (TVelRptDataSet* d : FReport.DataSets())
    if (d->DataSetKind != TVelRptDataSetKind::Master && d->DisplayName().compare(RT("Master"), Qt::CaseInsensitive) != 0)
      d->Recordset = Placeholder(20, false);
}

void TVelReport::AddVariable(const QString& ACategory, const QString& AName, const QVariant& AValue) {
  FReport.AddTextVariable(ACategory, AName, AValue.isValid() && !AValue.isNull() ? AValue.toString() : QString());
}

// Collects the memos that hold a prompt, asks for them in one generated form and keeps the answers
// in FReportParam. Without prompts no window appears. Because the set is cleared first, this has
// to run before anything else writes to it, and PrepareAsked must follow it rather than precede
// it.
bool TVelReport::AskPrompts() {
  FReportParam.Clear();
  QList<QPair<QString, QString>> prompts;  // object, prompt
  for (TVelRptObject* o : FReport.AllObjects())
    if (auto* memo = dynamic_cast<TVelRptMemo*>(o)) {
      const QString prompt = PromptOf(memo->Text);
      if (!prompt.isEmpty()) prompts.append({memo->Name(), prompt});
    }
  if (prompts.isEmpty()) return true;
  TVelFormInfo form;
  form.SetName(RT("报表会话"));
  for (const auto& [object, prompt] : prompts) {
    auto edit = std::make_unique<TVelEditInfo>();
    // The memo's name, not the prompt, identifies the edit; the prompt is its caption. The answers
    // are read back under the same name below.
    edit->SetName(object);
    edit->SetFieldName(object);
    edit->SetFullName(object);
    edit->SetCaption(prompt);
    edit->SetDataType(RT("字符串"));
    edit->SetEditType(etString);
    edit->SetColSpan(2);
    edit->SetRowSpan(1);
    edit->SetVisible(true);
    edit->SetEnabled(true);
    edit->SetAllowEmpty(true);
    form.AddEdit(std::move(edit));
  }
  Tfrm_sys_session dialog;
  dialog.setWindowTitle(RT("报表会话"));
  dialog.SetGlobalParamstr(FGlobalParam.Str());
  dialog.SetFormInfo(&form);
  dialog.FormInit();
  // Cancelling stops the run: Prepare then answers null and Preview false.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  const TVelParameters answers(dialog.SessionParamstr());
  for (const auto& [object, prompt] : prompts) {
    const QVariant v = answers.GetValue(object);
    // The key must equal the name LookUp gets from the text, so the memo text "[报表会话:姓名]" finds
    // the answer under "报表会话:姓名".
    FReportParam.SetValue(RT("报表会话:") + prompt, v.isValid() && !v.isNull() ? v.toString() : QString());
  }
  return true;
}

// Makes Recordset the master data. Null or unusable data is replaced by a placeholder with one
// empty row, so FDataSet is set after this call in either case and the later steps can use it
// directly.
void TVelReport::AttachRecordset(const QVariant& Recordset) {
  TVelRecordsetPtr rs = Recordset.isValid() && !Recordset.isNull() ? VarToRecordset(Recordset) : nullptr;
  if (rs)
    for (int i = 0; i < rs->FieldCount(); ++i) rs->SetFieldRequired(i, false);
  FDataSet = rs ? rs : Placeholder(200, true);
  FReport.BindDataSet(RT("Master"), FDataSet);
}

// Reads sort and filter for the master data from the memo "Velmor_Script", whose XML has a config
// element below its root, for example <r><config><sort>dDate</sort></config></r>. No memo, an
// empty one, or text that fails the bounds check or the parser leaves the data as it is.
void TVelReport::ApplyScriptBlock() {
  auto* script = dynamic_cast<TVelRptMemo*>(FReport.FindObject(RT("Velmor_Script")));
  if (!script) return;
  script->Visible = false;
  if (script->Text.trimmed().isEmpty()) return;
  QDomDocument doc;
  // The bounds check comes first so that text it rejects never reaches the XML parser.
  if (!VelXmlBoundsError(script->Text).isNull() || !doc.setContent(script->Text)) return;
  const QDomElement config = doc.documentElement().firstChildElement(RT("config"));
  if (config.isNull()) return;
  const QDomElement sort = config.firstChildElement(RT("sort"));
  // An element that is present counts even when empty, unlike the configuration block, where an
  // empty text changes nothing.
  if (!sort.isNull()) FDataSet->SetSort(sort.text());
  const QDomElement filter = config.firstChildElement(RT("filter"));
  if (!filter.isNull()) FDataSet->SetFilter(filter.text());
}

// Applies the configuration block: an optional new query for the master data, then sort and
// filter. The query must come first because it attaches another recordset, and a sort set earlier
// would stay on the old one. False when the query failed, which ends the run without pages.
bool TVelReport::ApplyConfig() {
  if (FReportConfig.Requery) {
    TVelParameters query;
    query.AddParamstr(FSessionParam.Str());
    query.AddParamstr(FReportParam.Str());
    // The conditions and the operation name are set after the session values and the prompt
    // answers are merged, so the report's own settings are the ones sent.
    query.SetValue(RT("wherestr"), FReportConfig.WhereStr);
    query.SetValue(RT("havingstr"), FReportConfig.HavingStr);
    query.SetValue(RT("会话信息.操作名称"), FReportConfig.LogicName);
    Tcio_sys_data proxy(VelSuiteLocation(FGlobalParam));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.query(FGlobalParam.Str(), query.Str(), query.Str(), rstno, rststr, rstrs) == 0) return false;
    AttachRecordset(rstrs);
  }
  if (!FReportConfig.Sort.isEmpty()) FDataSet->SetSort(FReportConfig.Sort);
  if (!FReportConfig.Filter.isEmpty()) FDataSet->SetFilter(FReportConfig.Filter);
  return true;
}

void TVelReport::PublishVariables() {
  for (int i = 0, n = FGlobalParam.Count(); i < n; ++i)
    AddVariable(RT("系统参数"), FGlobalParam.GetName(i), FGlobalParam.GetValueAt(i));
  for (int i = 0, n = FSessionParam.Count(); i < n; ++i)
    AddVariable(RT("会话参数"), FSessionParam.GetName(i), FSessionParam.GetValueAt(i));
  // The period is also offered under readable names, taken from the session's "begdate" and
  // "enddate".
  AddVariable(RT("会话参数"), RT("会话参数.开始日期"), FSessionParam.GetValue(RT("begdate")));
  AddVariable(RT("会话参数"), RT("会话参数.结束日期"), FSessionParam.GetValue(RT("enddate")));
}

void TVelReport::CopyRow(const TVelRecordset& Rows) {
  // The row the engine stands on (after the last row: still the last).
  if (Rows.IsEmpty()) return;
  // Fields are stored under their bare names, so a field of the same name from another data set
  // replaces the earlier value.
  for (int i = 0; i < Rows.FieldCount(); ++i) FReportParam.SetValue(Rows.FieldDef(i).Name, Rows.Value(i));
}

// Keeps FReportParam in step with what is being printed and fills the data sets of a sub-report
// before it is laid out. A data band copies the row of its own data set and nothing else; other
// bands copy the master row and then the rows of the remaining data sets. Objects that are neither
// bands nor sub-reports pass through unchanged.
void TVelReport::BeforePrint(TVelRptObject& Object) {
  if (auto* band = dynamic_cast<TVelRptBand*>(&Object)) {
    const bool dataBand = band->BandType == TVelRptBandType::MasterData || band->BandType == TVelRptBandType::DetailData;
    if (dataBand) {
      if (TVelRptDataSet* d = FReport.FindDataSet(band->DataSet); d && d->Recordset) CopyRow(*d->Recordset);
      return;
    }
    if (FDataSet) CopyRow(*FDataSet);
    // The master goes first, so where names clash the value of a later data set stands.
    for (TVelRptDataSet* d : FReport.DataSets())
      if (d->DataSetKind != TVelRptDataSetKind::Master && d->Recordset) CopyRow(*d->Recordset);
    return;
  }
  auto* sub = dynamic_cast<TVelRptSubReport*>(&Object);
  if (!sub) return;
  // The bands of the page the sub-report points to name the data sets to fetch. Their queries read
  // FReportParam, so the row of the surrounding band must have been copied by then.
  for (TVelRptPage* page : FReport.Pages()) {
    if (page->Name().compare(sub->Page, Qt::CaseInsensitive) != 0) continue;
    for (TVelRptBand* band : page->Bands()) {
      TVelRptDataSet* d = FReport.FindDataSet(band->DataSet);
      // RunLogicQuery runs once per function and operation within a run; RunSqlQuery runs again
      // each time the sub-report comes up, with the values of the row then current.
      if (d && d->DataSetKind == TVelRptDataSetKind::Logic) RunLogicQuery(*d);
      if (d && d->DataSetKind == TVelRptDataSetKind::Sql) RunSqlQuery(*d);
    }
  }
}

void TVelReport::RunSqlQuery(TVelRptDataSet& DataSet) {
  // Every "[name]" of the text (a field of the row printed, else a global
  // value) is sent apart from the text and bound by the server.
  static const QRegularExpression field(RT("\\[([^\\[\\]]+)\\]"));
  TVelParameters values;
  QString sql;
  int last = 0, n = 0;
  auto it = field.globalMatch(DataSet.Sql);
  // "id = [rid] and k = [kind]" becomes "id = $sqlvalue1 and k = $sqlvalue2" with n = 2. A name
  // used twice gets two marks, each with its own value.
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(1).trimmed();
    // The row's value wins over a global one of the same name; a name known to neither is sent as
    // an empty text.
    QVariant v = FReportParam.Exists(name) ? FReportParam.GetValue(name) : FGlobalParam.GetValue(name);
    const QString mark = RT("sqlvalue%1").arg(++n);
    values.SetValue(mark, v.isValid() && !v.isNull() ? v.toString() : QString());
    sql += DataSet.Sql.mid(last, m.capturedStart() - last) + QLatin1Char('$') + mark;
    last = m.capturedEnd();
  }
  sql += DataSet.Sql.mid(last);
  if (sql.trimmed().isEmpty()) return;
  TVelParameters session;
  session.AddParamstr(FSessionParam.Str());
  session.SetValue(RT("sqlstr"), sql);
  // Merged after the session parameters, so a session entry that happens to be called "sqlvalue1"
  // cannot replace a bound value.
  session.AddParamstr(values.Str());
  session.SetValue(RT("sqlvalues"), n);
  Tcio_sys_query proxy(VelSuiteLocation(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.QueryBySQL(FGlobalParam.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 0) return;
  // A failed call or an answer that is no recordset leaves the data set with the rows it had.
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) DataSet.Recordset = rs;
}

void TVelReport::RunLogicQuery(TVelRptDataSet& DataSet) {
  // The conditions are not part of the key. It is noted before the call, so a query that fails is
  // not sent again in the same run; PrepareAsked empties the set for the next one.
  const QString key = (DataSet.FunctionName + QLatin1Char('-') + DataSet.LogicName).toLower();
  if (FHandledQuery.contains(key)) return;
  FHandledQuery.insert(key);
  TVelParameters query;
  query.AddParamstr(FReportParam.Str());
  query.SetValue(RT("功能信息.功能名称"), DataSet.FunctionName);
  query.SetValue(RT("会话信息.操作名称"), DataSet.LogicName);
  query.SetValue(RT("wherestr"), DataSet.WhereStr);
  query.SetValue(RT("havingstr"), DataSet.HavingStr);
  query.SetValue(RT("QueryName"), DataSet.DisplayName());
  QVariant rows;
  // FDataQuery, when set, answers in place of the server.
  if (FDataQuery) {
    if (!FDataQuery->QueryData(query.Str(), rows)) return;
  } else {
    TVelParameters global;
    global.AddParamstr(FGlobalParam.Str());
    // Changed in a copy: the query runs under the data set's function while the report keeps its
    // own.
    global.SetValue(RT("功能信息.功能名称"), DataSet.FunctionName);
    Tcio_sys_data proxy(VelSuiteLocation(FGlobalParam));
    int rstno = 0;
    QString rststr;
    if (proxy.query(global.Str(), TVelParameters().Str(), query.Str(), rstno, rststr, rows) == 0) return;
  }
  if (TVelRecordsetPtr rs = VarToRecordset(rows)) DataSet.Recordset = rs;
  // Lets the report print the number of rows: a data set shown as "明细" gets the variable "明细.笔数".
  AddVariable(QString(), DataSet.DisplayName() + RT(".笔数"), DataSet.Recordset ? DataSet.Recordset->RecordCount() : 0);
}

// Answers the engine for names of the form "prefix:rest". A value already in FReportParam comes
// first, then prompts, then texts chosen from a list. For other names Found is not touched and an
// empty value goes back.
QVariant TVelReport::LookUp(const QString& Name, bool& Found) {
  const int colon = Name.indexOf(QLatin1Char(':'));
  if (colon < 0) return QVariant();
  const QString prefix = Name.left(colon);
  const QString known = FReportParam.GetValue(Name).toString();
  if (!known.isEmpty() || prefix == RT("报表会话")) {
    // A prompt not asked (the second of a text) prints empty.
    Found = true;
    return known;
  }
  // Text blocks of a group ("业务标签") or clause rows of a kind ("业务条款"):
  // one is taken without asking, several are offered once per run.
  static const struct {
    const char *Prefix, *Function, *Data, *Condition, *Caption;
  } choices[] = {{"业务标签", "系统管理-业务标签", "sys_label", "sys_label.sGroup = '%1'", "业务标签选择"},
                 {"业务条款", "系统管理-业务条款", "sys_article", "sys_article.sArticleName = '%1'", "业务条款选择"}};
  for (const auto& c : choices) {
    if (prefix != RT(c.Prefix)) continue;
    // For "业务标签:付款" the group is "付款" and the condition sGroup = '付款'. Quotes in the group are
    // doubled so it stays inside the literal.
    const QString group = Name.mid(colon + 1);
    const QString chosen = ChooseText(RT(c.Function), RT(c.Data),
                                      RT(c.Condition).arg(QString(group).replace(QLatin1Char('\''), RT("''"))), RT(c.Caption));
    // Stored under the full name, so a text once chosen is found at the top of this method when
    // the name comes up again.
    FReportParam.SetValue(Name, chosen);
    Found = true;
    return chosen;
  }
  return QVariant();
}

QString TVelReport::ChooseText(const QString& Function, const QString& Data, const QString& Where, const QString& Caption) {
  TVelParameters global;
  global.AddParamstr(FGlobalParam.Str());
  global.SetValue(RT("功能信息.功能名称"), Function);
  global.SetValue(RT("功能信息.数据名称"), Data);
  QVariant chosen;
  // Cancelling the choice gives an empty text, which then prints as nothing.
  if (!SelectData(global.Str(), Caption, Where, true, chosen)) return QString();
  return TVelParameters(chosen).GetValue(RT("sContent")).toString();
}

// Runs the engine over data and variables that are already in place. FEngine points to the local
// engine just for this call, so the report functions can ask whether the final pass is running.
std::shared_ptr<TVelRptPreparedPages> TVelReport::PrepareReady() {
  TVelRptEngine engine(FReport);
  FEngine = &engine;
  engine.OnBeforePrint = [this](TVelRptObject& o) { BeforePrint(o); };
  // Resets FEngine even when Prepare throws. Being declared after the engine it is destroyed
  // before it, so the pointer never outlives its target.
  struct TClear {
    TVelRptEngine*& E;
    ~TClear() { E = nullptr; }
  } clear{FEngine};
  return engine.Prepare();
}

// Split from PrepareAsked because Preview asks the prompts itself before it fetches its data.
std::shared_ptr<TVelRptPreparedPages> TVelReport::Prepare(const QVariant& Recordset) {
  if (!AskPrompts()) return nullptr;
  return PrepareAsked(Recordset);
}

// Does the run once the prompts are answered. The steps depend on their order: ApplyConfig may
// replace the data the script block worked on, and the variables have to be published before the
// engine reads them. A raised EVelError is shown as a warning and gives null, like a failed query.
std::shared_ptr<TVelRptPreparedPages> TVelReport::PrepareAsked(const QVariant& Recordset) {
  AttachRecordset(Recordset);
  TVelSavedDataSetState state;
  // Held apart from FDataSet, which a requery may replace. Sort and filter are set on the caller's
  // recordset itself, so its state is saved here and restored to this same object after success or
  // an EVelError.
  const TVelRecordsetPtr caller = FDataSet;
  SaveDataSetState(*caller, state);
  std::shared_ptr<TVelRptPreparedPages> pages;
  try {
    FHandledQuery.clear();
    ApplyScriptBlock();
    if (ApplyConfig()) {
      PublishVariables();
      pages = PrepareReady();
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    pages = nullptr;
  }
  RestoreDataSetState(*caller, state);
  return pages;
}

bool TVelReport::MissingSaid() const {
  if (!FReportFileNotExists) return false;
  VelDialogs::ShowInfo(RT("报表“") + DefinitionName() + RT("” 不存在，不能进行打印。"));
  return true;
}

void TVelReport::Show(const QVariant& Recordset) {
  if (MissingSaid()) return;
  const std::shared_ptr<TVelRptPreparedPages> pages = Prepare(Recordset);
  if (!pages) return;
  TVelRptPreviewDialog dialog(pages, FReportName);
  VelDialogs::ExecModal(&dialog);
}

void TVelReport::Print(const QVariant& Recordset, QPrinter* Printer) {
  if (MissingSaid()) return;
  const std::shared_ptr<TVelRptPreparedPages> pages = Prepare(Recordset);
  if (pages) VelRptPrint(*pages, Printer, FReportName);
}

bool TVelReport::Save() {
  // A handler takes the place of the server call, and its outcome is not asked: the answer is
  // true.
  if (OnSaveReport) {
    OnSaveReport(this);
    return true;
  }
  TVelParameters session;
  session.AddParamstr(FSessionParam.Str());
  session.SetValue(RT("ReportName"), FReportName);
  session.SetValue(RT("Content"), FReport.SaveToBytes());
  Tcio_sys_function proxy(VelSuiteLocation(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  return proxy.SaveReport(FGlobalParam.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 0;
}

// Builds the schema of the report's function on first use and keeps it. Null when no function name
// is set, the schema cannot be initialized or it has no data object, so callers must test the
// result. As a side effect the schema's parameters join FGlobalParam.
TVelFunctionSchema* TVelReport::FunctionSchema() {
  if (FSchemaTried) return FFunctionSchema.get();
  // Set before the attempt, so a failure is remembered and later calls answer null without asking
  // again.
  FSchemaTried = true;
  if (FGlobalParam.GetValue(RT("功能信息.功能名称")).toString().trimmed().isEmpty()) return nullptr;
  auto schema = std::make_unique<TVelFunctionSchema>();
  try {
    schema->SetGlobalParamstr(FGlobalParam.Str());
    schema->Initialize();
  } catch (const EVelError&) {
    return nullptr;
  }
  if (schema->Datas().Count() == 0) return nullptr;
  // The function's data object ("数据信息.*") for the calls made for it.
  FGlobalParam.AddParamstr(schema->GlobalParamstr());
  FFunctionSchema = std::move(schema);
  return FFunctionSchema.get();
}

// Builds a first definition from a pattern file and the fields the user ticks, then loads and
// saves it. False when a question is cancelled or the pattern cannot be read; without a schema it
// answers true with nothing created, and Design goes on with the empty report.
bool TVelReport::CreateFromTemplate() {
  Tfrm_sys_report_gen_kind kind;
  if (VelDialogs::ExecModal(&kind) != QDialog::Accepted) return false;
  QString folder = FGlobalParam.GetValue(RT("运行信息.运行目录")).toString();
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // Kind 1 takes the document pattern; any other kind takes the list pattern.
  const QString file = folder + RT("Pattern/") + (kind.Kind() == 1 ? RT("业务报表-单据.fr3") : RT("业务报表-清单.fr3"));
  QFile in(file);
  if (!in.exists() || !in.open(QIODevice::ReadOnly)) {
    VelDialogs::ShowInfo(RT("模板文件 %1 丢失，无法进行报表的创建。").arg(file));
    return false;
  }
  const QStringList lines = TVelReportTemplate::SplitLines(QString::fromUtf8(in.readAll()));
  TVelFunctionSchema* schema = FunctionSchema();
  if (!schema) return true;
  const TVelDataInfo* info = schema->DefaultDataObject();
  QStringList captions;
  // Elements of the section "内部" are not offered, and the same test is repeated when the ticked
  // ones are collected.
  for (int i = 0; i < info->ElementCount(); ++i)
    if (info->Element(i)->Section() != RT("内部")) captions.append(info->Element(i)->Caption());
  // All captions start ticked. The choice comes back as captions, so two elements with the same
  // caption are taken or left together.
  QStringList ticked = captions;
  if (!SelectMultipleItems(RT("选择"), RT("请勾选需要打印的字段"), captions, ticked)) return false;
  // The group of an element is that of its edit in the record form
  // ("基本信息", "明细信息"), where the form shows it; else its own.
  const TVelFormInfo* form = schema->Forms().GAF();
  auto groupOf = [form](const TVelElementInfo* e) {
    for (int i = 0; form && i < form->EditCount(); ++i)
      if (form->Edit(i)->FullName().compare(e->FullName(), Qt::CaseInsensitive) == 0 && !form->Edit(i)->Group().isEmpty())
        return form->Edit(i)->Group();
    return e->Group();
  };
  std::vector<TVelTemplateElement> elements;
  for (int i = 0; i < info->ElementCount(); ++i) {
    const TVelElementInfo* e = info->Element(i);
    if (e->Section() != RT("内部") && ticked.contains(e->Caption(), Qt::CaseInsensitive))
      elements.push_back({e->FullName(), e->Caption(), groupOf(e)});
  }
  // Expanded in memory, loaded and stored at once.
  SetReportContent(TVelReportTemplate::Expand(lines, elements).join(QLatin1Char('\n')).toUtf8());
  Save();
  return true;
}

// Opens the designer, offering first to create a missing report. Yes creates it, and a cancel or
// error there ends the call; No opens the designer on the report as it stands; closing the
// question any other way opens nothing.
void TVelReport::Design() {
  if (FReportFileNotExists) {
    const int answer = VelDialogs::MessageBox(RT("当前报表文件不存在，是否需要自动创建？"), RT("提示"),
                                              TVelMsgIcon::Warning, mbYes | mbNo);
    if (answer == mrYes) {
      try {
        if (!CreateFromTemplate()) return;
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
        return;
      }
    } else if (answer != mrNo) {
      return;
    }
  }
  TVelFunctionSchema* schema = FunctionSchema();
  const TVelDataInfo* info = schema ? schema->DefaultDataObject() : nullptr;
  TVelRecordsetPtr fields;
  if (info && info->ElementCount() > 0) {
    // The designer needs the field names rather than data, so the master gets a recordset with one
    // column per element and no rows. HasField skips a name that occurs twice, since it was added
    // already.
    fields = TVelRecordset::Create();
    for (int i = 0; i < info->ElementCount(); ++i)
      if (!fields->HasField(info->Element(i)->FullName()))
        fields->AddField(info->Element(i)->FullName(), TVelFieldType::ftWideString, 255);
    fields->First();
  }
  AttachRecordset(fields ? VarFromRecordset(fields) : QVariant());
  // Published before the designer opens, so the parameters are among the report's variables there.
  PublishVariables();
  Tfrm_sys_report_designer form;
  form.Report = this;
  form.DataInfo = info;
  form.FormInit();
  VelDialogs::ExecModal(&form);
}

// Lays the report out on preview data from the server and hands the pages to the widget. The
// prompts come first, so a cancel costs no server call. On any false the widget keeps the pages it
// had.
bool TVelReport::Preview(TVelRptPreviewWidget* Preview) {
  if (!AskPrompts()) return false;
  // The designer may have changed the configuration block.
  if (auto* config = dynamic_cast<TVelRptMemo*>(FReport.FindObject(RT("VELMOR_CONFIG")))) FReportConfig.SetXml(config->Text);
  // Called for its effect on FGlobalParam: the data information it merges is sent with
  // GetPreviewData. The returned schema is not needed.
  FunctionSchema();
  Tcio_sys_function proxy(VelSuiteLocation(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetPreviewData(FGlobalParam.Str(), TVelParameters().Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0)
    return false;
  // Prepare would ask the prompts a second time and clear the answers just given.
  const std::shared_ptr<TVelRptPreparedPages> pages = PrepareAsked(rstrs);
  if (!pages) return false;
  Preview->SetPages(pages);
  return true;
}
