/*
 * Sets unit prices on sales lines in two ways, both by querying a price and sending it back with
 * an update. The first asks for a price kind in a dialog, walks the rows shown in the grid and
 * copies the stored values back into them. The second reads the vouchers behind the selected rows
 * from the server and prices their lines without touching the grid. Both reuse the member
 * parameters and the rststr and rstrs results for one call after another, so a message or answer
 * must be used before the next call replaces it.
 */
#include "modules/trade/widgets/SalOrderPrice.h"

#include "modules/trade/widgets/VelTradeDialogs.h"

#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString SpT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

Tfrm_sal_order_price_sel::Tfrm_sal_order_price_sel(QWidget* AOwner) : TVelDialogForm(AOwner) {
  QVBoxLayout* layout = VelFixedDialogLayout(this, QStringLiteral("frm_sal_order_price_sel"), SpT("价格管理"));
  GroupBox1 = new QGroupBox(SpT("设置当前查询出的记录的价格，你可以按照下面的几种方式进行设置："), this);
  layout->addWidget(GroupBox1);
  auto* box = new QVBoxLayout(GroupBox1);
  const auto radio = [&](const char* name, const char* caption) {
    auto* r = new QRadioButton(SpT(caption), GroupBox1);
    r->setObjectName(QString::fromLatin1(name));
    box->addWidget(r);
    return r;
  };
  rdo_cost = radio("rdo_cost", "按照该商品的成本单价");
  rdo_last_price = radio("rdo_last_price", "按照该商品对于该客户的最近售价");
  rdo_min_price = radio("rdo_min_price", "按照该商品对于该客户的最低售价");
  rdo_max_price = radio("rdo_max_price", "按照该商品对于该客户的最高售价");
  VelAddOkCancelRow(this, layout, btn_ok, BitBtn2);
  btn_ok->setDefault(true);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
}

// Has to run after the constructor has made the buttons and before PriceType is asked: until then
// PriceTypes is empty and a checked button still yields an empty kind. The two lists must keep the
// same order, since the tag of a button is the index of its kind.
void Tfrm_sal_order_price_sel::FormInit() {
  PriceTypes = QStringList{SpT("商品价格"), SpT("最近售价"), SpT("最低售价"), SpT("最高售价")};
  const QList<QRadioButton*> radios{rdo_cost, rdo_last_price, rdo_min_price, rdo_max_price};
  for (int i = 0; i < radios.size(); ++i) radios[i]->setProperty("Tag", i);
}

QString Tfrm_sal_order_price_sel::PriceType() const {
  for (QRadioButton* r : {rdo_cost, rdo_last_price, rdo_min_price, rdo_max_price})
    if (r->isChecked()) return PriceTypes.value(r->property("Tag").toInt());
  return QString();
}

// The dialog stays open while no kind is checked, so mrOk always comes with a kind that is not
// empty.
void Tfrm_sal_order_price_sel::btn_okClick() {
  if (PriceType().isEmpty()) {
    VelDialogs::ShowInfo(SpT("请选择一种价格方式"));
    return;
  }
  done(mrOk);
}

// The constructor does not call FormInit, so it is called here before the dialog is shown. On any
// result but mrOk the caller's PriceType is left as it was.
int SelectPriceType(const QVariant& GlobalParamstr, QString& PriceType) {
  Tfrm_sal_order_price_sel dialog;
  dialog.FGlobalParamstr = GlobalParamstr;
  dialog.FormInit();
  const int result = VelDialogs::ExecModal(&dialog);
  if (result == mrOk) PriceType = dialog.PriceType();
  return result;
}

// ---- 价格管理 ------------------------------------------------------------------------

