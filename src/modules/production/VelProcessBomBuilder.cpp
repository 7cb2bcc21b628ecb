/*
 * Turns a routing and a product BOM into stored voucher rows, one voucher after another along the
 * routing. Generate copies the capture values into one working session and has LoadRouting fill
 * FProcesses, which must succeed before a row is written. The same session then serves the queries
 * and the inserts, so a value set for one row holds until a later step overwrites it. Rows are
 * stored one at a time and nothing here takes them back: a cancel or a failed insert leaves the
 * earlier ones in place.
 */
#include "modules/production/VelProcessBomBuilder.h"

#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

#include <algorithm>
#include <utility>

namespace VelProcessBomBuilderImpl {

QString BomText(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kBomOp = QStringLiteral("会话信息.操作名称");
const QString kBomOpTable = QStringLiteral("会话信息.操作表名");

QString RowText(const TVelRecordset& rs, int row, const char* column) {
  const int f = rs.FieldIndex(QString::fromLatin1(column));
  return f < 0 ? QString() : rs.TextAt(row, f);
}

QVariant RowValue(const TVelRecordset& rs, int row, const char* column) {
  const int f = rs.FieldIndex(QString::fromLatin1(column));
  return f < 0 ? QVariant() : rs.ValueAt(row, f);
}

// True when a comes before b: numbers by value, before texts; texts as written.
bool Before(const QString& a, const QString& b) {
  bool na = false, nb = false;
  const double x = a.trimmed().toDouble(&na), y = b.trimmed().toDouble(&nb);
  // "9" comes before "10" by value, and "10" before "10A", which does not parse as a number. An
  // empty order number does not parse either and sorts after the numbers.
  if (na && nb) return x < y;
  if (na != nb) return na;
  return a < b;
}

}  // namespace VelProcessBomBuilderImpl

using namespace VelProcessBomBuilderImpl;

TVelProcessBomBuilder::TVelProcessBomBuilder(QString TableName, TCall Query, TCall Insert, TChoose Choose, TInform Inform, TProgress Progress)
    : FTableName(std::move(TableName)),
      FQuery(std::move(Query)),
      FInsert(std::move(Insert)),
      FChoose(std::move(Choose)),
      FInform(std::move(Inform)),
      FProgress(std::move(Progress)) {}

std::vector<TVelProcessBomBuilder::TProcess> TVelProcessBomBuilder::Walk(std::vector<TProcess> Rows) {
  // The sort is stable, so rows with equal order numbers keep the order of the server's answer.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TProcess& a, const TProcess& b) { return Before(a.OrderNo, b.OrderNo); });
  return Rows;
}

bool TVelProcessBomBuilder::LoadRouting(TVelParameters& Session) {
  // Cleared first, so that a failed or cancelled load leaves no routing of an earlier product
  // behind.
  FProcesses.clear();
  Session.SetValue(kBomOp, BomText("生产工艺查询"));
  Session.SetValue(kBomOpTable, FTableName);
  QVariant answer;
  if (!FQuery(Session, answer)) return false;
  const TVelRecordsetPtr rs = VarToRecordset(answer);
  if (!rs || rs->RecordCount() == 0) {
    FInform(BomText("未找到当前物料的生产工艺定义，不能进行工艺料单的生成。"));
    return false;
  }
  std::vector<TProcess> rows;
  QStringList routings;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    rows.push_back({RowText(*rs, r, "sVocno"), RowText(*rs, r, "sOrderNo"), RowText(*rs, r, "sProcName"), RowText(*rs, r, "sPhase"), RowText(*rs, r, "sStore")});
    if (!routings.contains(rows.back().Vocno)) routings << rows.back().Vocno;
  }
  // Rows numbered R1, R1, R2 give the list R1, R2 and a question with R1 preset; a single number
  // is taken without asking.
  if (routings.size() >= 2) {
    QString chosen = routings.first();
    if (!FChoose(BomText("工艺编号选择"), BomText("请选择一个合适的工艺编码"), routings, chosen)) return false;
    // Only the chosen routing's rows are walked.
    std::erase_if(rows, [&](const TProcess& p) { return p.Vocno != chosen; });
  }
  FProcesses = Walk(std::move(rows));
  return true;
}

