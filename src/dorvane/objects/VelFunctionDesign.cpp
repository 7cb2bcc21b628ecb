#include "dorvane/objects/VelFunctionDesign.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelScriptTree.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <limits>
#include <mutex>
#include <vector>

namespace VelFunctionDesignImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// One column of a design recordset: its name, its type, and the column of
// the suite's row it is filled from (none: always Null).
struct TColumn {
  const char* Name;
  const char* Source;
  TVelFieldType Type = TVelFieldType::ftWideMemo;
};

// The empty design recordset of a column list. The lists are made once, so
// each list's fields are laid out once and copied per request.
TVelRecordsetPtr Empty(const QVector<TColumn>& columns) {
  static std::mutex lock;
  static QHash<const void*, TVelRecordsetPtr> shapes;
  TVelRecordsetPtr shape;
  {
    const std::lock_guard<std::mutex> hold(lock);
    TVelRecordsetPtr& kept = shapes[columns.constData()];
    if (!kept) {
      kept = TVelRecordset::Create();
      for (const TColumn& col : columns) kept->AddField(S(col.Name), col.Type);
    }
    shape = kept;
  }
  return shape->CloneStructure();
}

// The design recordset of the suite rows in From, column by column.
TVelRecordsetPtr Copy(const TVelRecordsetPtr& from, const QVector<TColumn>& columns) {
  TVelRecordsetPtr rs = Empty(columns);
  // Texts the database read keeps as UTF-8 go over as their bytes.
  rs->KeepUtf8Texts();
  // Each design column's source column, and whether a text of the source
  // goes into a text column as it stands (else it is converted as
  // AppendRecord converts it).
  struct TSource {
    int Field;
    bool Text;
  };
  QVarLengthArray<TSource, 32> sources;
  for (const TColumn& col : columns) {
    const int i = col.Source ? from->FieldIndex(QLatin1StringView(col.Source)) : -1;
    sources.append({i, i >= 0 && col.Type == TVelFieldType::ftWideMemo && VelFieldTypeIsText(from->FieldDef(i).DataType)});
  }
  const int rows = from->RecordCount();
  rs->ReserveRows(rows);
  QString scratch;
  QByteArrayView bytes;
  for (int r = 0; r < rows; ++r) {
    for (qsizetype k = 0; k < sources.size(); ++k) {
      const TSource& src = sources.at(k);
      if (src.Field < 0 || from->IsNullAt(r, src.Field))
        rs->LoadNull();
      else if (src.Text && from->Utf8At(r, src.Field, bytes))
        rs->LoadUtf8(bytes.data(), bytes.size());
      else if (src.Text)
        rs->LoadText(from->TextViewOr(r, src.Field, scratch));
      else
        rs->LoadValue(TVelRecordset::ConvertForField(columns.at(k).Type, from->ValueAt(r, src.Field), rs->FieldDef(int(k)).Name));
    }
    rs->LoadEndRow();
  }
  rs->EndLoad();
  rs->First();
  return rs;
}

// One row of design values, each converted to its column's type as
// AppendRecord converts it (a text goes into a text column as it is), but
// loaded cell by cell; EndRows ends the rows and puts the cursor on the
// first.
void AddRow(TVelRecordset& rs, std::initializer_list<QVariant> values) {
  int i = 0;
  for (const QVariant& v : values) {
    const TVelFieldDef& f = rs.FieldDef(i++);
    const bool asIs = v.metaType().id() == QMetaType::QString && f.DataType == TVelFieldType::ftWideMemo;
    rs.LoadValue(asIs ? v : TVelRecordset::ConvertForField(f.DataType, v, f.Name));
  }
  for (; i < rs.FieldCount(); ++i) rs.LoadNull();
  rs.LoadEndRow();
}
void EndRows(TVelRecordset& rs) {
  rs.EndLoad();
  rs.First();
}

constexpr TVelFieldType ftInt = TVelFieldType::ftInteger;

