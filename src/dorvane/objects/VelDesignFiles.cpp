/*
 * Reads and writes design files as XML: a data design goes out as a document, and data designs,
 * dictionaries and relations come back in. Each load gets its root element through ParseRoot,
 * collects the file's values in a hash keyed by lower-case name and matches that hash against the
 * suite's columns. It then deletes the rows stored under the file's name, inserts the new ones and
 * answers through AnswerRows. The parsed document travels from FileParser to the handler in the
 * call's Prepared slot, so a load must not find anything but a TParsedFile there.
 */
#include "dorvane/objects/VelDesignFiles.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/VelEditFormula.h"
#include "core/utl_public.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"

#include <QDomDocument>
#include <QHash>

namespace VelDesignFilesImpl {

QString F(const char* utf8) { return QString::fromUtf8(utf8); }

using TValues = QHash<QString, QVariant>;  // by lower-case column name

// The returned function holds the hash by reference, so the hash must outlive it. An absent name
// gives nullopt, which keeps "not in the file" apart from a value that is present but empty.
TVelColumnValues ValuesOf(const TValues& values) {
  return [&values](const TVelTableColumn& col) -> std::optional<QVariant> {
    const auto it = values.constFind(col.Name.toLower());
    if (it == values.constEnd()) return std::nullopt;
    return VelDataTables::ColumnValue(col, *it);
  };
}

// The attributes of an element by lower-case name (a file's names are
// only looked up, never written into a statement).
TValues Attributes(const QDomElement& e) {
  TValues values;
  const QDomNamedNodeMap attrs = e.attributes();
  for (int i = 0; i < attrs.count(); ++i) values.insert(attrs.item(i).nodeName().toLower(), attrs.item(i).nodeValue());
  // A record id or place in the file must not reach the insert as an ordinary value. The place
  // travels as Insert's separate orderno argument, which is why LoadDataDesign reads that
  // attribute from the element again.
  values.remove(QStringLiteral("rid"));
  values.remove(QStringLiteral("orderno"));
  return values;
}

// The file as the load's FileParser parsed it.
struct TParsedFile {
  QDomDocument Doc;
  QString Error;  // null when parsed
};

// Parses on the spot when no Prepare step has filled the slot, so a handler also works when called
// directly. A stored parse error is thrown here, before the root's tag is compared, and that
// comparison is case-sensitive.
QDomElement ParseRoot(TVelCallContext& c, const char* what, const char* root, const char* message) {
  if (!c.Prepared.has_value()) VelDesignFiles::FileParser(F(what))(c);
  const TParsedFile& parsed = std::any_cast<const TParsedFile&>(c.Prepared);
  if (!parsed.Error.isNull()) throw EVelError(parsed.Error);
  const QDomElement e = parsed.Doc.documentElement();
  if (e.tagName() != F(root)) throw EVelError(F(message));
  return e;
}

// The suite's own design tables are not data objects of a function: their
// columns come from the suite itself.
TVelTableColumns TableOf(TVelCallContext& c, const QString& table) {
  // An empty column list is taken as a missing table. The loads call this before their first
  // DELETE, so a missing table stops them with the old rows still in place.
  TVelTableColumns cols = VelDataTables::Columns(c, table);
  if (cols.Columns.isEmpty()) throw EVelError(F("表“%1”不存在。").arg(table));
  return cols;
}

bool WantsRows(const TVelCallContext& c) { return c.SessionText(QStringLiteral("Return_Recordset")).trimmed() == F("是"); }

qint64 Insert(TVelCallContext& c, const TVelTableColumns& cols, const TValues& values, qint64 orderno = 0) {
  return TVelRecordInserter(c, cols).Insert(ValuesOf(values), orderno);
}

// A row of a table without a record id (sys_datadic): its columns from
// the suite's table, every value bound.
void InsertPlain(TVelCallContext& c, const TVelTableColumns& cols, const TValues& values) {
  // Names, marks and params grow in step, one entry per column: columns a and b give "(a, b)
  // VALUES (?, ?)" with two params. Unlike ValuesOf, a column the file lacks is not left out; an
  // invalid QVariant goes through ColumnValue and is bound.
  QStringList names;
  QStringList marks;
  QVariantList params;
  for (const TVelTableColumn& col : cols.Columns) {
    names << col.Name;
    marks << QStringLiteral("?");
    params << VelDataTables::ColumnValue(col, values.value(col.Name.toLower()));
  }
  c.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(cols.Table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         params);
}

QString Required(const TValues& values, const char* name, const char* message) {
  // Only the returned text is trimmed; the hash keeps the file's spelling. A missing attribute and
  // one of blanks alone fail alike.
  const QString v = values.value(F(name).toLower()).toString().trimmed();
  if (v.isEmpty()) throw EVelError(F(message));
  return v;
}

void AnswerRows(TVelCallContext& c, const TVelTableColumns& cols, const QString& keyColumn, const QStringList& keys) {
  if (!WantsRows(c) || keys.isEmpty()) {
    c.Answer();
    return;
  }
  // One condition per key, joined by OR, so two keys give two comparisons and two params. The
  // early return above keeps an empty key list from producing a WHERE without a condition.
  QStringList where;
  QVariantList params;
  for (const QString& k : keys) {
    where << QStringLiteral("lower(%1) = lower(?)").arg(keyColumn);
    params << k;
  }
  // The sort names both orderno and rid, so it is added only for a table that has a place column;
  // sys_datadic, for one, has no rid.
  const bool ordered = cols.Has(QStringLiteral("orderno"));
  c.Answer(c.AnswerQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                    .arg(VelDataTables::PrefixedSelectList(cols), cols.Table, where.join(QStringLiteral(" OR ")),
                         ordered ? QStringLiteral(" ORDER BY orderno, rid") : QString()),
                         params));
}

}  // namespace VelDesignFilesImpl

