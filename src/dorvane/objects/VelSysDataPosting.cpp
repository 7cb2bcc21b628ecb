// Posting (记帐), push of records into other functions and the report
// engine's server formulas, as the data object answers them.
//
// The server runs only its own definitions: the posting functions of
// sys_book with their logic "记帐", the push items of sys_push with their
// conditions and logics, and the formulas of sys_formula. The data
// descriptions a client sends under suffixed names ("数据信息.Sql字符串_F",
// "功能信息.逻辑Xml_F", …) are never read. Every posting of a record is
// kept in sys_book_log under a unique key, so two calls at once (a double
// click, two users) cannot both post it.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelAnalysisQueries.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/security/VelRights.h"

#include <QRegularExpression>

namespace VelSysDataPostingImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const BookAction = "记帐";

// A function of the catalogue with its data design's table.
struct TTargetFunction {
  QString Name;      // as the catalogue spells it
  QString DataName;
  QString Table;
};

// The function of that name; empty Name when there is none. Refusal is
// the text of why it cannot take records (absent or switched off).
// Kept with the suite's design (functions and data designs are design
// tables): a posting asks for the same few functions record after record.
TTargetFunction FindFunction(TVelCallContext& c, const QString& name, QString& refusal) {
  struct TFound {
    TTargetFunction Function;
    QString Refusal;
  };
  const auto found = VelDataTables::DesignFact<TFound>(c, S("target function\n") + name.trimmed(), [&] {
    TVelRecordsetPtr rs = c.Query(S("SELECT f.sFunction, f.sDataName, f.sEnabled, d.sTableName FROM sys_function f "
                                    "LEFT JOIN sys_data d ON lower(d.sDataName) = lower(f.sDataName) "
                                    "WHERE lower(f.sFunction) = lower(?)"),
                                  {name.trimmed()});
    if (rs->IsEmpty()) return TFound{{}, S("功能“%1”不存在。").arg(name.trimmed())};
    rs->First();
    if (rs->AsString(2).trimmed() == S("否")) return TFound{{}, S("功能“%1”已经停用。").arg(rs->AsString(0))};
    return TFound{{rs->AsString(0), rs->AsString(1), rs->AsString(3)}, QString()};
  });
  refusal = found->Refusal;
  return found->Function;
}

TTargetFunction RequireFunction(TVelCallContext& c, const QString& name) {
  QString refusal;
  TTargetFunction f = FindFunction(c, name, refusal);
  if (f.Name.isEmpty()) throw EVelError(refusal);
  return f;
}

TVelBindSources Sources(TVelCallContext& c, const TVelParameters* first, const TVelParameters* second) {
  TVelBindSources s;
  s.Session = first;
  s.Record = second;
  s.Global = &c.Global;
  return s;
}

// The record set of the call (empty when it sent none).
void ReadRecordSet(const TVelCallContext& c, TVelParameters& record) {
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
}

// ---- posting ------------------------------------------------------------------

