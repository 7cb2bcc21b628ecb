/*
 * Generates the design definitions of the selected data objects: scripts, grids, sessions, logics
 * and data selections. Execute asks for confirmation and runs Work, which loads one row at a time
 * into SessionParam and calls GenDataDefinitions. The first four kinds are copied from template
 * rows by GenFromTemplates, the last is derived from the object's elements. SessionParam is both
 * the input row and the parameter set of every server call, so it is overwritten constantly and
 * values needed later are moved to members first. Refused inserts gather in FFailures, and Work
 * reports them per object.
 */
#include "devtools/widgets/ccp_data_gen.h"

#include "base/VelError.h"
#include "core/VelElementSelectSql.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelSchemaProvider.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace CcpDataGen {

QString DG(const char* utf8) { return QString::fromUtf8(utf8); }

bool SameText(const QString& A, const char* B) { return A.compare(DG(B), Qt::CaseInsensitive) == 0; }

}  // namespace CcpDataGen

using CcpDataGen::DG;

Tccp_data_gen::Tccp_data_gen() = default;
Tccp_data_gen::~Tccp_data_gen() = default;

TVelActionResult Tccp_data_gen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  if (VelDialogs::MessageBox(DG("是否确定需要生成数据设计定义？"), DG("警告"), TVelMsgIcon::Warning, mbYes | mbNo, mbNo) != mrYes)
    return result;
  // Has to be read before Work, which clears SessionParam for every row. The name gives the column
  // prefix that Work strips.
  FTableName = SessionParam.GetValue(DG("会话信息.操作表名")).toString();
  if (FTableName.isEmpty()) FTableName = DG("sys_data");
  const int rows = int(VelActionSelectedRows(*this).size());
  ExecuteWithProgressSecondary(DG("生成"), rows, true, [this](TVelProgressIndicator* Indicator, QObject*) { Work(Indicator); });
  return result;
}

void Tccp_data_gen::Work(TVelProgressIndicator* Indicator) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  proxy.SetSilenceMode(true);
  cio_sys_data = &proxy;
  FIndicator = Indicator;
  // cio_sys_data and FIndicator point to objects that live no longer than this call. The guard
  // resets both on every way out, and being declared after the proxy it runs before the proxy is
  // destroyed.
  struct TRelease {
    Tccp_data_gen* Action;
    ~TRelease() {
      Action->cio_sys_data = nullptr;
      Action->FIndicator = nullptr;
    }
  } release{this};
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const int count = int(selected.size());
  const QString prefix = FTableName + DG("_");
  for (int i = 0; i < count; ++i) {
    // A row that can no longer be reached is passed over without a step or a message.
    if (!rows->GotoBookmark(selected.at(i))) continue;
    if (grid) grid->Set_Row(rows->RecNo());
    Indicator->SetText(DG("正在生成脚本 (%1 / %2)").arg(i + 1).arg(count));
    if (Indicator->Abort()) return;
    SessionParam.Clear();
    for (int f = 0; f < rows->FieldCount(); ++f) {
      QString name = rows->FieldDef(f).Name;
      // Turns the grid's column names into plain field names: with the table sys_data the prefix
      // is "sys_data_", so sys_data_sDataName becomes sDataName. Columns of other tables keep
      // their full name.
      if (name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
      SessionParam.SetValue(name, rows->Value(f));
    }
    const QString dataName = SessionParam.GetValue(DG("sDataName")).toString();
    FFailures.clear();
    QString error;
    try {
      GenDataDefinitions();
    } catch (const EVelError& e) {
      error = e.Message();
    }
    // Rows the server refused are reported with the object, as an error is.
    if (!FFailures.isEmpty()) error = (error.isEmpty() ? QString() : error + DG("\r\n")) + FFailures.join(DG("\r\n"));
    // The text may hold a thrown message, the refused inserts or both. Answering no, the default,
    // ends the whole run; yes counts this object as done and goes on. Rows already inserted are
    // not taken back in either case.
    if (!error.isEmpty() &&
        VelDialogs::MessageBox(DG("在为数据对象“") + dataName + DG("”生成数据设计定义时发生错误：\r\n") + error + DG("\r\n是否继续？"), DG("警告"),
                               TVelMsgIcon::Warning, mbYes | mbNo, mbNo) != mrYes)
      return;
    Indicator->StepIt();
  }
}

