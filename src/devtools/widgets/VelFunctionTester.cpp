/*
 * Tests one function definition by running the chosen steps over its schema and reporting the
 * findings through a callback. Test loads the schema, stops when the function's dependencies are
 * not met, builds a hidden grid if there is a Default layout, and then calls the steps whose names
 * are in FTestItems. The steps work on the shared FSchema, global parameters and grid adapter, so
 * they may run only after Test has loaded a schema. VelTestAction stands outside the class and
 * judges a single button or node; the action tests use it too.
 */
#include "devtools/widgets/VelFunctionTester.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_query.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/widgets/sys_function_test_config_frm.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/VelRptModel.h"
#include "reports/widgets/VelReport.h"
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QWidget>
#include <array>

namespace VelFunctionTesterImpl {

// Decodes a narrow literal as UTF-8, so this source must be saved and compiled with its literals
// in UTF-8 for the Chinese names to match.
QString FT(const char* utf8) { return QString::fromUtf8(utf8); }

// A name's position is the numeric value of its TVelTestResult, since both conversion functions
// cast between the two. 通过 at index 3 stands for TVelTestResult(3), so the order here must follow
// the enum.
const std::array<const char*, 4> kResultNames{"错误", "警告", "提示", "通过"};

QString Message(const std::exception& e) {
  // An EVelError carries its text as a QString; for other exceptions what() is read as UTF-8.
  if (const auto* v = dynamic_cast<const EVelError*>(&e)) return v->Message();
  return QString::fromUtf8(e.what());
}

// Every edit of every form of the schema whose provider is of that type,
// with its form.
std::vector<std::pair<const TVelFormInfo*, const TVelEditInfo*>> EditsOf(const TVelFunctionSchema& Schema, TVelDataProviderType Type) {
  // The pairs point into Schema and own nothing, so they may be used only while the schema lives
  // and its forms stay unchanged.
  std::vector<std::pair<const TVelFormInfo*, const TVelEditInfo*>> edits;
  const TVelFormInfos& forms = Schema.Forms();
  for (int f = 0; f < forms.Count(); ++f) {
    const TVelFormInfo* form = forms.GetItem(f);
    for (int i = 0; i < form->EditCount(); ++i)
      if (form->Edit(i)->ProviderType() == Type) edits.emplace_back(form, form->Edit(i));
  }
  return edits;
}

// The class of an action when it is a registered action class; empty
// otherwise.
bool IsActionClass(const QString& ClassName) {
  const TVelClassRegistry& registry = VelClassRegistry();
  // The tests run from left to right, so the ancestry is asked only for a name that is registered.
  return !ClassName.isEmpty() && registry.IsRegistered(ClassName) && registry.InheritsFrom(ClassName, TVelBaseAction::StaticClassName());
}

// Creates the action and gives it its surroundings. The class name must already be known to be a
// registered action class, because the result of Create is used unchecked; both callers test this
// first. Grid may be null when the function has no Default layout.
std::unique_ptr<TVelBaseAction> MakeAction(const TVelActionInfo& Info, const QVariant& Global, TVelFunctionSchema* Schema,
                                           TVelGridActionAdapter* Grid) {
  std::unique_ptr<TVelBaseAction> action = VelClassRegistry().Create<TVelBaseAction>(Info.ActionClassName());
  action->SetGlobalParamstr(Global);
  action->SetFunctionSchema(Schema);
  action->SetDBGrid(Grid);
  action->ActionInfo().Assign(Info);
  // Initialize comes last, so that the action already has its parameters, schema, grid and
  // definition when it runs.
  action->Initialize();
  return action;
}

}  // namespace VelFunctionTesterImpl

using VelFunctionTesterImpl::FT;

// A name outside the four, an empty one included, gives trHint.
TVelTestResult FunctionTestResultFromName(const QString& Name) {
  for (int i = 0; i < int(VelFunctionTesterImpl::kResultNames.size()); ++i)
    if (Name == FT(VelFunctionTesterImpl::kResultNames[i])) return TVelTestResult(i);
  return trHint;
}

// at() throws std::out_of_range for a result that has no name in the table.
QString FunctionTestResultName(TVelTestResult Result) { return FT(VelFunctionTesterImpl::kResultNames.at(int(Result))); }