// The functions a record of the call's function is posted into under that
// posting name, in order, each once.
// Kept with the suite's design (sys_book is a design table).
QStringList BookFunctions(TVelCallContext& c, const QString& bookName) {
  const QString function = VelDataTables::CallFunction(c);
  return *VelDataTables::DesignFact<QStringList>(c, S("posting functions\n") + function + QLatin1Char('\n') + bookName, [&] {
    TVelRecordsetPtr rs = c.Query(S("SELECT sBookFunction FROM sys_book WHERE lower(sFunction) = lower(?) "
                                    "AND lower(sBookName) = lower(?) ORDER BY orderno, rid"),
                                  {function, bookName});
    QStringList names;
    for (rs->First(); !rs->Eof(); rs->Next()) {
      const QString name = rs->AsString(0).trimmed();
      if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
  });
}

QString BookName(const TVelCallContext& c) {
  const QString name = c.SessionText(S("sBookName")).trimmed();
  return name.isEmpty() ? S(BookAction) : name;
}

void GetBookInfo(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  c.Answer(c.Query(S("SELECT sBookName AS \"sBookName\", sBookFunction AS \"sBookFunction\", orderno AS \"orderno\" "
                     "FROM sys_book WHERE lower(sFunction) = lower(?) AND lower(sBookName) = lower(?) ORDER BY orderno, rid"),
                   {VelDataTables::CallFunction(c), BookName(c)}));
}

// "会话信息.操作表名", else "数据信息.表名", else the table of the call
// function's data design.
QString CallerTableName(TVelCallContext& c) {
  QString table = VelDataTables::CallTable(c);
  if (!table.isEmpty()) return table;
  TVelRecordsetPtr rs = c.Query(S("SELECT d.sTableName FROM sys_function f JOIN sys_data d ON lower(d.sDataName) = lower(f.sDataName) "
                                  "WHERE lower(f.sFunction) = lower(?)"),
                                {VelDataTables::CallFunction(c)});
  rs->First();
  return rs->IsEmpty() ? QString() : rs->AsString(0);
}

// The table of the call's function: "会话信息.操作表名" or "数据信息.表名"
// when it names one of the function's own tables, else the table of its
// data design.
TVelTableColumns CallerTable(TVelCallContext& c) {
  const QString table = CallerTableName(c);
  TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireFunctionTable(c, cols.Table);
  return cols;
}

// A record's posting into one function, kept in sys_book_log (see Book).
const char* const ClaimSql = "INSERT INTO sys_book_log (sTableName, iRid, sBookFunction, sUserName, sTime) "
                             "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING";
const char* const AlreadyPostedText = "该记录已经记帐，不能重复记帐。";

QVariantList ClaimParams(const TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const TTargetFunction& f) {
  return {cols.Table.toLower(), rid, f.Name, c.User.UserName, VelStampNow()};
}

// The stored record's values go over what the client sent, under the
// column names and under "<table>_<column>": a posting binds what is
// stored, not what a client claims. The claim into a function may go with
// the read (one statement on PostgreSQL); claimed then receives how many
// rows it added.
void BindStoredRecord(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const TTargetFunction* claim = nullptr,
                      int* claimed = nullptr) {
  TVelRecordsetPtr rs;
  if (claim) {
    QVariantList params = ClaimParams(c, cols, rid, *claim);
    params << rid;
    rs = c.Query(S("WITH claim AS (%1 RETURNING 1) SELECT %2, (SELECT COUNT(*) FROM claim) AS vel_claimed FROM %3 WHERE rid = ?")
                     .arg(S(ClaimSql), VelDataTables::PrefixedSelectList(cols), cols.Table),
                 params);
  } else {
    rs = VelDataTables::PrefixedRecord(c, cols, rid);
  }
  if (rs->IsEmpty()) throw EVelError(S("要记帐的记录不存在或已被删除。"));
  rs->First();
  if (claim) *claimed = int(rs->AsInteger(cols.Columns.size()));
  for (int i = 0; i < cols.Columns.size() && i < rs->FieldCount(); ++i) {
    const QVariant v = rs->Value(i);
    c.Session.SetValue(cols.Columns[i].Name, v);
    c.Session.SetValue(cols.Table + QLatin1Char('_') + cols.Columns[i].Name, v);
  }
}

// Book: one record posted into every posting function of "记帐" of the
// call's function, in order, in the call's one transaction.
void Book(TVelCallContext& c) {
  VelDataTables::RequireRights(c, S(BookAction));
  const TVelTableColumns cols = CallerTable(c);
  TVelParameters record;
  ReadRecordSet(c, record);
  qint64 rid = VelDataTables::RecordId(c.Session, cols.Table);
  if (rid <= 0) rid = VelDataTables::RecordId(record, cols.Table);
  if (rid <= 0) throw EVelError(S("要记帐的记录不存在或已被删除。"));
  const QStringList functions = BookFunctions(c, S(BookAction));
  if (functions.isEmpty()) throw EVelError(S("未进行记帐逻辑的定义。"));
  // On PostgreSQL the first posting function's claim goes with the read of
  // the record (one round trip fewer); its answer is looked at where the
  // claim stood, and whatever refuses the call in between rolls it back.
  QString firstRefusal;
  const TTargetFunction first = c.IsPostgreSQL() ? FindFunction(c, functions.first(), firstRefusal) : TTargetFunction();
  int firstClaimed = -1;
  BindStoredRecord(c, cols, rid, first.Name.isEmpty() ? nullptr : &first, &firstClaimed);
  c.Session.SetValue(S("rid"), rid);
  c.Session.SetValue(S("会话信息.操作名称"), S(BookAction));
  int posted = 0;
  for (const QString& name : functions) {
    const TTargetFunction f = RequireFunction(c, name);
    VelDataTables::RequireRightsOn(c, f.Name, QString());
    if (!VelLogicEngine::Exists(c, f.Name, S(BookAction))) throw EVelError(S("功能“%1”没有定义记帐逻辑。").arg(f.Name));
    // The record is claimed before its logic runs: a second call at once
    // waits for this one and then finds the row.
    const int claimed = posted == 0 && firstClaimed >= 0 ? firstClaimed : c.Exec(S(ClaimSql), ClaimParams(c, cols, rid, f));
    if (claimed == 0) throw EVelError(S(AlreadyPostedText));
    VelLogicEngine::Run(c, f.Name, S(BookAction), Sources(c, &c.Session, &record));
    ++posted;
  }
  c.Answer();
  c.Result.rstno = posted;
}

// ---- push -----------------------------------------------------------------------

const char* const PushColumns =
    "rid AS \"rid\", sFunction AS \"sFunction\", sPushName AS \"sPushName\", sPushFunction AS \"sPushFunction\", "
    "sHint AS \"sHint\", sCondition AS \"sCondition\", sPushLogic AS \"sPushLogic\", sEnabled AS \"sEnabled\", "
    "sSystemDepend AS \"sSystemDepend\", sParamDepend AS \"sParamDepend\", orderno AS \"orderno\"";

void GetPushItems(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  c.Answer(c.Query(S("SELECT %1 FROM sys_push WHERE lower(sFunction) = lower(?) ORDER BY orderno, rid").arg(S(PushColumns)),
                   {VelDataTables::CallFunction(c)}));
}

struct TPushItem {
  QString Name;
  QString Target;
  QString Condition;
  QString Logic;
  QString Enabled;
};

// The push item "PushInfo_PushId" names, one of the call's function.
TPushItem RequirePushItem(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  bool ok = false;
  const qint64 id = c.SessionText(S("PushInfo_PushId")).trimmed().toLongLong(&ok);
  TVelRecordsetPtr rs = c.Query(S("SELECT sPushName, sPushFunction, sCondition, sPushLogic, sEnabled FROM sys_push "
                                  "WHERE rid = ? AND lower(sFunction) = lower(?)"),
                                {ok ? id : qint64(-1), VelDataTables::CallFunction(c)});
  if (!ok || rs->IsEmpty())
    throw EVelError(S("功能“%1”没有编号为 %2 的数据流转项目。").arg(VelDataTables::CallFunction(c), c.SessionText(S("PushInfo_PushId"))));
  rs->First();
  return {rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4)};
}

