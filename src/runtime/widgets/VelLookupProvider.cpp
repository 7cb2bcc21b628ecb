/*
 * Gets records of another function for an editor, by a direct query or through a selection window.
 * The Lookup overloads all end in the one that takes both where texts and MultiSelect; it tries
 * QueryByWhere first and opens the window when that gives no single row. Query and windows both
 * read FGlobalParam and FSessionParam, so these must be set before a lookup. Chosen rows leave
 * through Returned, which decides about short field names.
 */
#include "runtime/widgets/VelLookupProvider.h"

#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "runtime/widgets/sys_voucher_sel_frm.h"

#include <QSet>

TVelLookupProvider::TVelLookupProvider()
    : FBuilder(std::make_unique<TVelFunctionBuilder>()), FSchemaCaches(std::make_unique<TVelFunctionSchemaProvider>()) {}

// Defined here because the header only declares TVelFunctionSchemaProvider, and unique_ptr needs
// the complete type to delete it.
TVelLookupProvider::~TVelLookupProvider() = default;

bool TVelLookupProvider::Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                                TVelRecordsetPtr& Rec) {
  return Lookup(Title, FunctionName, WhereStr, QString(), false, Rec);
}

bool TVelLookupProvider::Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                                const QString& AppendWhereStr, TVelRecordsetPtr& Rec) {
  return Lookup(Title, FunctionName, WhereStr, AppendWhereStr, false, Rec);
}

bool TVelLookupProvider::Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, bool MultiSelect,
                                TVelRecordsetPtr& Rec) {
  return Lookup(Title, FunctionName, WhereStr, QString(), MultiSelect, Rec);
}

bool TVelLookupProvider::Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                                const QString& AppendWhereStr, bool MultiSelect, TVelRecordsetPtr& Rec) {
  const QString where = MergeWhereClause({WhereStr, AppendWhereStr});
  // A blank where text identifies nothing, so it goes straight to the window. A failed query, no
  // row or two rows also end there; only a count of exactly 1 skips it.
  if (!where.trimmed().isEmpty() && !FAlwaysShowDialog) {
    TVelRecordsetPtr found;
    if (QueryByWhere(FunctionName, where, found) && found && found->RecordCount() == 1) {
      found->First();
      Rec = Returned(found);
      return true;
    }
  }
  FBuilder->SetGlobalParamstr(FGlobalParam.Str());
  auto* form = FBuilder->Build<Tfrm_sys_lookup>(FunctionName);
  // The builder keeps the window for the next lookup, so title, where texts, selection mode and
  // session values are all set on each call; one left out would still hold the previous call's
  // value.
  form->setWindowTitle(Title);
  form->SetWhereString(WhereStr);
  form->SetAppendWhereString(AppendWhereStr);
  form->SetMultiSelect(MultiSelect);
  form->SetSessionParamstr(FSessionParam.Str());
  if (form->ShowModal() != mrOk) return false;
  Rec = Returned(form->Recordset());
  return true;
}

bool TVelLookupProvider::VoucherSelect(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                                       TVelRecordsetPtr& Head, TVelRecordsetPtr& Detail) {
  FBuilder->SetGlobalParamstr(FGlobalParam.Str());
  auto* form = FBuilder->Build<Tfrm_sys_voucher_sel>(FunctionName);
  form->setWindowTitle(Title);
  form->SetWhereString(WhereStr);
  form->SetSessionParamstr(FSessionParam.Str());
  if (form->ShowModal() != mrOk) return false;
  // Both results are written only after OK, so a cancelled selection leaves the caller's Head and
  // Detail as they were.
  Head = Returned(form->SelectedHead());
  Detail = Returned(form->SelectedDetail());
  return true;
}

bool TVelLookupProvider::QueryByWhere(const QString& FunctionName, const QString& Where, TVelRecordsetPtr& Rs) {
  // Works on a copy, so the function name set below does not stay in the provider's own global
  // parameters.
  TVelParameters global(FGlobalParam.Str());
  global.SetValue(QStringLiteral("功能信息.功能名称"), FunctionName);
  const TVelFunctionSchemaPtr schema = FSchemaCaches->Get(global);
  // The provider's own session values stay as the caller set them: the
  // where text of this query must not filter a later window.
  TVelParameters session(FSessionParam.Str());
  session.SetValue(QStringLiteral("wherestr"), VelExactWhere(Where));
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(schema->GlobalParam()));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Any result but 1 counts as failure. The message in rststr is not passed on; Lookup answers a
  // failure by opening the window.
  if (proxy.query(schema->GlobalParamstr(), FRecordParam.Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  Rs = VarToRecordset(rstrs);
  return Rs != nullptr;
}

TVelRecordsetPtr TVelLookupProvider::ShortenFieldNames(const TVelRecordset& Rs) {
  auto shortened = TVelRecordset::Create();
  QSet<QString> taken;
  QList<int> required;
  for (int f = 0; f < Rs.FieldCount(); ++f) {
    const TVelFieldDef& def = Rs.FieldDef(f);
    QString name = VelShortFieldName(def.Name);
    // Names are compared without regard to case: once a_name has become name, a later b_Name keeps
    // its full name.
    if (taken.contains(name.toCaseFolded())) name = def.Name;
    taken.insert(name.toCaseFolded());
    // Fields are created as not required and get the flag back after the rows are in, so it plays
    // no part while rows with empty values are copied.
    shortened->AddField(name, def.DataType, def.Size, false);
    if (def.Required) required << f;
  }
  for (int r = 0; r < Rs.RecordCount(); ++r) {
    QVariantList values;
    for (int f = 0; f < Rs.FieldCount(); ++f) values << Rs.ValueAt(r, f);
    shortened->AppendRecord(values);
  }
  for (int f : required) shortened->SetFieldRequired(f, true);
  shortened->First();
  return shortened;
}

TVelRecordsetPtr TVelLookupProvider::Returned(const TVelRecordsetPtr& Rows) const {
  // With full names the caller gets the same recordset object, not a copy; otherwise a new one
  // with its own rows. A null recordset is passed through.
  if (!Rows || FReturnFullName) return Rows;
  return ShortenFieldNames(*Rows);
}

void VelInstallLookupProvider() {
  VelClassRegistry().RegisterClass<Tfrm_sys_lookup>();
  VelClassRegistry().RegisterClass<Tfrm_sys_voucher_sel>();
  // Each call of the factory makes a new provider with its own windows, schema cache and parameter
  // sets, so nothing set on one shows up in another.
  VelSetLookupProviderFactory([] { return std::make_unique<TVelLookupProvider>(); });
}