// Goes from the plain checks of the definition to the real run, and returns at the first finding.
// The outcome's parts are, in order, whether the entry was skipped, the result and the reason.
// Exceptions from creating or testing the action are not caught here and reach the caller.
TVelActionTestOutcome VelTestAction(const TVelActionInfo& Info, const QVariant& Global, TVelFunctionSchema* Schema,
                                    TVelGridActionAdapter* Grid) {
  const QString caption = Info.Caption(), cls = Info.ActionClassName();
  // Hidden entries are skipped, as are those without a class whose caption holds a dash between
  // backslashes. A\-\B without a class is skipped, while A\B without a class goes on to the error
  // below.
  if (!Info.Visible() || (cls.isEmpty() && caption.contains(FT("\\-\\")))) return {true, trSuccess, {}};
  if (cls.isEmpty()) return {false, trError, FT("未指定类名")};
  const TVelClassRegistry& registry = VelClassRegistry();
  // Both class checks must pass before MakeAction, which creates the object without asking again.
  if (!registry.IsRegistered(cls)) return {false, trError, FT("类 ") + cls + FT(" 不存在。")};
  if (!registry.InheritsFrom(cls, TVelBaseAction::StaticClassName()))
    return {false, trError, FT("按钮类必须派生自") + TVelBaseAction::StaticClassName()};
  TVelTestExecuteInfo info;
  std::unique_ptr<TVelBaseAction> action = VelFunctionTesterImpl::MakeAction(Info, Global, Schema, Grid);
  // Self-testing is a separate interface an action may or may not implement, so its absence gives
  // a hint and not an error.
  auto* testable = dynamic_cast<IVelTestable*>(action.get());
  if (!testable) return {false, trHint, FT("该操作不支持自动测试，需要进行手工测试")};
  QString text;
  testable->Test(info, text);
  // The text the action fills in is its only verdict here: empty means passed, anything else is
  // the reason of the error.
  return {false, text.isEmpty() ? trSuccess : trError, text};
}

TVelFunctionTester::TVelFunctionTester()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()) {
  // The order here is the order in which the steps run and are offered in the dialog. The name is
  // also the key: Test runs a step only when FTestItems contains exactly this text.
  FTestSteps = {{FT("数据字典"), &TVelFunctionTester::TestDataDic},
                {FT("流水编号"), &TVelFunctionTester::TestSequenceNo},
                {FT("窗体检查"), &TVelFunctionTester::TestForms},
                {FT("功能按钮"), &TVelFunctionTester::TestButtons},
                {FT("图标检查"), &TVelFunctionTester::TestIcons},
                {FT("数据选择"), &TVelFunctionTester::TestLookups},
                {FT("功能节点"), &TVelFunctionTester::TestNodes},
                {FT("报表检查"), &TVelFunctionTester::TestReports},
                {FT("报表内容检查"), &TVelFunctionTester::TestReportContent},
                {FT("数据交接字段映射检查"), &TVelFunctionTester::TestMapping}};
}

TVelFunctionTester::~TVelFunctionTester() { FreeFunction(); }

// The adapter goes before its grid and the grid before its host. The schema goes last because the
// grid was initialised from one of its layouts. All four are null afterwards, so the next Test
// builds them anew.
void TVelFunctionTester::FreeFunction() {
  FGridAdapter.reset();
  FGrid.reset();
  FGridHost.reset();
  FSchema.reset();
}

QVariant TVelFunctionTester::GlobalParamstr() const { return FGlobalParam->Str(); }

void TVelFunctionTester::SetGlobalParamstr(const QVariant& Value) {
  FGlobalParam->SetStr(Value);
  // The icons are looked up in the program's own folder, as the client set
  // it at start-up; a function's global values never move it.
  FIconFolder = FGlobalParam->GetValue(FT("运行信息.Icon目录")).toString();
}

QStringList TVelFunctionTester::StepNames() const {
  QStringList names;
  for (const TVelTestStepInfo& step : FTestSteps) names << step.Name;
  return names;
}

void TVelFunctionTester::DoProgress(const QString& Msg, int Position, int Max) {
  if (FOnProgress) FOnProgress(this, Msg, Position, Max);
}

void TVelFunctionTester::DoReport(const QString& TestName, const QString& TestItem, TVelTestResult Result, const QString& Reason) {
  // The callback is optional; without one the finding is dropped. The last argument is always an
  // empty text here.
  if (FOnReport) FOnReport(this, TestName, TestItem, Result, Reason, QString());
}