TVelActionResult Tsal_order_price_mgr::Execute(QVariant& rec) {
  // Each row takes two calls: a query under the chosen kind finds the price, then an update under
  // "价格设置" stores it. The kind is asked before the grid is checked, so the dialog also appears
  // over an empty grid.
  TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  QString kind;
  if (SelectPriceType(GlobalParamstr(), kind) != mrOk) return arTrue;
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows || rows->RecordCount() == 0) return arTrue;
  Tcio_sys_data proxy(GlobalParam.GetValue(SpT("帐套信息.帐套位置")).toString());
  // A refused line does not stop the run; the refusals are told once at the
  // end rather than in one box per line of a long list.
  proxy.SetSilenceMode(true);
  int refused = 0;
  QString firstRefusal;
  // Must be called straight after the failed call, while rststr still holds its message. Just the
  // first message is kept; later refusals only raise the count.
  const auto refuse = [&] {
    if (refused++ == 0) firstRefusal = rststr;
  };
  // Unlike a run that stands still, the bar moves and its stop button ends
  // the run before the next line.
  ExecuteWithProgress(SpT("更新单价中..."), rows->RecordCount(), [&](TVelProgressIndicator* Progress, QObject*) {
    const QStringList names = rows->FieldNames();
    // Stays -1 when the grid has no such column; the rid is then sent as an empty variant.
    const int ridField = rows->FieldIndex(table + QStringLiteral("_rid"));
    for (int r = 0; r < rows->RecordCount(); ++r) {
      if (Progress->Abort()) return;
      SessionParam.Clear();
      SessionParam.SetValue(SpT("会话信息.操作表名"), table);
      SessionParam.SetValue(SpT("会话信息.操作名称"), kind);
      RecordParam.Clear();
      for (int f = 0; f < names.size(); ++f) RecordParam.SetValue(names[f], rows->ValueAt(r, f));
      // Kept in a local because SessionParam is cleared between the query and the update, and both
      // need it.
      const QVariant rid = ridField >= 0 ? rows->ValueAt(r, ridField) : QVariant();
      SessionParam.SetValue(QStringLiteral("rid"), rid);
      if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
        const TVelRecordsetPtr found = VarToRecordset(rstrs);
        // An answer without rows is no refusal: the line keeps its price and is not counted.
        if (found && !found->IsEmpty() && found->FieldCount() > 0) {
          found->First();
          const double price = found->Value(0).toDouble();
          // Clearing drops what the query needed, so the session of the update holds the rid, the
          // price, the table and the operation. RecordParam still carries the whole row as it was
          // before the change.
          SessionParam.Clear();
          SessionParam.SetValue(QStringLiteral("rid"), rid);
          SessionParam.SetValue(QStringLiteral("nPrice"), price);
          SessionParam.SetValue(SpT("会话信息.操作表名"), table);
          SessionParam.SetValue(SpT("会话信息.操作名称"), SpT("价格设置"));
          if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
            const TVelRecordsetPtr stored = VarToRecordset(rstrs);
            if (stored && !stored->IsEmpty()) {
              stored->First();
              // The position f in names is also the column index in the grid's rows, so the answer
              // is matched by name and written by index. Columns the answer lacks keep their shown
              // value.
              for (int f = 0; f < names.size(); ++f)
                if (stored->HasField(names[f])) rows->SetCellValue(r, f, stored->Value(names[f]));
            }
          } else {
            refuse();
          }
        }
      } else {
        refuse();
      }
      Progress->StepIt();
    }
  });
  if (refused > 0) VelDialogs::ShowInfo(SpT("%1 条记录没有设置价格：%2").arg(refused).arg(firstRefusal));
  return arTrue;
}

// ---- 价格设置 ------------------------------------------------------------------------

TVelActionResult TSalOrderSetPrice::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return arTrue;
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  const int vidField = rows ? rows->FieldIndex(table + QStringLiteral("_vid")) : -1;
  // The selection is held as bookmarks and each one is turned into a row number only when its turn
  // comes; a bookmark without a row is stepped over.
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  ExecuteWithProgress(SpT("价格设置..."), int(selected.size()), [&](TVelProgressIndicator* Progress, QObject*) {
    for (const TVelBookmark mark : selected) {
      Progress->SetText(SpT("正在进行价格设置 (%1 / %2)").arg(Progress->Position()).arg(Progress->Max()));
      if (Progress->Abort()) return;
      const int row = rows ? rows->ViewRowOf(mark) : -1;
      bool ok = false;
      // Only a whole number reaches the condition.
      const qint64 vid = row >= 0 && vidField >= 0 ? rows->ValueAt(row, vidField).toString().trimmed().toLongLong(&ok) : 0;
      // A row whose vid is missing or not a whole number is stepped over, while false from
      // SetVoucherPrices leaves the whole run.
      if (ok && !SetVoucherPrices(table, vid)) return;
      Progress->StepIt();
    }
  });
  return arTrue;
}