// The source record of a push: the caller's table and the record's id
// (0 when the caller names none).
struct TSourceRecord {
  QString Table;
  qint64 Rid = 0;
};

TSourceRecord SourceRecord(TVelCallContext& c, const TVelParameters& record) {
  TSourceRecord s;
  s.Table = CallerTableName(c).toLower();
  if (!s.Table.isEmpty()) s.Rid = VelDataTables::RecordId(record, s.Table);
  return s;
}

// A record goes into a function once, by posting or by a push: both keep
// it in sys_book_log under the same key.
bool AlreadyPosted(TVelCallContext& c, const TVelParameters& record, const TTargetFunction& target) {
  const TSourceRecord s = SourceRecord(c, record);
  if (s.Rid <= 0) return false;
  return !c.Query(S("SELECT 1 FROM sys_book_log WHERE sTableName = ? AND iRid = ? AND sBookFunction = ?"), {s.Table, s.Rid, target.Name})
              ->IsEmpty();
}

// Why the record may not be pushed by the item; empty when it may.
QString PushRefusal(TVelCallContext& c, const TPushItem& item, const TVelParameters& record, TTargetFunction& target) {
  if (item.Enabled.trimmed() == S("否")) return S("数据流转“%1”已经停用。").arg(item.Name);
  QString refusal;
  target = FindFunction(c, item.Target, refusal);
  if (target.Name.isEmpty()) return refusal;
  try {
    VelDataTables::RequireRightsOn(c, target.Name, S("增加"));
  } catch (const EVelError& e) {
    return e.Message();
  }
  if (!item.Condition.trimmed().isEmpty()) {
    TVelRecordsetPtr holds = VelLogicEngine::QueryBound(c, S("SELECT CASE WHEN (%1) THEN 1 ELSE 0 END").arg(item.Condition),
                                                       Sources(c, &record, &c.Session));
    holds->First();
    if (holds->IsEmpty() || !VelLogicEngine::IsTrue(holds->Value(0)))
      return S("当前记录不满足数据流转“%1”的条件。").arg(item.Name);
  }
  if (AlreadyPosted(c, record, target)) return S(AlreadyPostedText);
  return QString();
}