bool TVelFunctionTester::ShowConfigDialog() {
  // The dialog is created by class name with no parent, so the class must have been registered,
  // and the unique_ptr is its only owner.
  std::unique_ptr<Tfrm_sys_function_test_config> dialog(VelClassRegistry().CreateObject<Tfrm_sys_function_test_config>(
      FT("Tfrm_sys_function_test_config"), static_cast<QWidget*>(nullptr), false));
  dialog->SetGlobalParamstr(FGlobalParam->Str());
  for (const TVelTestStepInfo& step : FTestSteps) dialog->AddItem(step.Name);
  dialog->FormInit();
  // Cancelling leaves the steps and scope of an earlier choice as they were.
  if (VelDialogs::ExecModal(dialog.get()) != QDialog::Accepted) return false;
  FTestItems = dialog->SelectedItems();
  FTestScope = dialog->TestScope();
  return true;
}

// Releases the previous function, then works in two stages. A failure while reading the definition
// is reported and ends the test, since no step can do without a schema. Failures after that are
// caught per step, or by the outer handler for the dependency check and the grid.
void TVelFunctionTester::Test(const QString& FunctionName) {
  FreeFunction();
  try {
    DoProgress(FT("正在读取功能定义"), 0, 0);
    // The schema learns which function to read from the global parameters alone, so the name must
    // be set before they are handed over.
    FGlobalParam->SetValue(FT("功能信息.功能名称"), FunctionName);
    auto schema = std::make_unique<TVelFunctionSchema>();
    schema->SetGlobalParamstr(FGlobalParam->Str());
    schema->Initialize();
    // The values the schema holds after loading are merged back, so that the grid, the actions and
    // the queries of the steps work with them.
    FGlobalParam->AddParamstr(schema->GlobalParamstr());
    // FSchema is set only once loading has succeeded, so it never holds a half-read definition.
    FSchema = std::move(schema);
  } catch (const std::exception& e) {
    DoReport(FT("读取功能定义"), QString(), trError, VelFunctionTesterImpl::Message(e));
    return;
  }
  try {
    // An unmet dependency gives one warning, and no step is run.
    if (!CheckFunctionDependency(FGlobalParam->Str(), FSchema->FunctionInfo().Dependency())) {
      DoReport(FT("依赖检查"), QString(), trWarning, FT("当前功能无法通过依赖检查，不能对该功能进行自动测试"));
      return;
    }
    // Without a Default layout the adapter stays null, and the actions are created with no grid.
    if (!FGrid && FSchema->Grids().Exists(FT("Default"))) {
      FGridHost = std::make_unique<QWidget>();
      FGridHost->hide();
      FGrid = TVelDBGrid::CreateOnParent(FGridHost.get());
      FGrid->SetGlobalParamstr(FGlobalParam->Str());
      FGrid->Initialize(FSchema->Grids().Default());
      FGridAdapter = std::make_unique<TVelGridActionAdapter>(FGrid->DBGrid());
    }
    const int count = int(FTestSteps.size());
    for (int i = 0; i < count && !FAbort; ++i) {
      const TVelTestStepInfo& step = FTestSteps[size_t(i)];
      if (!FTestItems.contains(step.Name)) continue;
      // The position counts the steps left out as well. With ten steps and only the fourth chosen,
      // the progress shown is 3 of 10.
      DoProgress(FT("正在进行测试：") + step.Name, i, count);
      // Caught inside the loop, an exception costs only the step that raised it; it is reported
      // under the step's name and the next step follows.
      try {
        (this->*step.TestRoutine)(step.Name);
      } catch (const std::exception& e) {
        DoReport(FT("测试异常"), QString(), trError,
                 FT("在测试项目 ") + step.Name + FT(" 时发生异常：") + VelFunctionTesterImpl::Message(e));
      }
    }
  } catch (const std::exception& e) {
    DoReport(FT("测试异常"), QString(), trError, FT("在进行功能测试时发生异常：") + VelFunctionTesterImpl::Message(e));
  }
}