using namespace VelDesignFilesImpl;

namespace VelDesignFiles {

TVelMethodHandler FileParser(const QString& What) {
  // What is captured by value because the handler runs after this function has returned.
  return [What](TVelCallContext& c) {
    TParsedFile parsed;
    try {
      parsed.Doc = VelParseXml(c.SessionText(QStringLiteral("Xml")), What);
    } catch (const EVelError& e) {
      // The failure is kept as data instead of leaving the Prepare step; ParseRoot raises it
      // later. Only EVelError is held back this way, other exceptions pass through.
      parsed.Error = e.Message();
    }
    c.Prepared = std::move(parsed);
  };
}

void SaveDataAsXml(TVelCallContext& c) {
  const QString version = c.SessionText(QStringLiteral("Script_Version")).trimmed();
  if (version != QStringLiteral("4.31.02")) throw EVelError(F("不支持的脚本版本“%1”。").arg(version));
  const QString name = c.SessionText(QStringLiteral("sDataName")).trimmed();
  const TVelRecordsetPtr data = c.Query(QStringLiteral("SELECT * FROM sys_data WHERE lower(sDataName) = lower(?)"), {name});
  if (!data || data->IsEmpty()) throw EVelError(F("未发现数据对象“%1”。").arg(name));
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("DataDesign"));
  doc.appendChild(root);
  const TVelTableColumns dataCols = VelDataTables::Columns(c, QStringLiteral("sys_data"));
  const auto copy = [](const TVelRecordset& rows, int r, const TVelTableColumns& cols, QDomElement& e, const QString& skip) {
    for (const TVelTableColumn& col : cols.Columns) {
      // The root is copied with an empty skip name and so carries sDataName; the elements leave it
      // out, since the load gives them the root's name.
      if (col.Name.compare(QStringLiteral("rid"), Qt::CaseInsensitive) == 0 || col.Name.compare(skip, Qt::CaseInsensitive) == 0)
        continue;
      const int f = rows.FieldIndex(col.Name);
      // A null cell writes no attribute, so a reader can tell it from an empty text, which is
      // written as an empty attribute.
      if (f < 0 || rows.IsNullAt(r, f)) continue;
      e.setAttribute(col.Name, VarToStr(rows.ValueAt(r, f)));
    }
  };
  copy(*data, 0, dataCols, root, QString());
  // The element query below compares names exactly, so it needs the spelling stored in the row and
  // not the one the caller typed.
  const QString stored = data->TextAt(0, data->FieldIndex(QStringLiteral("sDataName")));
  const TVelTableColumns elementCols = VelDataTables::Columns(c, QStringLiteral("sys_element"));
  const TVelRecordsetPtr elements =
      c.Query(QStringLiteral("SELECT * FROM sys_element WHERE sDataName = ? ORDER BY orderno, rid"), {stored});
  for (int r = 0; elements && r < elements->RecordCount(); ++r) {
    QDomElement e = doc.createElement(QStringLiteral("Element"));
    copy(*elements, r, elementCols, e, QStringLiteral("sDataName"));
    const int order = elements->FieldIndex(QStringLiteral("orderno"));
    // The place is written apart from the column list. Setting an attribute twice replaces it, so
    // this does no harm if the list already supplied it.
    if (order >= 0 && !elements->IsNullAt(r, order)) e.setAttribute(QStringLiteral("orderno"), elements->TextAt(r, order));
    root.appendChild(e);
  }
  c.Answer({}, VelXmlToText(doc));
}