const QVector<TColumn>& FunctionColumns() {
  static const QVector<TColumn> c{{"sSystem", "sSystem"},      {"sFunction", "sFunction"},   {"sCaption", "sCaption"},
                                  {"sKind", "sKind"},          {"iLevel", "iLevel", ftInt},  {"sCatalog", "sCatalog"},
                                  {"sGroup", "sGroup"},        {"sClassName", "sClassName"}, {"sHint", "sHint"},
                                  {"sParameter", "sParameter"}};
  return c;
}
const QVector<TColumn>& DataColumns() {
  static const QVector<TColumn> c{{"sTable", "sTableName"}, {"sKind", "sKind"},   {"sCaption", "sCaption"},
                                  {"sName", "sDataName"},   {"sSheet", "sSheet"}, {"sSql", "sSqlString"}};
  return c;
}
const QVector<TColumn>& ElementColumns() {
  static const QVector<TColumn> c{{"sCaption", "sCaption"},
                                  {"sHint", "sHint"},
                                  {"sAllowEmpty", "sAllowEmpty"},
                                  {"sVisible", nullptr},
                                  {"sEnabled", "sEnabled"},
                                  {"sLock", "sLock"},
                                  {"sTableName", "sTableName"},
                                  {"sFieldName", "sFieldName"},
                                  {"sFullName", "sFullName"},
                                  {"sDataType", "sDataType"},
                                  {"iLength", "iMaxLength", ftInt},
                                  {"iPrecision", "iDispPrecision", ftInt},
                                  {"sPostfix", "sPostfix"},
                                  {"sGroup", "sGroup"},
                                  {"sSection", "sSection"},
                                  {"sAttribute", "sAttribute"},
                                  {"sMatch", "sMatch"},
                                  {"sDefault", "sDefault"},
                                  {"sDropDown", "sDataDicName"},
                                  {"sSeqNo", "sSequenceNo"},
                                  {"sReference", "sReference"},
                                  {"sPlugin", nullptr},
                                  {"sRange", nullptr},
                                  {"sFormula", "sFormula"},
                                  {"sRemark", nullptr}};
  return c;
}
const QVector<TColumn>& LogicColumns() {
  static const QVector<TColumn> c{{"sAction", "sAction"},
                                  {"sType", "sType"},
                                  {"sLevel", "sLevel"},
                                  {"sEnabled", "sEnabled"},
                                  {"sIf", "sIf"},
                                  {"sParameter", "sParameter"},
                                  {"sMSSQLParameter", "sMSSQLParameter"},
                                  {"sMessage", "sMessage"}};
  return c;
}
const QVector<TColumn>& ParameterColumns() {
  static const QVector<TColumn> c{
      {"sType", "sType"}, {"sName", "sName"}, {"sValue", "sValue"}, {"sReference", "sReference"}, {"sDescr", "sDescr"}};
  return c;
}
// The relation rows come from a join; their source names are the aliases
// of the SELECT in Relations.
const QVector<TColumn>& RelationColumns() {
  static const QVector<TColumn> c{{"sName", "sRelName"},
                                  {"sMasterData", "sSrcDataName"},
                                  {"sSlaveData", "sDestDataName"},
                                  {"sMode", "sMode"},
                                  {"sLevel", "sType"},
                                  {"sMessage", nullptr},
                                  {"sMasterTable", "sSrcTable"},
                                  {"sMasterField", "sSrcFieldName"},
                                  {"sSlaveTable", "sDestTable"},
                                  {"sSlaveField", "sDestFieldName"},
                                  {"sFieldLevel", "sMode"}};
  return c;
}
const QVector<TColumn>& ButtonColumns() {
  static const QVector<TColumn> c{{"sFunction", nullptr},      {"sClass", nullptr},    {"sGroup", nullptr},
                                  {"sCaption", nullptr},       {"sDropDown", nullptr}, {"sHint", nullptr},
                                  {"sDefault", nullptr},       {"sEnabled", nullptr},  {"sParameter", nullptr},
                                  {"sMSSQLParameter", nullptr}};
  return c;
}
const QVector<TColumn>& NodeColumns() {
  static const QVector<TColumn> c{{"sGroup", nullptr},   {"sCaption", nullptr},    {"sHint", nullptr},
                                  {"sClass", nullptr},   {"sRemindFlag", nullptr}, {"sDefault", nullptr},
                                  {"sEnabled", nullptr}, {"sParameter", nullptr},  {"sMSSQLParameter", nullptr}};
  return c;
}
const QVector<TColumn>& HyperlinkColumns() {
  static const QVector<TColumn> c{{"sCaption", nullptr}, {"sHint", nullptr},      {"sClass", nullptr},
                                  {"sEnabled", nullptr}, {"sParameter", nullptr}, {"sMSSQLParameter", nullptr}};
  return c;
}
const QVector<TColumn>& TraceColumns() {
  static const QVector<TColumn> c{
      {"sName", nullptr}, {"sCaption", nullptr}, {"sFunction", nullptr}, {"sKind", nullptr, ftInt}, {"sSheet", nullptr}};
  return c;
}
const QVector<TColumn>& LookupColumns() {
  static const QVector<TColumn> c{
      {"sFunction", nullptr}, {"sMasterTable", nullptr}, {"sMasterField", nullptr}, {"sSlaveField", nullptr}};
  return c;
}
const QVector<TColumn>& CaptureColumns() {
  static const QVector<TColumn> c{{"sSystem", nullptr},      {"sFunction", nullptr}, {"sCaption", nullptr},
                                  {"sAction", nullptr},      {"sXml", nullptr},      {"sMapping", nullptr},
                                  {"sSrcFunction", nullptr}, {"sSrcLogic", nullptr}};
  return c;
}