void TVelFunctionTester::TestDataDic(const QString& TestItem) {
  QStringList names;
  for (const auto& [form, edit] : VelFunctionTesterImpl::EditsOf(*FSchema, dptDataDic)) {
    if (FAbort) break;
    // A dictionary used by several edits is loaded and reported once.
    if (!edit->Provider().isEmpty() && !names.contains(edit->Provider())) names << edit->Provider();
  }
  TVelDataDicManager dictionaries;
  dictionaries.SetGlobalParamstr(FGlobalParam->Str());
  dictionaries.Load(names);
  bool failed = false;
  for (const QString& name : names) {
    const TVelDataDicItem& item = dictionaries.GetItem(name);
    if (item.IsAutoCreate) {
      DoReport(TestItem, name, trError, FT("未进行字典的定义"));
    } else {
      // A missing reference is only a hint and does not keep the step from reporting success.
      if (item.Reference.isEmpty()) DoReport(TestItem, name, trHint, FT("未定义字典引用"));
      // An empty dictionary is an error only if nothing can be added to it; with CanNew set and a
      // count of 0 it passes.
      if (!item.CanNew && item.Count() == 0) {
        DoReport(TestItem, name, trError, FT("当前字典没有内容，且不可以进行新增"));
        failed = true;
      }
    }
    if (FAbort) return;
  }
  if (!failed && !FAbort) DoReport(TestItem, QString(), trSuccess, QString());
}