void LoadDataDesign(TVelCallContext& c) {
  const QDomElement root = ParseRoot(c, "数据设计文件", "DataDesign", "当前文件不是正确的数据设计文件。");
  const TValues data = Attributes(root);
  const QString name = Required(data, "sDataName", "数据设计文件缺少数据名称（sDataName）。");
  // A formula no editor can read is named now, and nothing is replaced.
  const QStringList formulas = VelUnreadableFormulas(root);
  if (!formulas.isEmpty())
    throw EVelError(F("数据“%1”的公式无法识别（%2）：%3").arg(name, VelFormulaFormatMessage(), formulas.join(F("；"))));
  const TVelTableColumns dataCols = TableOf(c, QStringLiteral("sys_data"));
  const TVelTableColumns elementCols = TableOf(c, QStringLiteral("sys_element"));
  // The checks on the file's name, its formulas and both tables come before this line, because
  // from here on the old design is gone. Names match regardless of case, so a file for "Abc"
  // replaces a design stored as "ABC".
  c.Exec(QStringLiteral("DELETE FROM sys_data WHERE lower(sDataName) = lower(?)"), {name});
  c.Exec(QStringLiteral("DELETE FROM sys_element WHERE lower(sDataName) = lower(?)"), {name});
  Insert(c, dataCols, data);
  for (QDomElement e = root.firstChildElement(QStringLiteral("Element")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("Element"))) {
    TValues values = Attributes(e);
    // Overrides any name the element itself carries, so that its row belongs to the design being
    // loaded.
    values.insert(QStringLiteral("sdataname"), name);
    const QString order = e.attribute(QStringLiteral("orderno")).trimmed();
    const qint64 rid = Insert(c, elementCols, values, order.toLongLong());
    // The file's own place 0 (the key element first) is kept as well.
    if (!order.isEmpty() && order.toLongLong() == 0) c.Exec(QStringLiteral("UPDATE sys_element SET orderno = 0 WHERE rid = ?"), {rid});
  }
  AnswerRows(c, dataCols, QStringLiteral("sDataName"), {name});
}