// The design request's statements: the same texts on every call (their
// column lists come from the suite's own table definitions), made once.
struct TDesignSql {
  QString Function, Captures, CapturesInRange;
  // A statement of design rows with the names of its result columns.
  struct TRows {
    QString Sql;
    QStringList Names;
  };
  TRows Data, Element, Logic, Parameter, Relation;
};
const TDesignSql& DesignSql() {
  static const TDesignSql sql = [] {
    TDesignSql q;
    q.Function = S("SELECT %1 FROM sys_function WHERE lower(sFunction) = lower(?)")
                     .arg(VelSelectList(S("sys_function"),
                                        {S("sSystem"), S("sFunction"), S("sCaption"), S("sKind"), S("iLevel"), S("sCatalog"),
                                         S("sGroup"), S("sClassName"), S("sHint"), S("sParameter"), S("sDataName"), S("sXml")}));
    auto rows = [](const char* sql, const QString& table, const QVector<TColumn>& columns) {
      QStringList names;
      for (const TColumn& col : columns)
        if (col.Source) names << S(col.Source);
      return TDesignSql::TRows{S(sql).arg(VelSelectList(table, names)), names};
    };
    q.Data = rows("SELECT %1 FROM sys_data WHERE lower(sDataName) = lower(?)", S("sys_data"), DataColumns());
    q.Element = rows("SELECT %1 FROM sys_element WHERE lower(sDataName) = lower(?) ORDER BY orderno, rid", S("sys_element"),
                     ElementColumns());
    q.Logic = rows("SELECT %1 FROM sys_logic WHERE lower(sFunction) = lower(?) ORDER BY sAction, sOrder, rid", S("sys_logic"),
                   LogicColumns());
    q.Parameter = rows("SELECT %1 FROM sys_function_param WHERE lower(sFunction) = lower(?) ORDER BY rid, sName",
                       S("sys_function_param"), ParameterColumns());
    const QStringList relation{S("sRelName"), S("sSrcDataName"), S("sDestDataName"), S("sMode"),
                               S("sType"),    S("sSrcFieldName"), S("sDestFieldName")};
    q.Relation.Sql = S("SELECT %1, s.sTableName AS \"sSrcTable\", d.sTableName AS \"sDestTable\" FROM sys_relation r "
                       "LEFT JOIN sys_data s ON lower(s.sDataName) = lower(r.sSrcDataName) "
                       "LEFT JOIN sys_data d ON lower(d.sDataName) = lower(r.sDestDataName) "
                       "WHERE lower(r.sSrcDataName) = lower(?) OR lower(r.sDestDataName) = lower(?) "
                       "ORDER BY r.sRelName, r.orderno, r.rid")
                         .arg(VelSelectList(S("sys_relation"), relation, S("r.")));
    q.Relation.Names = relation + QStringList{S("sSrcTable"), S("sDestTable")};
    const QString captures = S("SELECT %1 FROM sys_function WHERE lower(substr(sFunction, 1, ?)) = lower(?) "
                               "AND length(sFunction) > ? AND sClassName = ?")
                                 .arg(VelSelectList(S("sys_function"), {S("sSystem"), S("sFunction"), S("sXml")}));
    const QString order = S(" ORDER BY orderno, sFunction");
    q.Captures = captures + order;
    q.CapturesInRange = captures + S(" AND lower(sFunction) >= lower(?) AND lower(sFunction) < lower(?)") + order;
    return q;
  }();
  return sql;
}