// The push sends the grid row under its full names ("sal_order_rid"):
// its values of the caller's table are added under the column names too
// ("rid"), so a condition reads $rid whatever the session holds.
void AddShortNames(TVelCallContext& c, TVelParameters& record) {
  const QString table = CallerTableName(c);
  if (table.isEmpty()) return;
  const QString prefix = table + QLatin1Char('_');
  const int n = record.Count();
  for (int i = 0; i < n; ++i) {
    const QString name = record.GetName(i);
    if (name.size() > prefix.size() && name.startsWith(prefix, Qt::CaseInsensitive) && !record.Exists(name.mid(prefix.size())))
      record.SetValue(name.mid(prefix.size()), record.GetValueAt(i));
  }
}

// One record and push item of a call, checked.
struct TPushCall {
  explicit TPushCall(TVelCallContext& c) : Item(RequirePushItem(c)) {
    ReadRecordSet(c, Record);
    AddShortNames(c, Record);
    Refusal = PushRefusal(c, Item, Record, Target);
  }
  TPushItem Item;
  TVelParameters Record;
  TTargetFunction Target;
  QString Refusal;  // empty when the record may be pushed
};

void PushCheck(TVelCallContext& c) {
  const TPushCall push(c);
  c.Answer(QVariant(), push.Refusal);
  c.Result.rstno = push.Refusal.isEmpty() ? 1 : 0;
}

// Push: the check again, then the target's push logic, or the target's
// generic insert (with its logic "增加") of the mapped values the session
// holds. Answers the created rows.
void Push(TVelCallContext& c) {
  const TPushCall push(c);
  if (!push.Refusal.isEmpty()) throw EVelError(push.Refusal);
  VelCloseSourceRow(c);
  const TPushItem& item = push.Item;
  const TTargetFunction& target = push.Target;
  // Claimed before anything is made: a posting or a push of the same
  // record into the same function at once finds the claim.
  const TSourceRecord source = SourceRecord(c, push.Record);
  if (source.Rid > 0 &&
      c.Exec(S(ClaimSql), {source.Table, source.Rid, target.Name, c.User.UserName, VelStampNow()}) == 0)
    throw EVelError(S(AlreadyPostedText));
  // From here on the call is one of the target function.
  c.Global.SetValue(S("功能信息.功能名称"), target.Name);
  c.Global.SetValue(S("数据信息.数据名称"), target.DataName);
  c.Global.SetValue(S("数据信息.表名"), target.Table);
  c.Session.SetValue(S("会话信息.操作表名"), target.Table);
  if (item.Logic.trimmed().isEmpty()) {
    c.Session.SetValue(S("会话信息.操作名称"), S("增加"));
    TVelSysData::Insert(c);
    return;
  }
  c.Session.SetValue(S("会话信息.操作名称"), item.Logic.trimmed());
  // The target's logic of that name, else a module's operation of it.
  const TVelLogicRun run = VelModuleOperations::RunNamed(c, target.Name, target.Table, item.Logic.trimmed(), Sources(c, &c.Session, &push.Record));
  if (!run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(item.Logic.trimmed()));
  c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
}

void CloseSourceRow(TVelCallContext& c) {
  const QString function = c.SessionText(S("SourceFunction")).trimmed();
  if (function.isEmpty()) return;
  const QString action = c.SessionText(S("SourceAction")).trimmed();
  if (action.isEmpty()) throw EVelError(S("来源单据没有指明操作。"));
  const TTargetFunction source = RequireFunction(c, function);
  VelDataTables::RequireRightsOn(c, source.Name, action);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, source.Table);
  if (!cols.Has(S("sStatus"))) throw EVelError(S("功能“%1”的数据没有状态，不能%2。").arg(source.Name, action));
  bool ok = false;
  const qint64 rid = c.SessionText(S("SourceRid")).trimmed().toLongLong(&ok);
  if (!ok || rid <= 0) throw EVelError(S("单据不存在或已被删除。"));
  const QString stamp = cols.Has(S("hSeqStamp")) ? S(", hSeqStamp = COALESCE(hSeqStamp, 0) + 1") : QString();
  // One conditional statement: of two calls closing the row at once, the
  // second finds it closed.
  if (c.Exec(S("UPDATE %1 SET sStatus = ?%2 WHERE rid = ? AND sStatus = ?").arg(cols.Table, stamp), {S("3-关闭"), rid, S("2-确认")}) > 0)
    return;
  TVelRecordsetPtr rs = c.Query(S("SELECT sStatus FROM %1 WHERE rid = ?").arg(cols.Table), {rid});
  if (rs->IsEmpty()) throw EVelError(S("单据不存在或已被删除。"));
  rs->First();
  throw EVelError(S("来源单据的状态已经是“%1”，不能再次%2。").arg(rs->AsString(0).trimmed(), action));
}