// The object's fields are copied to members here because the first generator already clears
// SessionParam. The kind selects the template: for 单据 the template name is 数据模板-单据模板. The
// maintained table is kept for the kinds 实体 and 单据 and left empty for others, and it goes into the
// SELECT texts.
void Tccp_data_gen::GenDataDefinitions() {
  FDataKind = SessionParam.GetValue(DG("sKind")).toString();
  FDataName = SessionParam.GetValue(DG("sDataName")).toString();
  FSystemName = SessionParam.GetValue(DG("sSystem")).toString();
  FTemplateName = DG("数据模板-") + FDataKind + DG("模板");
  const bool maintained = CcpDataGen::SameText(FDataKind, "实体") || CcpDataGen::SameText(FDataKind, "单据");
  FMaintainTableName = maintained ? SessionParam.GetValue(DG("sTableName")).toString() : QString();
  LoadElements();
  GenSqlStrings();
  GenGrids();
  GenSessions();
  GenLogics();
  GenDataSelects();
}

void Tccp_data_gen::LoadElements() {
  TVelSchemaProvider provider;
  provider.SetGlobalParamstr(GlobalParamstr());
  QVariant rows;
  if (provider.GetElements(FDataName, rows)) FElements = VarToRecordset(rows);
  if (provider.GetDefaultElements(rows)) FDefElements = VarToRecordset(rows);
}

QString Tccp_data_gen::MakeSelectSql() {
  return FElements ? VelElementSelectSql(FDefElements.get(), *FElements, FMaintainTableName, FDataKind, false) : QString();
}

// Differs from MakeSelectSql in the last argument alone, which asks for the head variant. Both
// give an empty text when no elements are loaded.
QString Tccp_data_gen::MakeHeadSelectSql() {
  return FElements ? VelElementSelectSql(FDefElements.get(), *FElements, FMaintainTableName, FDataKind, true) : QString();
}

TVelFunctionSchema* Tccp_data_gen::GetTemplateSchema(const QString& FunctionName) {
  // A reference into the cache, so the assignment below stores the schema under its function name.
  // That happens after Initialize has returned; if it throws, the entry stays null and the next
  // call tries again. The cache keeps ownership of the returned pointer.
  std::shared_ptr<TVelFunctionSchema>& schema = FSchemas[FunctionName];
  if (!schema) {
    auto made = std::make_shared<TVelFunctionSchema>();
    made->SetGlobalParamstr(GlobalParamstr());
    made->GlobalParam().SetValue(DG("功能信息.功能名称"), FunctionName);
    made->Initialize();
    schema = made;
  }
  return schema.get();
}

// The parameter hides the method of the same name: callers pass the template function's
// parameters, not the action's own. A result of 0 means the server refused the row; its message is
// collected and the caller carries on with the next row.
void Tccp_data_gen::Insert(const QVariant& GlobalParamstr) {
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (cio_sys_data->insert(GlobalParamstr, RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) FFailures << rststr;
}

void Tccp_data_gen::RenameAll(TVelParameters& Session, std::initializer_list<const char*> Names) const {
  for (const char* name : Names) {
    QString value = Session.GetValue(DG(name)).toString();
    // Replaces the template name wherever it occurs in the value, matching case. For the object 订单
    // of kind 单据, "数据模板-单据模板-明细" becomes "订单-明细"; a value without the template name is written
    // back unchanged.
    Session.SetValue(DG(name), value.replace(FTemplateName, FDataName, Qt::CaseSensitive));
  }
}

// Reads the template rows of TargetTable through the matching 系统管理 function, then inserts a copy
// of each under the object's name. A failed query or a missing template throws, which skips the
// remaining generators for this object, while a refused insert does not stop the loop.
void Tccp_data_gen::GenFromTemplates(const QString& What, const QString& TargetTable, const TVelTemplateChange& Change) {
  FIndicator->SetText(DG("正在对数据“") + FDataName + DG("”进行") + What + DG("定义的生成"));
  TVelFunctionSchema* schema = GetTemplateSchema(DG("系统管理-") + What);
  SessionParam.SetValue(DG("wherestr"), DG("WHERE ") + TargetTable + DG(".sDataName = ") + VelSqlLiteral(FTemplateName));
  SessionParam.SetValue(DG("会话信息.操作名称"), DG("查询"));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (cio_sys_data->query(schema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) throw EVelError(rststr);
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->RecordCount() == 0)
    throw EVelError(DG("未定义分类为“%1”的%2模板，无法进行%3定义的生成。").arg(FDataKind, What, What));
  FIndicator->SetSecondaryPosition(0);
  FIndicator->SetSecondaryMax(rows->RecordCount());
  for (int r = 0; r < rows->RecordCount(); ++r) {
    // Drops the query's wherestr and the previous copy's values, so that they do not travel with
    // this insert.
    SessionParam.Clear();
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = GetTextAfterLastUnderscore(rows->FieldDef(f).Name);
      // The server numbers the copy itself.
      if (name.compare(DG("rid"), Qt::CaseInsensitive) == 0) continue;
      SessionParam.SetValue(name, rows->ValueAt(r, f));
    }
    SessionParam.SetValue(DG("sSystem"), FSystemName);
    SessionParam.SetValue(DG("sDataName"), FDataName);
    // Runs after the template's values are loaded, so it can read and alter them, and before the
    // insert, so its changes are saved. The table and operation are set afterwards and cannot be
    // changed by it.
    Change(SessionParam);
    SessionParam.SetValue(DG("会话信息.操作表名"), TargetTable);
    SessionParam.SetValue(DG("会话信息.操作名称"), DG("增加"));
    Insert(schema->GlobalParamstr());
    FIndicator->SetSecondaryPosition(r + 1);
  }
}