// A row handler's way out when a cell is not of a kind Read loads as it
// comes.
struct TNotPlain {};

// The design recordset of a statement's rows. On SQLite the rows go from
// the engine straight into the design columns, without a recordset of the
// suite's rows in between: a text as its UTF-8 bytes, an integer of an
// integer column as a number, as Copy takes them. A cell of another kind
// (a number in a text column, anything else in an integer column) has the
// statement read again through Copy, as it is on PostgreSQL.
TVelRecordsetPtr Read(TVelCallContext& c, const TDesignSql::TRows& statement, const QVariantList& params,
                      const QVector<TColumn>& columns) {
  const QString& sql = statement.Sql;
  const QStringList& names = statement.Names;
  if (!c.IsPostgreSQL()) {
    TVelRecordsetPtr rs = Empty(columns);
    rs->KeepUtf8Texts();
    QVarLengthArray<int, 32> sources;
    for (const TColumn& col : columns) sources.append(col.Source ? int(names.indexOf(QLatin1StringView(col.Source))) : -1);
    try {
      c.Db().QueryEachNative(sql, params, [&](const TVelRowCells& row) {
        for (qsizetype k = 0; k < sources.size(); ++k) {
          const int i = sources[k];
          if (i < 0 || row.IsNull(i)) {
            rs->LoadNull();
            continue;
          }
          qint64 number = 0;
          const bool integer = row.Integer(i, number);
          if (columns[k].Type == TVelFieldType::ftWideMemo) {
            if (integer) throw TNotPlain();
            const QByteArrayView text = row.Text(i);
            rs->LoadUtf8(text.data(), text.size());
          } else {
            if (!integer || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) throw TNotPlain();
            rs->LoadValue(TVelRecordset::ConvertForField(columns[k].Type, QVariant(int(number)), rs->FieldDef(int(k)).Name));
          }
        }
        rs->LoadEndRow();
      });
      rs->EndLoad();
      rs->First();
      return rs;
    } catch (const TNotPlain&) {
    }
  }
  return Copy(c.Query(sql, params), columns);
}

using TNode = TVelScriptNode;

// The key=value lines of an action's Parameters blocks: the plain one and
// the one for SqlServer. A block without entries gives Null.
std::pair<QVariant, QVariant> ParameterLines(const TNode& action) {
  QStringList plain, server;
  bool hasPlain = false, hasServer = false;
  action.Each("Parameters", [&](const TNode& p) {
    const bool forServer = p.AttrText("UseIn") == S("SqlServer");
    (forServer ? hasServer : hasPlain) = true;
    QStringList& lines = forServer ? server : plain;
    for (const TNode& v : p.Children)
      lines << v.Tag.toString() + QLatin1Char('=') + v.Text().replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  });
  auto join = [](bool has, const QStringList& lines) { return has ? QVariant(lines.join(S("\r\n"))) : QVariant(); };
  return {join(hasPlain, plain), join(hasServer, server)};
}

// A caption path split at its last backslash: (group, caption); without
// a backslash the group is the empty text.
std::pair<QVariant, QVariant> SplitCaption(const QVariant& caption) {
  if (caption.isNull()) return {QVariant(), QVariant()};
  const QString text = caption.toString();
  const int at = text.lastIndexOf(QLatin1Char('\\'));
  if (at < 0) return {QString(), text};
  return {text.left(at), text.mid(at + 1)};
}