void LoadDataDic(TVelCallContext& c) {
  const QDomElement root = ParseRoot(c, "数据字典文件", "数据字典", "当前文件不是正确的数据字典文件。");
  const QDomElement dic = root.firstChildElement(QStringLiteral("datadic"));
  if (dic.isNull()) throw EVelError(F("数据字典文件缺少 datadic 元素。"));
  const TValues values = Attributes(dic);
  const QString name = Required(values, "sName", "数据字典文件缺少字典名称（sName）。");
  const TVelTableColumns dicCols = TableOf(c, QStringLiteral("sys_datadic"));
  const TVelTableColumns valueCols = TableOf(c, QStringLiteral("sys_datadic_desc"));
  c.Exec(QStringLiteral("DELETE FROM sys_datadic WHERE lower(sName) = lower(?)"), {name});
  c.Exec(QStringLiteral("DELETE FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?)"), {name});
  TValues row = values;
  // Puts the trimmed name in place of the file's text, so the dictionary row agrees with the name
  // used for the DELETEs and for its value rows.
  row.insert(QStringLiteral("sname"), name);
  InsertPlain(c, dicCols, row);
  QStringList seen;
  qint64 order = 0;
  for (QDomElement o = dic.firstChildElement(QStringLiteral("option")); !o.isNull(); o = o.nextSiblingElement(QStringLiteral("option"))) {
    TValues v;
    // An option keeps its fields as child elements, not attributes, so Attributes does not serve
    // here. If a tag occurs twice, the last one counts.
    for (QDomElement child = o.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
      v.insert(child.tagName().toLower(), child.text().trimmed());
    v.remove(QStringLiteral("rid"));
    const QString value = v.value(QStringLiteral("svalue")).toString();
    // A value twice keeps its first place (the dictionary's values are unique).
    if (value.isEmpty() || seen.contains(value)) continue;
    // The comparison is case-sensitive, so "a" and "A" are two values. Skipped options use up no
    // place: the values A, A, B are stored as A at 1 and B at 2.
    seen << value;
    v.insert(QStringLiteral("sdatadicname"), name);
    // An option without a system of its own takes the dictionary's.
    if (!v.contains(QStringLiteral("ssystem"))) v.insert(QStringLiteral("ssystem"), values.value(QStringLiteral("ssystem")));
    Insert(c, valueCols, v, ++order);
  }
  AnswerRows(c, dicCols, QStringLiteral("sName"), {name});
}

void LoadRelation(TVelCallContext& c) {
  const QDomElement root = ParseRoot(c, "数据关联文件", "Relations", "当前文件不是正确的数据关联文件。");
  const TVelTableColumns cols = TableOf(c, QStringLiteral("sys_relation"));
  QStringList names;
  for (QDomElement rel = root.firstChildElement(QStringLiteral("Relation")); !rel.isNull();
       rel = rel.nextSiblingElement(QStringLiteral("Relation"))) {
    const TValues relation = Attributes(rel);
    const QString name = Required(relation, "sRelName", "数据关联文件缺少关联名称（sRelName）。");
    // Old rows are deleted only when a name first appears. A second Relation element of the same
    // name would otherwise wipe the rows just inserted for the first.
    if (!names.contains(name, Qt::CaseInsensitive)) {
      c.Exec(QStringLiteral("DELETE FROM sys_relation WHERE lower(sRelName) = lower(?)"), {name});
      names << name;
    }
    // Places restart for each Relation element and run 10, 20, 30. A Relation without an Item
    // still has its old rows deleted and gets none in return.
    qint64 order = 0;
    for (QDomElement item = rel.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
      TValues values = relation;
      const TValues pair = Attributes(item);
      // The relation's attributes are defaults for its items: an item's attribute of the same name
      // wins, except for the relation name, which is set again afterwards.
      for (auto it = pair.constBegin(); it != pair.constEnd(); ++it) values.insert(it.key(), it.value());
      values.insert(QStringLiteral("srelname"), name);
      Insert(c, cols, values, order += 10);
    }
  }
  // Nothing has been deleted when this throws, since each DELETE goes with an entry in names.
  if (names.isEmpty()) throw EVelError(F("数据关联文件中没有关联。"));
  AnswerRows(c, cols, QStringLiteral("sRelName"), names);
}

}  // namespace VelDesignFiles
