/*
 * Posts the selected records of a grid, one server call each. The first successful LoadBookInfo
 * fetches the posting functions and keeps their schemas for later runs; BookRecords adds each
 * schema's parameters to GlobalParam and then sends the rows. FBooked carries the number of
 * accepted records back to Execute, which reports it when it is above zero.
 */
#include "actions/widgets/VelBook.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

namespace VelBookImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelBookImpl

using VelBookImpl::S;

TVelBook::TVelBook() = default;
TVelBook::~TVelBook() = default;

TVelActionResult TVelBook::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  FBooked = 0;
  ExecuteWithProgress(S("记帐..."), int(VelActionSelectedRows(*this).size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { BookRecords(Indicator); });
  if (FBooked > 0) VelDialogs::ShowInfo(S("记帐完成：%1 张单据。").arg(FBooked));
  return result;
}

// The posting functions the server names, each schema loaded once.
void TVelBook::LoadBookInfo() {
  SessionParam.SetValue(S("sBookName"), S("记帐"));
  Tcio_sys_data proxy(GlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  int no = 0;
  QString message;
  QVariant rows;
  if (proxy.GetBookInfo(GlobalParamstr(), QVariant(), SessionParamstr(), no, message, rows) != 1) return;
  if (const TVelRecordsetPtr rs = VarToRecordset(rows)) {
    for (rs->First(); !rs->Eof(); rs->Next()) {
      const QString name = rs->AsString(S("sBookFunction")).trimmed();
      // Rows "A", "A " and a blank one load a single schema, since names are trimmed before the
      // test.
      if (name.isEmpty() || FSchemas.ContainsKey(name)) continue;
      auto schema = std::make_unique<TVelFunctionSchema>();
      // A separate copy takes the posting function's name, so the action's own GlobalParam keeps
      // its function.
      TVelParameters global(GlobalParamstr());
      global.SetValue(S("功能信息.功能名称"), name);
      schema->SetGlobalParamstr(global.Str());
      InitializeSchema(*schema);
      FSchemas.Add(name, std::move(schema));
    }
  }
  // The order in which BookRecords assigns the schemas thus does not depend on the order of the
  // server's rows.
  FSchemas.Sort([](const QString& a, const TVelFunctionSchema*, const QString& b, const TVelFunctionSchema*) {
    return a.compare(b, Qt::CaseInsensitive);
  });
  // Only now: a failed request is asked again at the next run.
  FHasInit = true;
}

void TVelBook::InitializeSchema(TVelFunctionSchema& Schema) { Schema.Initialize(); }

void TVelBook::BookRecords(TVelProgressIndicator* Indicator) {
  Indicator->SetText(S("正在进行记帐前的准备工作，请稍候"));
  if (!FHasInit) LoadBookInfo();
  // Reached both when the request failed and when the server named no function; no record is sent
  // in either case.
  if (FSchemas.Count() == 0) {
    VelDialogs::ShowInfo(S("未进行记帐逻辑的定义。"));
    return;
  }
  for (int i = 0; i < FSchemas.Count(); ++i) {
    const QString name = FSchemas.GetKey(i);
    GlobalParam.AssignDataInfo(FSchemas.GetItem(i)->GlobalParamstr(), name, name);
  }
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  const int max = int(selected.size());
  Tcio_sys_data proxy(GlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  for (int i = 0; i < max; ++i) {
    Indicator->SetText(S("正在进行记帐(%1 / %2)").arg(i + 1).arg(max));
    if (Indicator->Abort()) break;
    const int row = data ? data->ViewRowOf(selected[i]) : -1;
    // A selected record that has left the view, or a missing recordset, is skipped without being
    // counted.
    if (row < 0) continue;
    data->GotoBookmark(selected[i]);
    const QVariant full = GetRecordsetRowParamStr(*data, row, QString());
    RecordParam.SetStr(full);
    // Drops the previous record's values, and on the first pass also the sBookName that
    // LoadBookInfo set.
    SessionParam.Clear();
    SessionParam.AddParamstr(full);
    SessionParam.AddParamstr(GetRecordsetRowParamStr(*data, row, FTableName));
    // Set after the row's values, so that none of them can take the place of the operation name.
    SessionParam.SetValue(S("会话信息.操作名称"), S("记帐"));
    // The first refusal ends the run: with five records selected and the third refused, FBooked is
    // 2 and the last two are not sent.
    if (proxy.Book(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) break;
    ++FBooked;
    Indicator->StepIt();
  }
}
