#pragma once
// The lookup provider of the record editors (IVelLookupProvider): a record
// of another function found directly when a where text identifies exactly
// one, otherwise chosen in that function's "数据选择" window, or a voucher
// with its lines chosen in "单据选择". Each function's window and schema are
// built once per provider and reused, so a repeated lookup costs one query.
#include "core/VelParameters.h"
#include "editors/VelLookupProvider.h"
#include "runtime/widgets/VelFunctionBuilder.h"

#include <memory>

class TVelFunctionSchemaProvider;

class TVelLookupProvider : public IVelLookupProvider {
public:
  TVelLookupProvider();
  ~TVelLookupProvider() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  // Replaces the set (the account suite and the session come with it).
  void SetGlobalParamstr(const QVariant& Value) override { FGlobalParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  // The session values the windows get for their queries.
  void SetSessionParamstr(const QVariant& Value) override { FSessionParam.SetStr(Value); }
  // Always the window, never the direct answer.
  bool AlwaysShowDialog() const { return FAlwaysShowDialog; }
  void SetAlwaysShowDialog(bool Value) { FAlwaysShowDialog = Value; }
  // The chosen rows with their fields as the query named them, instead of
  // the short names (the part after the last "_").
  bool ReturnFullName() const { return FReturnFullName; }
  void SetReturnFullName(bool Value) { FReturnFullName = Value; }

  // A record of FunctionName: directly when WhereStr (joined with
  // AppendWhereStr) finds exactly one, else chosen in the window, whose
  // first query uses WhereStr and every query AppendWhereStr. True with the
  // chosen row (or the ticked rows) in Rec; false (Rec unchanged) when
  // cancelled.
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, TVelRecordsetPtr& Rec) override;
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, const QString& AppendWhereStr,
              TVelRecordsetPtr& Rec);
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, bool MultiSelect,
              TVelRecordsetPtr& Rec);
  // The ticked rows of the window (several allowed).
  bool LookupRows(const QString& Title, const QString& FunctionName, const QString& WhereStr, TVelRecordsetPtr& Rec) override {
    return Lookup(Title, FunctionName, WhereStr, QString(), true, Rec);
  }
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, const QString& AppendWhereStr,
              bool MultiSelect, TVelRecordsetPtr& Rec);
  // A voucher of FunctionName chosen in "单据选择": its head and its lines
  // (the head again for a function without lines).
  bool VoucherSelect(const QString& Title, const QString& FunctionName, const QString& WhereStr, TVelRecordsetPtr& Head,
                     TVelRecordsetPtr& Detail);

  // The records of FunctionName that the where text finds as an equality
  // (VelExactWhere), queried with "查询" and the provider's session values;
  // false when the query failed.
  bool QueryByWhere(const QString& FunctionName, const QString& Where, TVelRecordsetPtr& Rs);
  // A copy with every field named by the part after its last "_", the full
  // name where an earlier field took that part; types, sizes, the required
  // flag and every row kept.
  static TVelRecordsetPtr ShortenFieldNames(const TVelRecordset& Rs);

  TVelFunctionBuilder& Builder() { return *FBuilder; }
  TVelFunctionSchemaProvider& SchemaCaches() { return *FSchemaCaches; }

private:
  TVelRecordsetPtr Returned(const TVelRecordsetPtr& Rows) const;

  std::unique_ptr<TVelFunctionBuilder> FBuilder;
  std::unique_ptr<TVelFunctionSchemaProvider> FSchemaCaches;
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  bool FAlwaysShowDialog = false;
  bool FReturnFullName = false;
};

// Registers the two selection windows and makes TVelLookupProvider the
// lookup provider of every record editor made from now on.
void VelInstallLookupProvider();