// ---- formulas ---------------------------------------------------------------------

// The arguments of "a, 'b, c', d": split at commas outside quotes, each
// trimmed; one pair of enclosing quotes is taken off (a doubled quote
// inside stands for one).
QStringList FormulaArguments(const QString& text) {
  QStringList args;
  if (text.trimmed().isEmpty()) return args;
  QString current;
  QChar quote;
  for (const QChar ch : text) {
    if (!quote.isNull()) {
      if (ch == quote) quote = QChar();
      current += ch;
    } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
      quote = ch;
      current += ch;
    } else if (ch == QLatin1Char(',')) {
      args << current;
      current.clear();
    } else {
      current += ch;
    }
  }
  args << current;
  for (QString& a : args) {
    a = a.trimmed();
    if (a.size() >= 2 && (a.front() == QLatin1Char('\'') || a.front() == QLatin1Char('"')) && a.back() == a.front()) {
      const QString q = a.front();
      a = a.mid(1, a.size() - 2).replace(q + q, q);
    }
  }
  return args;
}

void InvokeFormula(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  QString text = c.SessionText(S("Formula")).trimmed();
  if (text.isEmpty()) {
    TVelParameters record;
    ReadRecordSet(c, record);
    text = record.GetValue(S("Formula")).toString().trimmed();
  }
  static const QRegularExpression shape(S("^\\{\\s*([^\\s(){}]+)\\s*\\((.*)\\)\\s*\\}$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = shape.match(text);
  if (!m.hasMatch()) throw EVelError(S("公式“%1”的写法不正确。").arg(text));
  const QString name = m.captured(1);
  const QStringList args = FormulaArguments(m.captured(2));
  TVelRecordsetPtr rs = c.Query(S("SELECT sName, iParamCount, sSql FROM sys_formula WHERE lower(sName) = lower(?)"), {name});
  if (rs->IsEmpty()) throw EVelError(S("未定义公式“%1”。").arg(name));
  rs->First();
  const int count = int(rs->AsInteger(1));
  if (args.size() != count) throw EVelError(S("公式“%1”需要 %2 个参数。").arg(rs->AsString(0)).arg(count));
  const QString sql = rs->AsString(2);
  const bool access = !c.IsPostgreSQL();
  VelAnalysisQueries::CheckFormula(S("公式“%1”").arg(rs->AsString(0)), sql, access);
  TVelParameters numbered;
  for (int i = 0; i < args.size(); ++i) numbered.SetValue(QString::number(i + 1), args[i]);
  const TVelBoundSql bound = VelSqlBind(sql, Sources(c, &numbered, &c.Session), access);
  TVelRecordsetPtr value = c.AnswerReadOnly(c.Db().Translate(bound.Sql), bound.Params);
  value->First();
  const QVariant v = value->IsEmpty() || value->FieldCount() == 0 ? QVariant() : value->Value(0);
  c.Answer(QVariant(), VarIsEmptyOrNull(v) ? QString() : v.toString());
}

}  // namespace VelSysDataPostingImpl

QVector<TVelMethodDef> VelPostingMethods() {
  using namespace VelSysDataPostingImpl;
  return {VelMethod("Book", Book),
          VelReading(VelMethod("GetBookInfo", GetBookInfo)),
          VelMethod("Push", Push),
          VelReading(VelMethod("PushCheck", PushCheck)),
          VelReading(VelMethod("GetPushItems", GetPushItems))};
}

void VelInvokeFormula(TVelCallContext& c) { VelSysDataPostingImpl::InvokeFormula(c); }

void VelCloseSourceRow(TVelCallContext& c) { VelSysDataPostingImpl::CloseSourceRow(c); }
