/*
 * Spreads the head's total over rows picked from a lookup and makes the result the voucher's
 * detail rows. Apportion reads method, kind and total from the validated head, then copies the
 * picked rows into a new recordset whose columns follow the detail editor's fields. VelApportion
 * supplies a weight and an amount per row, which are filled in before the recordset goes to the
 * form. The detail rows are replaced only after a successful pick.
 */
#include "modules/trade/widgets/uam_fee_apportion_gaf_frm.h"

#include "core/VelApportion.h"
#include "core/VelParameters.h"
#include "editors/VelLookupProvider.h"
#include "definitions/VelEditUtils.h"
#include "editors/widgets/VelBaseEditor.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "platform/ado/VelRecordset.h"

#include <QAction>
#include <QToolBar>

namespace UamFeeApportionGafImpl {
QString F(const char* utf8) { return QString::fromUtf8(utf8); }

// The picked row's value of a field: under its short name, else under a
// name ending in "_" and the short name.
QVariant PickedValue(const TVelRecordset& Picked, int Row, const QString& Short) {
  int f = Picked.FieldIndex(Short);
  for (int i = 0; f < 0 && i < Picked.FieldCount(); ++i)
    if (Picked.FieldDef(i).Name.endsWith(QLatin1Char('_') + Short, Qt::CaseInsensitive)) f = i;
  return f < 0 ? QVariant() : Picked.ValueAt(Row, f);
}
}  // namespace UamFeeApportionGafImpl

using UamFeeApportionGafImpl::F;

const TVelEntryLook& Tfrm_uam_fee_apportion_gaf::Look() { return TVelEntryLook::Entry(); }

Tfrm_uam_fee_apportion_gaf::Tfrm_uam_fee_apportion_gaf(QWidget* AOwner) : Tfrm_sys_voucher_gaf(AOwner, Look()) {
  setObjectName(F("frm_uam_fee_apportion_gaf"));
  tbApportion = new QAction(F("分摊"), this);
  tbApportion->setObjectName(F("btn_apportion"));
  // Placed before the save action; Qt appends it instead when tbSave is null.
  if (ToolBar()) ToolBar()->insertAction(tbSave, tbApportion);
  connect(tbApportion, &QAction::triggered, this, [this] { Apportion(); });
  if (tbClose) tbClose->setToolTip(F("关闭本操作画面"));
}

Tfrm_uam_fee_apportion_gaf::~Tfrm_uam_fee_apportion_gaf() = default;

std::unique_ptr<IVelLookupProvider> Tfrm_uam_fee_apportion_gaf::MakeLookupProvider() const { return VelCreateLookupProvider(); }

QString Tfrm_uam_fee_apportion_gaf::PickFunction(const QString& Kind) const {
  // Function "费用分摊" with kind "采购" picks through "费用分摊-采购".
  return TVelParameters(GlobalParamstr()).GetValue(F("功能信息.功能名称")).toString() + QLatin1Char('-') + Kind.trimmed();
}

void Tfrm_uam_fee_apportion_gaf::Apportion() {
  if (!VoucherHead() || !DetailEditor() || ReadOnly()) return;
  // Validation comes before any head value is read, so a rejected head never reaches the lookup.
  if (!VoucherHead()->Validate()) return;
  const QString method = VoucherHead()->GetValue(F("sMethod")).toString().trimmed();
  const QString kind = VoucherHead()->GetValue(F("sKind")).toString();
  const TVelDecimal total = TVelDecimal::FromDouble(VoucherHead()->GetValue(F("mTotalAmt")).toDouble());

  std::unique_ptr<IVelLookupProvider> lookup = MakeLookupProvider();
  if (!lookup) return;
  lookup->SetGlobalParamstr(GlobalParamstr());
  lookup->SetSessionParamstr(VoucherHead()->SessionParamstr());
  TVelRecordsetPtr picked;
  if (!lookup->LookupRows(F("选择"), PickFunction(kind), QString(), picked) || !picked) return;

  // The new rows: the row editor's fields under the voucher table's names,
  // and the two bases.
  const QString table = TVelParameters(GlobalParamstr()).GetValue(F("数据信息.表名")).toString().trimmed();
  // With table "fee", the field mAmt becomes the column "fee_mAmt".
  const QString prefix = table + QLatin1Char('_');
  TVelRecordsetPtr rows = TVelRecordset::Create();
  QStringList shorts;
  const auto addField = [&](const QString& name) {
    const QString full = prefix + name;
    // A name already present is skipped in both places, keeping shorts in step with the columns;
    // AppendRecord below relies on that order.
    if (rows->HasField(full)) return;
    const QChar first = name.isEmpty() ? QChar() : name.at(0);
    // The first letter decides the type: nWeight and mAmt become floats, sRefno a text of up to
    // 255 characters. The test is case-sensitive.
    if (first == QLatin1Char('n') || first == QLatin1Char('m') || first == QLatin1Char('i'))
      rows->AddField(full, TVelFieldType::ftFloat);
    else
      rows->AddField(full, TVelFieldType::ftWideString, 255);
    shorts << name;
  };
  for (int i = 0; i < DetailEditor()->EditInfoCount(); ++i) {
    const TVelEditInfo* e = DetailEditor()->GetEditInfo(i);
    // Fields of other tables are left out, as they would otherwise get this table's prefix.
    if (e && !e->FieldName().isEmpty() && e->TableName().compare(table, Qt::CaseInsensitive) == 0) addField(e->FieldName());
  }
  // These columns are needed even when the detail editor has no such fields; the weight and amount
  // are looked up by name further down.
  for (const char* name : {"sRefno", "nApportionQty", "mApportionAmt", "nWeight", "mAmt"}) addField(F(name));

  QVector<TVelDecimal> quantities, amounts;
  for (int r = 0; r < picked->RecordCount(); ++r) {
    QVariantList values;
    for (const QString& name : shorts) {
      // The new row's reference is the picked row's voucher number: sVocno "V7" is stored as
      // sRefno "V7".
      QVariant v = name == F("sRefno") ? UamFeeApportionGafImpl::PickedValue(*picked, r, F("sVocno"))
                                       : UamFeeApportionGafImpl::PickedValue(*picked, r, name);
      values << v;
    }
    rows->AppendRecord(values);
    // Both bases are collected in row order, so entry r belongs to row r. A missing base counts as
    // 0.
    quantities << TVelDecimal::FromDouble(UamFeeApportionGafImpl::PickedValue(*picked, r, F("nApportionQty")).toDouble());
    amounts << TVelDecimal::FromDouble(UamFeeApportionGafImpl::PickedValue(*picked, r, F("mApportionAmt")).toDouble());
  }
  // Only "金额" spreads by amounts; any other method text, even an empty one, passes the quantities.
  const TVelApportionment spread = VelApportion(method, total, method == F("金额") ? amounts : quantities);
  const int weight = rows->FieldIndex(prefix + F("nWeight"));
  const int amount = rows->FieldIndex(prefix + F("mAmt"));
  // Weights and Amounts must each hold an entry for every row. The results overwrite any nWeight
  // or mAmt copied from the picked row.
  for (int r = 0; r < rows->RecordCount(); ++r) {
    rows->SetCellValue(r, weight, spread.Weights[r].ToDouble());
    rows->SetCellValue(r, amount, spread.Amounts[r].ToDouble());
  }
  SetRecordset(VarFromRecordset(rows));
  // The rows were computed rather than typed, so the editor is marked as changed explicitly.
  DetailEditor()->SetChanged(true);
}