// A null Process blanks the three process fields instead of skipping them, because the session
// still holds the values of the row before. The store comes separately, since an input row without
// process keeps its own.
void TVelProcessBomBuilder::SetProcess(TVelParameters& Session, const TProcess* Process, const QString& Store) {
  Session.SetValue(QStringLiteral("sProcOrder"), Process ? Process->OrderNo : QString());
  Session.SetValue(QStringLiteral("sProcName"), Process ? Process->ProcName : QString());
  Session.SetValue(QStringLiteral("sPhase"), Process ? Process->Phase : QString());
  Session.SetValue(QStringLiteral("sStore"), Store);
}

bool TVelProcessBomBuilder::InsertRow(TVelParameters& Session, QString* Vocno) {
  Session.SetValue(QStringLiteral("sKind"), BomText("工艺料单"));
  // Tables that keep the item in sItemCode get it there too.
  Session.SetValue(QStringLiteral("sItemCode"), Session.GetValue(QStringLiteral("sCode")));
  // The session may still name the query that ran last, so operation and table are set again
  // before each insert.
  Session.SetValue(kBomOp, BomText("增加"));
  Session.SetValue(kBomOpTable, FTableName);
  QVariant answer;
  if (!FInsert(Session, answer)) return false;
  const TVelRecordsetPtr rs = VarToRecordset(answer);
  // The answer's columns carry the table name as prefix. Without a row in the answer *Vocno stays
  // as it was.
  if (Vocno && rs && rs->RecordCount() > 0) *Vocno = RowText(*rs, 0, (FTableName + QStringLiteral("_sVocno")).toLatin1().constData());
  return true;
}

bool TVelProcessBomBuilder::Generate(const TVelParameters& Capture) {
  TVelParameters session(Capture.Str());
  if (!LoadRouting(session)) return false;
  const int count = int(FProcesses.size());
  const TProcess* previous = nullptr;
  for (int k = 0; k < count; ++k) {
    // Asked between vouchers only, so a cancel here does not split one.
    if (FProgress && !FProgress(k, count)) return false;
    const TProcess& process = FProcesses[size_t(k)];
    if (k == 0) {
      // The first voucher: the product BOM's rows.
      session.SetValue(kBomOp, BomText("产品料单查询"));
      session.SetValue(kBomOpTable, FTableName);
      QVariant answer;
      if (!FQuery(session, answer)) return false;
      const TVelRecordsetPtr bom = VarToRecordset(answer);
      QString vocno;
      for (int r = 0; bom && r < bom->RecordCount(); ++r) {
        // Empty for the first row; from then on the number that InsertRow read from the answer,
        // which keeps the rows in one voucher.
        session.SetValue(QStringLiteral("sVocno"), vocno);
        // These values replace the captured item in the session with the one of the BOM row.
        for (const char* f : {"sCode", "sName", "sSpec", "sType", "sUom", "sDirection", "nInRate", "nOutRate"})
          session.SetValue(QString::fromLatin1(f), RowValue(*bom, r, f));
        if (RowText(*bom, r, "sDirection").trimmed() == BomText("产出")) SetProcess(session, &process, process.Store);
        else SetProcess(session, nullptr, RowText(*bom, r, "sStore"));
        if (!InsertRow(session, vocno.isEmpty() ? &vocno : nullptr)) return false;
      }
    } else {
      // Voucher k: the output at process k, the input from process k-1.
      session.SetStr(Capture.Str());
      QString vocno;
      session.SetValue(QStringLiteral("sVocno"), vocno);
      session.SetValue(QStringLiteral("sDirection"), BomText("产出"));
      SetProcess(session, &process, process.Store);
      session.SetValue(QStringLiteral("nInRate"), 0);
      session.SetValue(QStringLiteral("nOutRate"), 1);
      if (!InsertRow(session, &vocno)) return false;
      session.SetValue(QStringLiteral("sVocno"), vocno);
      session.SetValue(QStringLiteral("sDirection"), BomText("投入"));
      // previous points into FProcesses, which must not change while the loop runs. It is set from
      // the second pass on.
      SetProcess(session, previous, previous->Store);
      session.SetValue(QStringLiteral("nInRate"), 1);
      session.SetValue(QStringLiteral("nOutRate"), 0);
      // The voucher's output row is stored already at this point, so the user is told that the
      // voucher is incomplete.
      if (!InsertRow(session, nullptr)) {
        FInform(BomText("工序 %1 的投入行未能保存，工艺料单没有生成完整。").arg(process.ProcName));
        return false;
      }
    }
    previous = &process;
  }
  return true;
}