void Buttons(const TNode& root, const QString& function, TVelRecordset& rs) {
  root.Child("Buttons").Each("Button", [&](const TNode& b) {
    const QVariant caption = b.Attr("Caption");
    // A caption "group\caption" is one entry of a drop-down group; a plain
    // caption is a button of its own.
    QVariant group = caption, text = caption, dropDown = S("否");
    if (caption.toString().contains(QLatin1Char('\\'))) {
      std::tie(group, text) = SplitCaption(caption);
      dropDown = S("是");
    }
    const auto [plain, server] = ParameterLines(b);
    AddRow(rs, {function, b.Attr("ClassName"), group, text, dropDown, b.Attr("Hint"), b.Attr("Default"), b.Attr("Visible"),
                     plain, server});
  });
  EndRows(rs);
}

void Nodes(const TNode& root, TVelRecordset& rs) {
  root.Child("Nodes").Each("Node", [&](const TNode& n) {
    const auto [group, caption] = SplitCaption(n.Attr("Caption"));
    const auto [plain, server] = ParameterLines(n);
    AddRow(rs, {group, caption, n.Attr("Hint"), n.Attr("ClassName"), n.Attr("CanBeRemind"), n.Attr("Default"), n.Attr("Visible"),
                     plain, server});
  });
  EndRows(rs);
}

void Hyperlinks(const TNode& root, TVelRecordset& rs) {
  root.Child("Hyperlinks").Each("Hyperlink", [&](const TNode& h) {
    const auto [plain, server] = ParameterLines(h);
    AddRow(rs, {h.Attr("FieldName"), h.Attr("Hint"), h.Attr("ClassName"), h.Attr("Visible"), plain, server});
  });
  EndRows(rs);
}

// Traces name no relation of the suite: their condition stands in the
// script as text, so they carry no relation name.
void Traces(const TNode& root, TVelRecordset& rs) {
  root.Child("Traces").Each("Trace", [&](const TNode& t) {
    const QVariant kind = t.AttrText("Kind") == S("记录") ? QVariant(1) : QVariant(2);
    AddRow(rs, {QVariant(), t.Attr("Caption"), t.Attr("Function"), kind, QVariant()});
  });
  EndRows(rs);
}

QHash<QString, QString> Wildcards(const TNode& root) {
  QHash<QString, QString> w;
  root.Child("Wildcards").Each("Wildcard", [&](const TNode& e) { w.insert(e.AttrText("Name").toLower(), e.AttrText("Value")); });
  return w;
}

// The master table of a lookup: the table its condition starts with
// ("bas_product.sCode LIKE …", wildcards filled in), else the table of the
// source function's data (asked once per source function and request:
// the lookups of a script often share their source).
QString LookupTable(TVelCallContext& c, const QString& where, const QString& source, const QHash<QString, QString>& wildcards,
                    QHash<QString, QString>& sourceTables) {
  static const QRegularExpression head(QStringLiteral("^\\s*(\\$?[\\p{L}\\p{N}_]+)\\.[\\p{L}\\p{N}_]+"));
  const QRegularExpressionMatch m = head.match(where);
  if (m.hasMatch()) {
    QString table = m.captured(1);
    if (table.startsWith(QLatin1Char('$'))) table = wildcards.value(table.mid(1).toLower(), table);
    return table;
  }
  if (const auto known = sourceTables.constFind(source); known != sourceTables.cend()) return *known;
  TVelRecordsetPtr rs = c.Query(S("SELECT d.sTableName FROM sys_function f, sys_data d WHERE lower(f.sFunction) = lower(?) "
                                  "AND lower(d.sDataName) = lower(f.sDataName)"),
                                {source});
  rs->First();
  const QString table = rs->Eof() ? QString() : rs->AsString(0);
  sourceTables.insert(source, table);
  return table;
}