// A numbering rule is found by its name (unique in the suite) and must
// number the edit's table and field.
void TVelFunctionTester::TestSequenceNo(const QString& TestItem) {
  Tcio_sys_query proxy(FGlobalParam->GetValue(FT("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  bool found = false, noted = false;
  for (const auto& [form, edit] : VelFunctionTesterImpl::EditsOf(*FSchema, dptSequenceNo)) {
    found = true;
    // The session parameters are a member shared with the report step, so values left from before
    // are cleared for each rule.
    FSessionParam->Clear();
    FSessionParam->SetValue(FT("sqlstr"), FT("SELECT * FROM sys_sequenceno WHERE sName = ") + VelSqlLiteral(edit->Provider()));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    QString note;
    // Only a return of 1 counts as success here, and rststr then holds the reason for any other
    // value.
    if (proxy.QueryBySQL(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 1) {
      const TVelRecordsetPtr rs = VarToRecordset(rstrs);
      if (rs && rs->RecordCount() > 0) {
        rs->First();
        // Table and field are compared without regard to capitals. Both differences go into the
        // same note, so a rule wrong in both still gives one report.
        if (rs->AsString(FT("sTableName")).compare(edit->TableName(), Qt::CaseInsensitive) != 0)
          note += FT("表名应该为：") + edit->TableName() + FT(" ");
        if (rs->AsString(FT("sFieldName")).compare(edit->FieldName(), Qt::CaseInsensitive) != 0)
          note += FT("字段名应该为：") + edit->FieldName() + FT(" ");
      } else {
        note = FT("未进行流水号定义");
      }
    } else {
      note = FT("读取流水号定义时发生错误：") + rststr;
    }
    if (!note.isEmpty()) {
      DoReport(TestItem, edit->Provider(), trError, note);
      noted = true;
    }
  }
  // Success is reported only if there was something to check; a function without numbered edits
  // leaves no line.
  if (found && !noted) DoReport(TestItem, QString(), trSuccess, QString());
}

void TVelFunctionTester::TestForms(const QString& TestItem) {
  // Only functions of the group 功能 with at least one data definition are checked; others leave no
  // line. The forms are compared with the first data definition alone.
  if (FSchema->FunctionInfo().Group() != FT("功能") || FSchema->Datas().Count() == 0) return;
  const TVelDataInfo* data = FSchema->Datas().GetItem(0);
  const TVelFormInfos& forms = FSchema->Forms();
  for (int f = 0; f < forms.Count(); ++f) {
    const TVelFormInfo* form = forms.GetItem(f);
    bool noted = false;
    for (int i = 0; i < form->EditCount(); ++i) {
      const TVelEditInfo* edit = form->Edit(i);
      // Elements are looked up by table and field joined with an underscore: table T1 and field F1
      // give T1_F1. An edit without such an element has nothing to be compared with and is passed
      // over.
      const TVelElementInfo* element = data->FindElement(edit->TableName() + FT("_") + edit->FieldName());
      if (!element) continue;
      QString note;
      if (DataTypeFromName(element->DataType()) != edit->DataType()) note += FT("数据类型应该为：") + element->DataType() + FT(" ");
      // The note names the element's value as the right one: with 50 in the element and 20 in the
      // edit it asks for 50.
      if (element->MaxLength() != edit->MaxLength()) note += FT("字段长度应该为：") + QString::number(element->MaxLength()) + FT(" ");
      if (element->Precision() != edit->Precision()) note += FT("字段精度应该为：") + QString::number(element->Precision());
      if (note.isEmpty()) continue;
      DoReport(TestItem, form->Name() + FT("中的") + edit->FieldName(), trError, note);
      noted = true;
    }
    // A form gets its success line only if none of its edits was noted, so a form without edits
    // passes too.
    if (!noted) DoReport(TestItem, form->Name(), trSuccess, QString());
  }
}

void TVelFunctionTester::TestAction(const QString& TestItem, const TVelActionInfo& Info) {
  // The action gets plain pointers to the schema and the adapter, both of which stay owned by this
  // object.
  const TVelActionTestOutcome outcome = VelTestAction(Info, FGlobalParam->Str(), FSchema.get(), FGridAdapter.get());
  if (!outcome.Skipped) DoReport(TestItem, Info.Caption(), outcome.Result, outcome.Reason);
}

void TVelFunctionTester::TestButtons(const QString& TestItem) {
  for (int i = 0; i < FSchema->Buttons().Count() && !FAbort; ++i) TestAction(TestItem, *FSchema->Buttons().GetItem(i));
}

void TVelFunctionTester::TestNodes(const QString& TestItem) {
  for (int i = 0; i < FSchema->Nodes().Count() && !FAbort; ++i) TestAction(TestItem, *FSchema->Nodes().GetItem(i));
}

// Finds the icon an entry would show. An action class is created and initialised just to be asked
// for its image name, and is destroyed at the end of that statement. If there is no such class or
// it names no image, the first part of the caption is used: A\B gives A.
QString TVelFunctionTester::ActionImageName(const TVelActionInfo& Info) {
  QString name;
  if (VelFunctionTesterImpl::IsActionClass(Info.ActionClassName()))
    name = VelFunctionTesterImpl::MakeAction(Info, FGlobalParam->Str(), FSchema.get(), FGridAdapter.get())->ImageName();
  return name.isEmpty() ? Info.Caption().split(QLatin1Char('\\')).value(0) : name;
}

void TVelFunctionTester::TestIcons(const QString& TestItem) {
  std::vector<const TVelActionInfo*> actions;
  // Hidden buttons and nodes are checked too, unlike in VelTestAction.
  for (int i = 0; i < FSchema->Buttons().Count(); ++i) actions.push_back(FSchema->Buttons().GetItem(i));
  for (int i = 0; i < FSchema->Nodes().Count(); ++i) actions.push_back(FSchema->Nodes().GetItem(i));
  TVelImageList images(FIconFolder);
  QStringList missing;
  for (const TVelActionInfo* action : actions) {
    if (FAbort) break;
    const QString name = ActionImageName(*action);
    // A negative index means the folder's list has no such image. Each missing name is kept once,
    // and all of them go into a single warning.
    if (!name.isEmpty() && images.GetImageIndex(name) < 0 && !missing.contains(name)) missing << name;
  }
  if (missing.isEmpty())
    DoReport(TestItem, QString(), trSuccess, QString());
  else
    DoReport(TestItem, TestItem, trWarning, FT("缺少图标：") + missing.join(FT(", ")));
}

void TVelFunctionTester::TestLookups(const QString& TestItem) {
  bool found = false, failed = false;
  for (const auto& [form, edit] : VelFunctionTesterImpl::EditsOf(*FSchema, dptLookup)) {
    found = true;
    // Caught per edit, so one broken lookup is reported with its form and field and the next is
    // still tried.
    try {
      // A separate parameter set takes the lookup's function name; setting it in FGlobalParam
      // would make the later steps work on the wrong function.
      TVelParameters global(FGlobalParam->Str());
      global.SetValue(FT("功能信息.功能名称"), edit->Provider());
      TVelFunctionSchema lookup;
      lookup.SetGlobalParamstr(global.Str());
      lookup.Initialize();
      QString where = edit->LookupWhere().trimmed();
      // The condition may be written with or without its keyword: a = 1 becomes WHERE a = 1, while
      // where a = 1 is left as it is.
      if (!where.startsWith(FT("where"), Qt::CaseInsensitive)) where = FT(" WHERE ") + where;
      TVelParameters session;
      session.SetValue(FT("wherestr"), where);
      session.SetValue(FT("会话信息.操作名称"), FT("查询"));
      Tcio_sys_data proxy(FGlobalParam->GetValue(FT("帐套信息.帐套位置")).toString());
      proxy.SetSilenceMode(true);
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      // A return of 0 is a failed query. Throwing sends it through the same handler as a lookup
      // whose definition cannot be read.
      if (proxy.query(lookup.GlobalParamstr(), FRecordParam->Str(), session.Str(), rstno, rststr, rstrs) == 0) throw EVelError(rststr);
    } catch (const std::exception& e) {
      DoReport(TestItem, form->Name() + FT("中的") + edit->FieldName(), trError, VelFunctionTesterImpl::Message(e));
      failed = true;
    }
  }
  if (found && !failed) DoReport(TestItem, QString(), trSuccess, QString());
}

void TVelFunctionTester::TestReports(const QString& TestItem) {
  for (int i = 0; i < FSchema->Buttons().Count(); ++i) {
    const TVelActionInfo* button = FSchema->Buttons().GetItem(i);
    // The whole caption must be 打印, so A\打印 does not count. The first such button in a function
    // without reports gives the error and ends the step; when nothing is wrong, no line is
    // written.
    if (button->Visible() && button->Caption().compare(FT("打印"), Qt::CaseInsensitive) == 0 && FSchema->Reports().Count() == 0) {
      DoReport(TestItem, QString(), trError, FT("缺少报表"));
      return;
    }
  }
}

void TVelFunctionTester::TestReportContent(const QString& TestItem) {
  if (FSchema->Reports().Count() == 0) return;
  // The condition is never true, so the query brings back no rows; only its columns are needed to
  // check the field names.
  FSessionParam->SetValue(FT("wherestr"), FT("WHERE 1 = 2"));
  FSessionParam->SetValue(FT("会话信息.操作名称"), FT("查询"));
  Tcio_sys_data proxy(FGlobalParam->GetValue(FT("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 0) {
    DoReport(TestItem, QString(), trError, FT("在进行报表内容检查前的查询时发生错误：") + rststr);
    return;
  }
  // These are the columns the reports may use. If no recordset comes back, each field name tested
  // below counts as unknown.
  const TVelRecordsetPtr fields = VarToRecordset(rstrs);
  const QString open = FT("[master.\""), close = FT("\"]");
  for (int r = 0; r < FSchema->Reports().Count(); ++r) {
    const QString name = FSchema->Reports().GetItem(r)->Name();
    TVelReport report;
    report.SetGlobalParamstr(FGlobalParam->Str());
    report.SetReportName(name);
    QStringList unknown;
    for (TVelRptObject* object : report.Report().AllObjects()) {
      const auto* memo = dynamic_cast<const TVelRptMemo*>(object);
      if (!memo) continue;
      // The marker searched for is in small letters, so the text is lowered to find it in any
      // spelling; unknown fields are therefore reported in small letters.
      const QString text = memo->Text.toLower();
      const int at = text.indexOf(open);
      if (at < 0) continue;
      // The marker is 9 characters long. In [master."sname"] it is found at 0, the name starts at
      // 9 and the closing mark is at 14, which leaves the 5 characters sname.
      const int start = at + int(open.size()), end = text.indexOf(close, start);
      const QString field = end < 0 ? QString() : text.mid(start, end - start);
      // A marker without its closing mark gives an empty name and is passed over here, as are
      // names of one or two characters.
      if (field.size() <= 2) continue;
      if ((!fields || fields->FieldIndex(field) < 0) && !unknown.contains(field)) unknown << field;
    }
    if (unknown.isEmpty())
      DoReport(TestItem, name, trSuccess, QString());
    else
      DoReport(TestItem, name, trError, FT("报表中存在非法字段：") + unknown.join(QLatin1Char(',')));
  }
}

// Field mappings of hand-overs have no rules yet: the step is listed and
// reports nothing.
void TVelFunctionTester::TestMapping(const QString&) {}
