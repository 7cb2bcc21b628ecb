/*
 * Runs the row actions of the books from one table of settings, looked up by class name. Execute
 * checks that there are rows, asks its question once, and then walks the selected rows or the
 * whole grid, handing the same answer to StoreRow each time. StoreRow builds the parameter sets
 * from the grid's current row, sends one or two operations and refreshes the grid. RecordParam and
 * SessionParam are shared by these steps and rewritten during the walk, so their order matters.
 */
#include "modules/trade/widgets/VelBookRowAction.h"

#include "actions/widgets/VelRowActions.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDate>

namespace {

QString BkT(const char* utf8) { return QString::fromUtf8(utf8); }

using R = TVelBookRows;
using Q = TVelBookQuestion;
using N = TVelBookNames;
using F = TVelBookRefresh;

}  // namespace

// The values are positional and must follow the field order of TVelBookRowMember; the two flags at
// the end are SendsTable and EnabledWithRows. The list is static, so pointers and references to
// its entries stay valid after the call.
const QVector<TVelBookRowMember>& VelBookRowMembers() {
  static const QVector<TVelBookRowMember> members{
      {"Tpur_book_set_invno", R::brSelected, Q::bqText, "发票号码", "请输入发票号码", "", "", "", "修改", "sInvno", "", "pur_book",
       "请选择需要设置发票号码的记录。", "更新...", "正在更新(%1 / %2)", true, N::bnPrefix, F::rfTextField, false, false},
      {"Tpur_book_set_invunit", R::brAll, Q::bqText, "代开票设置", "开票单位", "_sInvUnit", "", "", "修改", "sInvUnit", "", "",
       "没有需要进行代开票的记录。", "更新...", "正在更新(%1 / %2)", false, N::bnCut, F::rfRow, false, false},
      {"Tsal_book_set_invunit", R::brAll, Q::bqText, "代开票设置", "开票单位", "_sInvUnit", "", "", "修改", "sInvUnit", "", "",
       "没有需要进行代开票的记录。", "更新...", "正在更新(%1 / %2)", false, N::bnCut, F::rfRow, false, false},
      {"Tpur_book_update_grade", R::brAll, Q::bqNone, "", "", "", "获取材料品级", "sGrade", "修改", "", "", "", "没有需要更新的记录。",
       "更新品级...", "正在更新品级 (%1 / %2)", false, N::bnCut, F::rfRow, false, false},
      {"Tsal_book_verify", R::brAll, Q::bqNone, "", "", "", "", "", "修改", "nIssQty", "stk_trx_detail_nIssQty", "", "", "核销...",
       "正在进行核销 (%1 / %2)", true, N::bnPrefix, F::rfRow, true, true},
      {"Tpur_supplier_init_set", R::brAll, Q::bqDate, "截止日期", "", "", "", "", "期初应付设置", "enddate", "", "", "", "期初应付设置",
       "正在进行期初应付设置 (%1 / %2)", false, N::bnKept, F::rfRow, false, false},
      {"Tsal_custom_init_set", R::brAll, Q::bqDate, "截止日期", "", "", "", "", "期初应收设置", "enddate", "", "", "", "期初应收设置",
       "正在进行期初应收设置 (%1 / %2)", false, N::bnKept, F::rfRow, false, false},
  };
  return members;
}

const TVelBookRowMember* VelBookRowMember(const QString& ClassName) {
  for (const TVelBookRowMember& m : VelBookRowMembers())
    if (ClassName == QLatin1String(m.ClassName)) return &m;
  return nullptr;
}

// A class without an entry of its own gets the first one, so a new action must be added to the
// table or it behaves like Tpur_book_set_invno.
const TVelBookRowMember& TVelBookRowAction::Member() const {
  const TVelBookRowMember* m = VelBookRowMember(ClassName());
  return m ? *m : VelBookRowMembers().front();
}