void Tccp_data_gen::GenSqlStrings() {
  GenFromTemplates(DG("查询脚本"), DG("sys_sql"), [this](TVelParameters& Session) {
    // The script's name decides which SELECT is built. The template's own sSqlString is always
    // replaced; the row supplies the other fields.
    const bool head = Session.GetValue(DG("sSqlName")).toString() == DG("单头查询");
    Session.SetValue(DG("sSqlString"), head ? MakeHeadSelectSql() : MakeSelectSql());
  });
}

void Tccp_data_gen::GenGrids() {
  GenFromTemplates(DG("数据显示"), DG("sys_grid"), [this](TVelParameters& Session) { RenameAll(Session, {"sGridName", "sSourceName"}); });
}

void Tccp_data_gen::GenSessions() {
  GenFromTemplates(DG("数据会话"), DG("sys_session"), [this](TVelParameters& Session) { RenameAll(Session, {"sSessionName", "sSourceName"}); });
}

void Tccp_data_gen::GenLogics() {
  GenFromTemplates(DG("数据逻辑"), DG("sys_logic"), [this](TVelParameters& Session) { RenameAll(Session, {"sLogicName"}); });
}

// Inserts one data selection for each distinct object that the elements refer to. Having no
// elements is no error here, unlike a missing template in GenFromTemplates.
void Tccp_data_gen::GenDataSelects() {
  if (!FElements || FElements->RecordCount() == 0) return;
  FIndicator->SetText(DG("正在对数据“") + FDataName + DG("”进行") + DG("数据选择") + DG("定义的生成"));
  FIndicator->SetSecondaryPosition(0);
  FIndicator->SetSecondaryMax(FElements->RecordCount());
  TVelFunctionSchema* schema = GetTemplateSchema(DG("系统管理-数据干涉"));
  QStringList made;
  const int reference = FElements->FieldIndex(DG("sReference"));
  for (int r = 0; r < FElements->RecordCount(); ++r) {
    const QString text = reference < 0 ? QString() : FElements->TextAt(r, reference);
    // The part before the first dot names the referenced object: "客户.名称" gives 客户. A later "客户.编号"
    // then adds nothing, so caption and full name come from the first element that refers to it.
    // Elements without a dot just move the bar.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
      const QString referenced = text.left(dot);
      if (!made.contains(referenced)) {
        const auto value = [&](const char* Column) { return FElements->TextAt(r, FElements->FieldIndex(DG(Column))); };
        const std::initializer_list<std::pair<const char*, QString>> values{
            {"sSystem", FSystemName},
            {"sDataName", FDataName},
            {"sKind", DG("数据选择")},
            {"sCaption", value("sCaption") + DG("选择")},
            {"sFullName", value("sFullName")},
            {"sClassName", DG("TVelDataSelect")},
            {"sHint", QString()},
            {"sSession", DG("这里填写数据选择对应的功能名称")},
            {"sParameter", QString()},
            {"sEnabled", DG("是")},
            {"会话信息.操作表名", DG("sys_data_interfere")},
            {"会话信息.操作名称", DG("增加")}};
        for (const auto& [name, v] : values) SessionParam.SetValue(DG(name), v);
        Insert(schema->GlobalParamstr());
        // Noted even when the server refused the row, so one referenced object causes at most one
        // failure message.
        made << referenced;
      }
    }
    FIndicator->SetSecondaryPosition(r + 1);
  }
}