// The answer goes into locals, so the caller's own result fields stay untouched, but the operation
// name remains in Session afterwards. True with Price 0 means the server answered without a usable
// price: "12.5" gives 12.5, while an empty answer or a text such as "abc" gives 0. Callers must
// tell this from false, which is a refused query.
bool VelQueryFirstPrice(Tcio_sys_data& Proxy, const QVariant& Global, const QVariant& Record, TVelParameters& Session,
                        const QString& Operation, double& Price) {
  Price = 0;
  Session.SetValue(SpT("会话信息.操作名称"), Operation);
  int no = 0;
  QString text;
  QVariant rows;
  if (Proxy.query(Global, Record, Session.Str(), no, text, rows) != 1) return false;
  const TVelRecordsetPtr found = VarToRecordset(rows);
  if (found && !found->IsEmpty() && found->FieldCount() > 0) {
    found->First();
    bool number = false;
    const double value = found->Value(0).toString().trimmed().toDouble(&number);
    Price = number ? value : 0;
  }
  return true;
}

bool TSalOrderSetPrice::QueryPrice(const QString& Operation, double& Price) {
  Tcio_sys_data proxy(GlobalParam.GetValue(SpT("帐套信息.帐套位置")).toString());
  return VelQueryFirstPrice(proxy, GlobalParamstr(), RecordParamstr(), SessionParam, Operation, Price);
}

// Reads the lines of one voucher, checks them all for approval and then prices them one by one. An
// empty or approved voucher returns true, so the caller goes on with the next selected row.
bool TSalOrderSetPrice::SetVoucherPrices(const QString& Table, qint64 Vid) {
  Tcio_sys_data proxy(GlobalParam.GetValue(SpT("帐套信息.帐套位置")).toString());
  SessionParam.Clear();
  SessionParam.SetValue(SpT("会话信息.操作表名"), Table);
  // Vid is already a number here, so no text from the grid enters the condition.
  SessionParam.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE %1.vid = %2").arg(Table).arg(Vid));
  SessionParam.SetValue(SpT("会话信息.操作名称"), SpT("查询"));
  if (proxy.query(GlobalParamstr(), QVariant(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr lines = VarToRecordset(rstrs);
  if (!lines || lines->IsEmpty()) return true;
  const QStringList names = lines->FieldNames();
  const int checked = lines->FieldIndex(Table + QStringLiteral("_hChecked"));
  // This pass ends before the first update, so a voucher with one approved line is left alone as a
  // whole. Without the column the loop does not run and the voucher counts as not approved.
  for (int r = 0; checked >= 0 && r < lines->RecordCount(); ++r)
    if (lines->ValueAt(r, checked).toString().trimmed() == SpT("是")) {
      VelDialogs::ShowInfo(SpT("当前单据已经被审核，不允许修改。"));
      return true;
    }
  const QString prefix = Table + QLatin1Char('_');
  for (int r = 0; r < lines->RecordCount(); ++r) {
    RecordParam.Clear();
    SessionParam.Clear();
    for (int f = 0; f < names.size(); ++f) {
      const QVariant value = lines->ValueAt(r, f);
      RecordParam.SetValue(names[f], value);
      // The record keeps the full column names while the session gets them without the table's
      // prefix: for table T, "T_nConfirmQty" becomes "nConfirmQty". Columns that do not begin with
      // the prefix keep their name in both.
      SessionParam.SetValue(names[f].startsWith(prefix, Qt::CaseInsensitive) ? names[f].mid(prefix.size()) : names[f], value);
    }
    SessionParam.SetValue(SpT("会话信息.操作表名"), Table);
    double price = 0;
    if (!QueryPrice(SpT("客户报价"), price)) return false;
    // The second query runs just for an exact 0: a quote of 0 with a uniform price of 8.5 gives
    // 8.5, but a quote of -1 is not replaced and the line is skipped below.
    if (price == 0 && !QueryPrice(SpT("统一定价"), price)) return false;
    if (price <= 0) continue;
    // Replaces the old price copied from the line; the line's other values stay in the session for
    // the update.
    SessionParam.SetValue(QStringLiteral("nPrice"), price);
    SessionParam.SetValue(SpT("会话信息.操作名称"), SpT("价格设置"));
    // Lines sent before the failing one are not taken back here.
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  }
  return true;
}