// Every Lookup element below Node, in document order, with its parent.
void CollectLookups(const TNode& node, std::vector<std::pair<const TNode*, const TNode*>>& out) {
  for (const TNode& c : node.Children) {
    if (c.Tag == QLatin1StringView("Lookup")) out.emplace_back(&c, &node);
    CollectLookups(c, out);
  }
}

// Every lookup of the script's sessions, once per field (the first one
// counts): one row per mapping, the field's own mapping first.
void Lookups(TVelCallContext& c, const TNode& root, TVelRecordset& rs) {
  const QHash<QString, QString> wildcards = Wildcards(root);
  QSet<QString> seen;
  QHash<QString, QString> sourceTables;
  std::vector<std::pair<const TNode*, const TNode*>> lookups;
  CollectLookups(root.Child("Sessions"), lookups);
  for (const auto& [l, parent] : lookups) {
    const QString field = parent->AttrText("FieldName");
    if (field.isEmpty() || seen.contains(field.toLower())) continue;
    seen.insert(field.toLower());
    const QString source = l->Child("SrcFunction").Text().trimmed();
    const QString table = LookupTable(c, l->Child("WhereStr").Text(), source, wildcards, sourceTables);
    QVector<std::pair<QString, QString>> maps;
    l->Child("Mappings").Each("Mapping", [&](const TNode& m) {
      const std::pair<QString, QString> map{m.AttrText("FieldName"), m.AttrText("Source")};
      if (map.first.compare(field, Qt::CaseInsensitive) == 0)
        maps.prepend(map);
      else
        maps << map;
    });
    if (maps.isEmpty() || maps.first().first.compare(field, Qt::CaseInsensitive) != 0) continue;
    for (const auto& [slave, master] : maps) AddRow(rs, {source, table, master, slave});
  }
  EndRows(rs);
}

// The stored hand-over functions "<function>-交接-<caption>" of the
// hand-over form, with their scripts' mappings; each queries its source
// records with its own logic "查询".
void Captures(TVelCallContext& c, const QString& function, TVelRecordset& rs) {
  const QString prefix = function + S("-交接-");
  QVariantList args{int(prefix.size()), prefix, int(prefix.size()), S("Tfrm_sys_capture")};
  // On SQLite the names that start with the prefix (capitals ignored) are
  // also one range of the catalogue's unique index on lower(sFunction):
  // text compares there by its UTF-8 bytes, so they lie from the prefix up
  // to the prefix with its last character ("-") one higher. The range only
  // spares the scan; the prefix condition still decides.
  const bool inRange = !c.IsPostgreSQL();
  if (inRange) args << prefix << prefix.left(prefix.size() - 1) + QLatin1Char('.');
  TVelRecordsetPtr f = c.Query(inRange ? DesignSql().CapturesInRange : DesignSql().Captures, args);
  for (f->First(); !f->Eof(); f->Next()) {
    const QString name = f->AsString(S("sFunction"));
    const QString xml = f->AsString(S("sXml"));
    QVariant action, mapping;
    const TVelScriptTree tree = TVelScriptTree::Read(xml, S("功能“%1”的脚本").arg(name));
    const TNode& doc = tree.Root();
    if (!doc.IsNull()) {
      const TNode& maps = doc.Child("Mappings");
      action = maps.Attr("TargetAction");
      QStringList lines;
      maps.Each("Mapping", [&](const TNode& m) { lines << m.AttrText("FieldName") + QLatin1Char('=') + m.AttrText("Source"); });
      if (!maps.IsNull()) mapping = lines.join(S("\r\n"));
    }
    AddRow(rs, {f->Value(S("sSystem")), function, name.mid(prefix.size()), action, xml.isEmpty() ? QVariant() : xml, mapping,
                     name, S("查询")});
  }
  EndRows(rs);
}