// Members flagged EnabledWithRows need at least one row in the grid; the others keep the inherited
// rule.
bool TVelBookRowAction::GetEnabled() const {
  if (!Member().EnabledWithRows) return TVelActionButton::GetEnabled();
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

// Sends the grid's current row, which the walk must have set, since no row number is passed. The
// session is filled in layers, where a later value replaces an earlier one of the same name: row
// fields, rid, the answer or grid value, the table, then the operation name. A refused call
// returns the opposite of StopOnFailure, so Tsal_book_verify ends its walk there while
// Tpur_book_update_grade goes on with the next row.
bool TVelBookRowAction::StoreRow(Tcio_sys_data& Proxy, const QString& Table, const QVariant& Answer) {
  const TVelBookRowMember& m = Member();
  RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
  // With bnKept the session is not cleared between rows, so what the function supplied stays
  // available and values set for one row are still there for the next.
  if (m.Names != TVelBookNames::bnKept) SessionParam.Clear();
  if (m.Names == TVelBookNames::bnPrefix) {
    SessionParam.AddParamstr(GetCurrentRecordParamStr(Table));
  } else if (m.Names == TVelBookNames::bnCut) {
    // Every name cut by the table's length and "_", prefixed or not.
    const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
    const int row = DBGrid()->GridCurrentRow();
    const QStringList names = rows->FieldNames();
    // With table pur_book the cut is 9 characters: pur_book_sInvUnit becomes sInvUnit, but a field
    // of another table such as stk_trx_detail_nIssQty becomes etail_nIssQty.
    for (int f = 0; f < names.size(); ++f) SessionParam.SetValue(names[f].mid(Table.size() + 1), rows->ValueAt(row, f));
  }
  // True for a member with a fixed table, because Execute then passes that very name as Table. For
  // pur_book the row's pur_book_rid is sent as rid.
  if (QString::fromLatin1(m.FixedTable) == Table)
    SessionParam.SetValue(QStringLiteral("rid"), DBGrid()->GridFieldValue(Table + QStringLiteral("_rid")));
  // A grid field, where the member names one, takes precedence over the answer: Tsal_book_verify
  // sends stk_trx_detail_nIssQty under the name nIssQty.
  if (*m.ValueName)
    SessionParam.SetValue(QString::fromLatin1(m.ValueName), *m.GridValue ? DBGrid()->GridFieldValue(QString::fromLatin1(m.GridValue)) : Answer);
  if (m.SendsTable) SessionParam.SetValue(BkT("会话信息.操作表名"), Table);
  // The optional first call fetches a value that the main call needs, such as the grade stored as
  // sGrade. It uses the same session, so the operation name has to be set again afterwards.
  if (*m.FirstOperation) {
    SessionParam.SetValue(BkT("会话信息.操作名称"), BkT(m.FirstOperation));
    if (Proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return !m.StopOnFailure;
    const TVelRecordsetPtr found = VarToRecordset(rstrs);
    if (!found || found->IsEmpty() || found->FieldCount() == 0) return true;  // no grade: the line stays
    found->First();
    SessionParam.SetValue(QString::fromLatin1(m.FirstValue), found->Value(0));
  }
  SessionParam.SetValue(BkT("会话信息.操作名称"), BkT(m.Operation));
  if (Proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return !m.StopOnFailure;
  const TVelRecordsetPtr stored = VarToRecordset(rstrs);
  // Writes the entered text into one cell, for example pur_book_sInvno, and leaves the rest of the
  // row alone. An empty answer from the server leaves the grid unchanged.
  if (m.Refresh == TVelBookRefresh::rfTextField) {
    if (stored && !stored->IsEmpty())
      if (auto* grid = VelActionRecordGrid(*this)) {
        const TVelRecordsetPtr rows = grid->DataSet();
        rows->SetCellValue(DBGrid()->GridCurrentRow(), rows->FieldIndex(Table + QStringLiteral("_") + QString::fromLatin1(m.ValueName)), Answer);
      }
  } else if (stored && !stored->IsEmpty()) {
    DBGrid()->GridUpdateRecord(rstrs);
  }
  return true;
}

// Returns arTrue on every path, including nothing to do and a cancelled question, so the result
// does not tell whether a row was changed.
TVelActionResult TVelBookRowAction::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  const TVelBookRowMember& m = Member();
  const QString table = *m.FixedTable ? QString::fromLatin1(m.FixedTable) : VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  // A walk over selected rows tests the current row for being empty, while a walk over all rows
  // needs a data set with at least one record. The test comes before the question, so the user is
  // not asked for a value that no row would take.
  const bool nothing = m.Rows == TVelBookRows::brSelected ? (!DBGrid() || DBGrid()->GridRowIsEmpty()) : (!rows || rows->RecordCount() == 0);
  if (nothing) {
    if (*m.Nothing) VelDialogs::ShowInfo(BkT(m.Nothing));
    return arTrue;
  }
  QVariant answer;
  if (m.Question == TVelBookQuestion::bqText) {
    // The prefill is read before the walk, because StoreRow overwrites RecordParam for each row.
    // With the suffix _sInvUnit the name read is the table name followed by _sInvUnit.
    QString text = *m.Prefill ? RecordParam.GetValue(table + QString::fromLatin1(m.Prefill)).toString() : QString();
    if (!InputTextBox(BkT(m.Caption), BkT(m.Prompt), text, 0, false)) return arTrue;
    answer = text;
  } else if (m.Question == TVelBookQuestion::bqDate) {
    QVariant day = QDate::currentDate();
    if (SelectSingleDate(GlobalParamstr(), BkT(m.Caption), false, day) != mrOk) return arTrue;
    // Both forms end as a ten-character day: a QDate is written as yyyy-MM-dd, and other values
    // are cut after 10 characters, which drops a time part.
    answer = day.typeId() == QMetaType::QDate ? day.toDate().toString(Qt::ISODate) : day.toString().left(10);
  }
  Tcio_sys_data proxy(GlobalParam.GetValue(BkT("帐套信息.帐套位置")).toString());
  // Needed for the selected-rows case, where the check above looked at DBGrid() and not at this
  // pointer, which is dereferenced below.
  if (!grid) return arTrue;
  if (m.Rows == TVelBookRows::brSelected) {
    VelForEachSelectedRow(*grid, BkT(m.Title), [&](int position, int count, TVelProgressIndicator* progress) {
      progress->SetText(BkT(m.Line).arg(position).arg(count));
      // The stop button is tested first, so after a stop the row at hand is no longer sent.
      return !progress->Abort() && StoreRow(proxy, table, answer);
    });
    return arTrue;
  }
  // Here the progress window is opened explicitly with the record count as its maximum, so the
  // walk has to step the bar itself. The step follows a StoreRow that lets the walk go on, which
  // includes refused rows of members that do not stop on failure.
  ExecuteWithProgress(BkT(m.Title), rows->RecordCount(), [&](TVelProgressIndicator* progress, QObject*) {
    VelForEachGridRow(*grid, [&](int position, int count) {
      progress->SetText(BkT(m.Line).arg(position).arg(count));
      if (progress->Abort() || !StoreRow(proxy, table, answer)) return false;
      progress->StepIt();
      return true;
    });
  });
  return arTrue;
}