void GetFunctionSchema(TVelCallContext& c) {
  const QString name = c.SessionText(S("功能信息.功能名称")).trimmed();
  if (name.isEmpty()) throw EVelError(S("没有指定功能名称。"));
  const TDesignSql& sql = DesignSql();
  TVelRecordsetPtr f = c.Query(sql.Function, {name});
  if (f->IsEmpty()) throw EVelError(S("功能“%1”不存在。").arg(name));
  f->First();
  const QString function = f->AsString(S("sFunction"));
  const QString dataName = f->AsString(S("sDataName")).trimmed();

  TVelParameters out;
  auto put = [&](const char* entry, const TVelRecordsetPtr& rs) { out.SetValue(S(entry), RecordsetToStream(*rs)); };

  put("Function", Copy(f, FunctionColumns()));
  put("Data", Read(c, sql.Data, {dataName}, DataColumns()));
  put("Element", Read(c, sql.Element, {dataName}, ElementColumns()));
  put("Logic", Read(c, sql.Logic, {function}, LogicColumns()));
  put("Parameter", Read(c, sql.Parameter, {function}, ParameterColumns()));
  put("Relation", Read(c, sql.Relation, {dataName, dataName}, RelationColumns()));

  // Actions, traces and lookups stand in the function's stored script.
  const TVelScriptTree script = TVelScriptTree::Read(f->AsString(S("sXml")), S("功能“%1”的脚本").arg(function));
  const TNode& root = script.Root();
  TVelRecordsetPtr buttons = Empty(ButtonColumns()), nodes = Empty(NodeColumns()), links = Empty(HyperlinkColumns()),
                   traces = Empty(TraceColumns()), lookups = Empty(LookupColumns()), captures = Empty(CaptureColumns());
  Buttons(root, function, *buttons);
  Nodes(root, *nodes);
  Hyperlinks(root, *links);
  Traces(root, *traces);
  Lookups(c, root, *lookups);
  Captures(c, function, *captures);
  put("Button", buttons);
  put("Node", nodes);
  put("Hyperlink", links);
  put("Trace", traces);
  put("Lookup", lookups);
  put("Capture", captures);
  c.Answer(out.Str());
}

// Removes one system's definitions: its functions with their links,
// parameters and logics, its layout and menu rows, its data designs with
// their elements and its design reports. Settings, dictionaries, business
// tables, users and grants stay; the systems the suite itself runs on are
// refused.
void DeleteSystem(TVelCallContext& c) {
  const QString system = c.SessionText(S("sSystem")).trimmed();
  if (system.isEmpty()) throw EVelError(S("没有指定需要删除的系统。"));
  for (const char* kept : {"系统管理", "系统设计", "系统维护"})
    if (system.compare(S(kept), Qt::CaseInsensitive) == 0) throw EVelError(S("系统“%1”不能删除。").arg(system));
  TVelRecordsetPtr functions = c.Query(S("SELECT sFunction FROM sys_function WHERE lower(sSystem) = lower(?)"), {system});
  for (functions->First(); !functions->Eof(); functions->Next()) {
    const QString function = functions->AsString(0);
    for (const char* table : {"sys_function_link", "sys_function_param", "sys_logic", "sys_grid", "sys_session"})
      c.Exec(S("DELETE FROM %1 WHERE lower(sFunction) = lower(?)").arg(S(table)), {function});
    // Reports kept at the design level belong to the definitions.
    if (const TVelTableDef* reports = VelFindSuiteTable(S("sys_report")); reports && reports->FindColumn(S("iLevel")))
      c.Exec(S("DELETE FROM sys_report WHERE lower(sFunction) = lower(?) AND iLevel = 5"), {function});
  }
  c.Exec(S("DELETE FROM sys_element WHERE lower(sDataName) IN (SELECT lower(sDataName) FROM sys_data WHERE lower(sSystem) = "
           "lower(?))"),
         {system});
  for (const char* table : {"sys_data", "sys_deploy", "sys_menu", "sys_function"})
    c.Exec(S("DELETE FROM %1 WHERE lower(sSystem) = lower(?)").arg(S(table)), {system});
  c.Answer();
}

}  // namespace VelFunctionDesignImpl

namespace VelFunctionDesign {

QVector<TVelMethodDef> Methods() {
  return {VelReading(VelMethod("GetFunctionSchema", VelFunctionDesignImpl::GetFunctionSchema, ulDesign)),
          VelMethod("DeleteSystem", VelFunctionDesignImpl::DeleteSystem, ulDesign)};
}

}  // namespace VelFunctionDesign
