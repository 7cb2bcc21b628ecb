#include "devtools/VelScriptConverter.h"

#include "base/VelError.h"
#include "core/VelCollections.h"
#include "core/VelConfiguration.h"
#include "core/VelDataTypes.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelScript.h"
#include "devtools/VelXmlTree.h"
#include "platform/ado/VelRecordset.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace VelScriptConverterImpl {

using namespace Qt::StringLiterals;

QString SC(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kVersion = u"4.31.02"_s;
const QString kYes = u"是"_s;
const QString kNo = u"否"_s;

// ---- design values ---------------------------------------------------------
//
// A design recordset is read by row number: each column is looked up once
// and each text cell is read where the recordset keeps it, so that the
// document borrows the characters instead of copying them.

class TRows {
public:
  explicit TRows(const TVelRecordset& rs) : Rs(rs), Count(rs.RecordCount()) {}

  const TVelRecordset& Rs;
  const int Count;
  int Row = 0;

  // The column's number; raises when the recordset has no such column.
  // Column names are constants of the code: each is looked up once and
  // then found by its address.
  int Column(const char* name) const {
    size_t slot = size_t((quint64(reinterpret_cast<quintptr>(name)) * 0x9E3779B97F4A7C15ULL) >> 58);
    for (; FColumns[slot].first; slot = (slot + 1) % FColumns.size())
      if (FColumns[slot].first == name) return FColumns[slot].second;
    const int c = Rs.FieldByName(QLatin1StringView(name));
    // A full table (more names than a design recordset has) keeps no more.
    if (++FKnown < FColumns.size()) FColumns[slot] = {name, c};
    return c;
  }
  bool IsNull(const char* column) const { return Rs.IsNullAt(Row, Column(column)); }
  // The cell's text; the empty text for Null.
  QString Text(const char* column) const { return Rs.TextAt(Row, Column(column)); }
  // The cell's characters where they lie (or kept in Owned); empty for Null.
  QStringView View(const char* column, QString& owned) const { return Rs.TextViewOr(Row, Column(column), owned); }
  // The cell's value as text; Null stays Null.
  QVariant Value(const char* column) const {
    const int c = Column(column);
    return Rs.IsNullAt(Row, c) ? QVariant() : QVariant(Rs.TextAt(Row, c));
  }
  // True when the cell holds exactly Fixed (Null differs from every text).
  bool Is(const char* column, QStringView fixed) const {
    const int c = Column(column);
    QStringView v;
    if (Rs.TextViewAt(Row, c, v)) return v == fixed;
    return !Rs.IsNullAt(Row, c) && Rs.TextAt(Row, c) == fixed;
  }

private:
  mutable std::array<std::pair<const char*, int>, 64> FColumns{};
  mutable size_t FKnown = 0;
};

// Parts joined: Null when any part is Null.
QVariant Join(const QVariantList& parts) {
  QString out;
  for (const QVariant& p : parts) {
    if (p.isNull()) return {};
    out += p.toString();
  }
  return out;
}
// An attribute that a Null value leaves out.
void SetAttr(TVelXmlNode& e, QString name, const QVariant& value) {
  if (!value.isNull()) e.SetAttribute(std::move(name), value.toString());
}
// The attribute from a column, borrowing the cell's characters; a Null
// cell leaves it out.
void SetAttr(TVelXmlNode& e, QString name, const TRows& r, const char* column) {
  const int c = r.Column(column);
  QStringView v;
  if (r.Rs.TextViewAt(r.Row, c, v))
    e.SetAttributeView(std::move(name), v);
  else if (!r.Rs.IsNullAt(r.Row, c))
    e.SetAttribute(std::move(name), r.Rs.TextAt(r.Row, c));
}
// The attribute from a column (the empty text for Null) with every
// occurrence of the master table's name as "$MasterTable".
void SetSubstituted(TVelXmlNode& e, QString name, const TRows& r, const char* column, const QString& table) {
  const int c = r.Column(column);
  QStringView v;
  if (!r.Rs.TextViewAt(r.Row, c, v)) {
    QString text = r.Rs.TextAt(r.Row, c);
    if (!table.isEmpty()) text.replace(table, u"$MasterTable"_s, Qt::CaseSensitive);
    e.SetAttribute(std::move(name), std::move(text));
  } else if (table.isEmpty() || !v.contains(table)) {
    e.SetAttributeView(std::move(name), v);
  } else {
    e.SetAttribute(std::move(name), v.toString().replace(table, u"$MasterTable"_s, Qt::CaseSensitive));
  }
}
// Attributes from columns, in order: (attribute, column) pairs.
void SetAttrs(TVelXmlNode& e, const TRows& r, std::initializer_list<std::pair<QString, const char*>> pairs) {
  for (const auto& [name, column] : pairs) SetAttr(e, name, r, column);
}
// The root's first section of that name, added when it has none.
TVelXmlNode& Section(TVelXmlNode& root, const QString& name) {
  TVelXmlNode* e = root.FirstChild(name);
  return e ? *e : root.Add(name);
}
// True when the row's name starts a new run: the first row, and every row
// whose name differs from the current one (Null differs from every name).
bool StartsRun(const TVelXmlNode* current, QVariant& name, const QVariant& rowName) {
  if (current && !name.isNull() && !rowName.isNull() && rowName.toString() == name.toString()) return false;
  name = rowName;
  return true;
}
QString Quoted(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), u"''"_s) + QLatin1Char('\'');
}

// White space and control characters off both ends, or off the end only.
QString TrimmedAll(const QString& s) {
  int b = 0, e = s.size();
  while (b < e && s.at(b) <= QLatin1Char(' ')) ++b;
  while (e > b && s.at(e - 1) <= QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}
QString TrimmedEnd(const QString& s) {
  int e = s.size();
  while (e > 0 && s.at(e - 1) <= QLatin1Char(' ')) --e;
  return s.left(e);
}

// One child element per "key=value" line of Text, as AddKeyValueChildNodes
// adds them: a blank key is "未命名节点"; a key XML cannot hold raises
// before anything is added.
void AddKeyValues(TVelXmlNode& node, const QString& text) {
  if (text.isEmpty()) return;
  TVelKeyValues pairs;
  pairs.SetText(text);
  QStringList names;
  for (int i = 0; i < pairs.Count(); ++i) {
    const QString key = pairs.GetKey(i).trimmed();
    names << (key.isEmpty() ? u"未命名节点"_s : key);
    if (!VelIsXmlName(names.last())) throw EVelError(u"无效的 XML 节点名称：%1"_s.arg(names.last()));
  }
  for (int i = 0; i < pairs.Count(); ++i) node.AddText(names.at(i), pairs.GetValueAt(i));
}

// The Parameters blocks of an action: the plain one, then the one for
// SqlServer, each only when its text is not blank.
void AddParameterBlocks(TVelXmlNode& action, const TRows& r) {
  const QString plain = r.Text("sParameter").trimmed();
  if (!plain.isEmpty()) AddKeyValues(action.Add(u"Parameters"_s), plain);
  const QString server = r.Text("sMSSQLParameter").trimmed();
  if (!server.isEmpty()) {
    TVelXmlNode& p = action.Add(u"Parameters"_s);
    p.SetAttribute(u"UseIn"_s, u"SqlServer"_s);
    AddKeyValues(p, server);
  }
}

void AddDescription(TVelXmlNode& root) {
  root.AddText(u"Descr"_s, u"这里填写功能的详细说明以及功能的需求等"_s);
  TVelXmlNode& history = root.Add(u"ModifyHistories"_s).AddText(u"ModifyHistory"_s, u"这些填写功能的修改情况"_s);
  history.SetAttribute(u"Modifier"_s, u"修改人"_s);
  history.SetAttribute(u"ModifyDate"_s, u"修改日期"_s);
}

EVelError WriteFailed(const QString& fileName, const QString& why) { return EVelError(u"无法写入文件 %1：%2"_s.arg(fileName, why)); }

// The bytes written to a new file beside FileName (".vel-script-…", made
// only by this call) that then takes FileName's place in one step: a
// reader sees the old file or the whole new one, never a part or none, and
// a failed write leaves the old file as it was and nothing beside it. The
// two names are swapped (RENAME_EXCHANGE) and the old file removed after:
// renaming over an existing file makes ext4 start writing the new file's
// data out at once (its guard for files replaced without a flush), which
// made every file of a migration wait for the disk. Where the file system
// cannot swap, a plain rename replaces the old file. No flush to disk per
// file: a migration writes hundreds.
void SaveBytes(const QByteArray& bytes, const QString& fileName) {
  const QFileInfo info(fileName);
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());
  const QByteArray stem = QFile::encodeName(info.absolutePath()) + "/.vel-script-" + QByteArray::number(::getpid()) + '-';
  // The name is free again once a file is in place, so a thread keeps
  // using its last one and moves on only when it is taken (by another
  // thread, or left by a process that ended in between).
  thread_local quint64 serial = 0;
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = stem + QByteArray::number(serial);
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST || attempt == 100) throw WriteFailed(fileName, qt_error_string(errno));
    ++serial;
  }
  // Until the new file has its name, a failure removes it.
  auto fail = [&](const QString& why) {
    ::unlink(temp.constData());
    return WriteFailed(fileName, why);
  };
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      throw fail(qt_error_string(error));
    }
    p += n;
    left -= n;
  }
  if (::close(fd) != 0 && errno != EINTR) throw fail(qt_error_string(errno));
  if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
    // The old entry now has the new file's temporary name.
    if (::unlink(temp.constData()) == 0) return;
    const int error = errno;
    // Not a file (a folder of that name): both go back, nothing is replaced.
    ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    throw fail(error == EISDIR || error == EPERM ? u"文件不能替换"_s : qt_error_string(error));
  }
  if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw fail(qt_error_string(errno));
  // No old file, or a file system that cannot swap names.
  if (::rename(temp.constData(), target.constData()) != 0)
    throw fail(errno == EISDIR ? u"文件不能替换"_s : qt_error_string(errno));
}

// The document written whole before it takes the name FileName.
void SaveDocument(const TVelXmlNode& doc, const QString& fileName) { SaveBytes(VelXmlTreeToBytes(doc), fileName); }

// The part of a "name=value" line before its first "=", and after it.
std::pair<QString, QString> SplitPair(const QString& line) {
  const int at = line.indexOf(QLatin1Char('='));
  if (at < 0) return {QString(), QString()};
  return {line.left(at), line.mid(at + 1)};
}

// The document element of a tree read from a document object.
TVelXmlNode& DocumentElement(TVelXmlNode& doc) {
  for (const auto& c : doc.Children())
    if (c->Kind() == TVelXmlNode::TKind::Element) return *c;
  throw EVelError(u"脚本中没有根节点。"_s);
}

}  // namespace VelScriptConverterImpl

using namespace VelScriptConverterImpl;

TVelScriptConverter::TVelScriptConverter() : FProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')) {}

TVelScriptConverter::~TVelScriptConverter() = default;

const TVelRecordset& TVelScriptConverter::OpenDesignRecordset(const QString& Name) {
  TVelRecordsetPtr& read = FDesign[Name];
  if (!read) {
    if (!FSessionParam.Exists(Name)) {
      FDesign.remove(Name);
      throw EVelError(u"功能设计中缺少“%1”。"_s.arg(Name));
    }
    read = RecordsetFromStream(FSessionParam.GetValue(Name).toByteArray());
  }
  return *read;
}

bool TVelScriptConverter::QueryBySQL(const QString& Sql, TVelRecordsetPtr& Result) {
  Tcio_sys_query proxy(FGlobalParam.GetValue(u"帐套信息.帐套位置"_s).toString());
  // The statement travels alone: the design result stays here.
  FQueryParam.SetValue(u"SqlStr"_s, Sql);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.QueryBySQL(FGlobalParam.Str(), FRecordParam.Str(), FQueryParam.Str(), rstno, rststr, rstrs) != 1) return false;
  Result = VarToRecordset(rstrs);
  if (!Result) Result = TVelRecordset::Create();
  Result->First();
  return true;
}

void TVelScriptConverter::Convert(const QString& FunctionName, const QString& OutputFileName) {
  FFunctionName = FunctionName;
  FOutputFileName = OutputFileName;
  FTableName.clear();
  FFunctionGroup.clear();
  FLookups.clear();
  // The previous conversion's design is let go when this one ends, after
  // this one's memory is taken: freeing a large design first and then
  // taking as much again makes the allocator hand the memory back to the
  // system and fetch it anew on every conversion of a migration.
  QHash<QString, TVelRecordsetPtr> previous;
  previous.swap(FDesign);
  struct TClear {
    QList<QPair<QString, QString>>& L;
    ~TClear() { L.clear(); }
  } clear{FLookups};

  {
    Tcio_sys_design proxy(FGlobalParam.GetValue(u"帐套信息.帐套位置"_s).toString());
    // The request carries the function's name only, not an earlier design.
    FRequestParam.SetValue(u"功能信息.功能名称"_s, FunctionName);
    FSessionParam.Clear();
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.GetFunctionSchema(FGlobalParam.Str(), FRecordParam.Str(), FRequestParam.Str(), rstno, rststr, rstrs) == 0) return;
    FSessionParam.SetStr(rstrs);
  }
  // The recordsets stay open until the file is written: the document
  // borrows their text.
  TVelXmlNode root(u"Function"_s);
  root.SetAttribute(u"Version"_s, kVersion);
  AddDescription(root);
  TVelXmlNode& wildcards = root.Add(u"Wildcards"_s);
  LoadLookups(OpenDesignRecordset(u"Lookup"_s));
  WriteAttribute(root, OpenDesignRecordset(u"Function"_s));
  WriteDatas(root, OpenDesignRecordset(u"Data"_s), OpenDesignRecordset(u"Element"_s));
  WriteButtons(root, OpenDesignRecordset(u"Button"_s));
  WriteNodes(root, OpenDesignRecordset(u"Node"_s));
  WriteHandOverNodes(root, OpenDesignRecordset(u"Button"_s));
  WriteHyperlinks(root, OpenDesignRecordset(u"Hyperlink"_s));
  TVelXmlNode& sessions = root.Add(u"Sessions"_s);
  if (FFunctionGroup == u"功能"_s) WriteSession(sessions, OpenDesignRecordset(u"Element"_s), true);
  WriteSession(sessions, OpenDesignRecordset(u"Element"_s), false);
  WriteGrids(root, OpenDesignRecordset(u"Element"_s));
  WriteReports(root, OpenDesignRecordset(u"Button"_s));
  WriteStatistics(root, OpenDesignRecordset(u"Element"_s));
  WriteTraces(root, OpenDesignRecordset(u"Trace"_s), OpenDesignRecordset(u"Relation"_s));
  WriteParameters(root, OpenDesignRecordset(u"Parameter"_s));
  WriteRelations(root, OpenDesignRecordset(u"Relation"_s));
  WriteLogics(root, OpenDesignRecordset(u"Logic"_s));
  WriteHandOverFunctions(OpenDesignRecordset(u"Capture"_s));
  MergeExistingScript(root);
  TVelXmlNode& master = wildcards.Add(u"Wildcard"_s);
  master.SetAttribute(u"Name"_s, u"MasterTable"_s);
  master.SetAttribute(u"Value"_s, FTableName);
  SaveDocument(root, FOutputFileName);
}

// ---- lookup table, attribute, merge -------------------------------------------

void TVelScriptConverter::LoadLookups(const TVelRecordset& Lookups) {
  TRows r(Lookups);
  QVariant kept;
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    const QVariant function = r.Value("sFunction");
    const QVariant slave = r.Value("sSlaveField"), master = r.Value("sMasterField");
    const QString pair = Join({slave, u"="_s, master}).toString();
    const bool differs = kept.isNull() || function.isNull() || function.toString() != kept.toString();
    if (r.Row == 0 || differs) {
      kept = function;
      const QVariant value =
          Join({function, u"/"_s, r.Value("sMasterTable"), u"."_s, master, u" LIKE "_s,
                slave.isNull() ? QVariant() : QVariant(Quoted(u"%$"_s + slave.toString() + u"%"_s)), u"/"_s, pair});
      FLookups << qMakePair(slave.toString(), value.toString());
    } else {
      FLookups.last().second += QLatin1Char(';') + pair;
    }
  }
}

void TVelScriptConverter::WriteAttribute(TVelXmlNode& Root, const TVelRecordset& Functions) {
  TVelXmlNode& a = Root.Add(u"Attribute"_s);
  static const std::pair<QString, const char*> kChildren[] = {
      {u"System"_s, "sSystem"},   {u"Function"_s, "sFunction"}, {u"Caption"_s, "sCaption"},
      {u"Kind"_s, "sKind"},       {u"Level"_s, "iLevel"},       {u"Catalog"_s, "sCatalog"},
      {u"Group"_s, "sGroup"},     {u"ClassName"_s, "sClassName"}, {u"Hint"_s, "sHint"}};
  const TRows f(Functions);
  for (const auto& [child, column] : kChildren) a.AddText(child, f.Count == 0 ? QString() : f.Text(column));
  // The data the function is catalogued under, so that filing the script
  // keeps it also when its data design has no elements.
  const TRows data(OpenDesignRecordset(u"Data"_s));
  if (data.Count > 0 && !data.IsNull("sName")) a.AddText(u"DataName"_s, data.Text("sName"));
  FFunctionGroup = f.Count == 0 ? QString() : f.Text("sGroup");
}

// The function's script in the program's Script folder, named by its
// catalogue parameter (a plain file name only), gives the data, node,
// session and grid sections.
void TVelScriptConverter::MergeExistingScript(TVelXmlNode& Root) {
  const TRows functions(OpenDesignRecordset(u"Function"_s));
  if (functions.Count == 0 || functions.IsNull("sParameter")) return;
  const QString name = functions.Text("sParameter");
  if (name.isEmpty() || VelSafeFileName(name) != name || name == u"."_s || name == u".."_s) return;
  const QString file = FProgramFolder + u"Script/"_s + name;
  if (!QFileInfo(file).isFile()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(u"无法读取文件“%1”：%2"_s.arg(file, f.errorString()));
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(FGlobalParam.Str());
  const QString folder = QFileInfo(FOutputFileName).absolutePath() + QLatin1Char('/');
  const QDomDocument existing = VelParseXml(scripts.Update(VelDecodeXmlBytes(f.readAll()), folder));
  const QDomElement source = existing.documentElement();
  // Each section replaces the one of that name (or is added); a section
  // the script lacks comes out empty.
  for (const char* section : {"Datas", "Nodes", "Sessions", "Grids"}) {
    const QString tag = QString::fromLatin1(section);
    const QDomElement from = source.firstChildElement(tag);
    std::unique_ptr<TVelXmlNode> node = from.isNull() ? std::make_unique<TVelXmlNode>(tag) : VelXmlTreeFromDom(from);
    if (const TVelXmlNode* old = Root.FirstChild(tag))
      Root.Replace(old, std::move(node));
    else
      Root.Append(std::move(node));
  }
}

// ---- data, sessions, grids, statistics ----------------------------------------

QStringList TVelScriptConverter::KeyFields() {
  // The function's "记录定位" statement names the key fields, when the
  // function has exactly one. The design answer holds every logic row of
  // the function, so no statement goes to the server for it.
  TRows r(OpenDesignRecordset(u"Logic"_s));
  int found = -1;
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (!r.Is("sAction", u"记录定位")) continue;
    if (found >= 0) return {};
    found = r.Row;
  }
  if (found < 0) return {};
  r.Row = found;
  QString text = r.Text("sParameter").toLower();
  const int where = text.indexOf(u"where"_s);
  text = where >= 0 ? text.mid(where + 5) : text.mid(4);
  static const QRegularExpression andWord(QStringLiteral("\\band\\b"));
  QStringList keys;
  for (const QString& piece : text.split(andWord)) {
    const int eq = piece.indexOf(QLatin1Char('='));
    keys << (eq < 0 ? QString() : piece.left(eq).trimmed());
  }
  return keys;
}

void TVelScriptConverter::WriteDatas(TVelXmlNode& Root, const TVelRecordset& Data, const TVelRecordset& Elements) {
  TVelXmlNode& data = Root.Add(u"Datas"_s).Add(u"Data"_s);
  if (Data.IsEmpty() || Elements.IsEmpty()) return;
  const QStringList keys = KeyFields();
  const TRows d(Data);
  FTableName = d.Text("sTable");
  SetAttrs(data, d, {{u"Kind"_s, "sKind"}, {u"Caption"_s, "sCaption"}, {u"Name"_s, "sName"}});
  data.SetAttribute(u"TableName"_s, u"$MasterTable"_s);
  SetAttr(data, u"Sheet"_s, d, "sSheet");
  TVelXmlNode& elements = data.Add(u"Elements"_s);
  TRows r(Elements);
  QString owned;
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    TVelXmlNode& e = elements.Add(u"Element"_s);
    e.ReserveAttributes(27);
    SetAttrs(e, r,
             {{u"Caption"_s, "sCaption"},
              {u"Hint"_s, "sHint"},
              {u"AllowEmpty"_s, "sAllowEmpty"},
              {u"Visible"_s, "sVisible"},
              {u"Enabled"_s, "sEnabled"},
              {u"Lock"_s, "sLock"}});
    SetSubstituted(e, u"TableName"_s, r, "sTableName", FTableName);
    SetAttr(e, u"FieldName"_s, r, "sFieldName");
    SetSubstituted(e, u"FullName"_s, r, "sFullName", FTableName);
    SetAttrs(e, r, {{u"DataType"_s, "sDataType"}, {u"MaxLength"_s, "iLength"}, {u"Precision"_s, "iPrecision"}});
    const QStringView field = r.View("sFieldName", owned);
    bool key = false;
    for (const QString& k : keys) key = key || (!k.isEmpty() && field.compare(k, Qt::CaseInsensitive) == 0);
    e.SetAttribute(u"IsAK"_s, key ? kYes : kNo);
    e.SetAttribute(u"IsIndex"_s, kNo);
    SetAttrs(e, r,
             {{u"Postfix"_s, "sPostfix"},
              {u"Group"_s, "sGroup"},
              {u"Section"_s, "sSection"},
              {u"Attribute"_s, "sAttribute"},
              {u"Match"_s, "sMatch"},
              {u"Default"_s, "sDefault"},
              {u"DropDown"_s, "sDropDown"},
              {u"SeqNo"_s, "sSeqNo"},
              {u"Reference"_s, "sReference"},
              {u"Plugin"_s, "sPlugin"},
              {u"Range"_s, "sRange"},
              {u"Formula"_s, "sFormula"},
              {u"Remark"_s, "sRemark"}});
  }
  data.AddText(u"SqlString"_s, d.Text("sSql"));
}

void TVelScriptConverter::WriteSession(TVelXmlNode& Sessions, const TVelRecordset& Elements, bool RecordForm) {
  TVelXmlNode& session = Sessions.Add(u"Session"_s);
  session.SetAttribute(u"Name"_s, RecordForm ? u"GAF"_s : u"GBF"_s);
  if (Elements.IsEmpty()) return;
  TRows r(Elements);
  auto qualifies = [&] {
    if (r.Is("sSection", u"内部")) return false;
    return RecordForm || !r.Is("sMatch", u"");
  };
  // The groups in the order they first appear, each with its rows.
  QStringList groups;
  QList<QList<int>> rows;
  QString owned;
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (!qualifies()) continue;
    const QStringView group = r.View("sGroup", owned);
    if (group == u"扩展信息") continue;
    // A group that differs from an earlier one only in capitals is left
    // out, with its rows.
    qsizetype at = -1;
    for (qsizetype i = 0; i < groups.size(); ++i)
      if (groups.at(i) == group) {
        at = i;
        break;
      }
    if (at < 0) {
      bool known = false;
      for (const QString& g : groups) known = known || g.compare(group, Qt::CaseInsensitive) == 0;
      if (known) continue;
      groups << group.toString();
      rows << QList<int>();
      at = groups.size() - 1;
    }
    rows[at] << r.Row;
  }
  for (qsizetype gi = 0; gi < groups.size(); ++gi) {
    TVelXmlNode& g = session.Add(u"Group"_s);
    g.SetAttribute(u"Caption"_s, groups.at(gi));
    for (const int row : rows.at(gi)) {
      r.Row = row;
      TVelXmlNode& item = g.Add(u"Item"_s);
      item.ReserveAttributes(21);
      SetAttrs(item, r, {{u"Caption"_s, "sCaption"}, {u"Hint"_s, "sHint"}});
      SetSubstituted(item, u"TableName"_s, r, "sTableName", FTableName);
      SetAttr(item, u"FieldName"_s, r, "sFieldName");
      if (!RecordForm) SetAttr(item, u"Match"_s, r, "sMatch");
      item.SetAttribute(u"ColSpan"_s, u"1"_s);
      item.SetAttribute(u"RowSpan"_s, u"1"_s);
      SetAttrs(item, r,
               {{u"AllowEmpty"_s, "sAllowEmpty"},
                {u"Enabled"_s, "sEnabled"},
                {u"Visible"_s, "sVisible"},
                {u"Default"_s, "sDefault"},
                {u"Formula"_s, "sFormula"},
                {u"Postfix"_s, "sPostfix"}});
      if (RecordForm) SetAttr(item, u"Lock"_s, r, "sLock");
      SetAttrs(item, r, {{u"MaxLength"_s, "iLength"}, {u"Precision"_s, "iPrecision"}, {u"DataDicName"_s, "sDropDown"}});
      if (RecordForm) SetAttr(item, u"SequenceNo"_s, r, "sSeqNo");
      SetAttr(item, u"DataType"_s, r, "sDataType");
      item.SetAttribute(u"EditClassName"_s, QString());
      WriteLookup(item, r.View("sFieldName", owned));
    }
  }
}

void TVelScriptConverter::WriteLookup(TVelXmlNode& Item, QStringView FieldName) const {
  for (const auto& [name, value] : FLookups) {
    if (FieldName.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (value.trimmed().isEmpty()) return;
    QStringList pieces;
    SplitWideText(value, QLatin1Char('/'), pieces);
    if (pieces.size() != 3) return;
    TVelXmlNode& lookup = Item.Add(u"Lookup"_s);
    lookup.AddText(u"SrcFunction"_s, pieces.at(0));
    lookup.AddText(u"WhereStr"_s, pieces.at(1));
    TVelXmlNode& mappings = lookup.Add(u"Mappings"_s);
    QStringList maps;
    SplitWideText(pieces.at(2), QLatin1Char(';'), maps);
    for (const QString& m : maps) {
      const int at = m.indexOf(QLatin1Char('='));
      TVelXmlNode& mapping = mappings.Add(u"Mapping"_s);
      mapping.SetAttribute(u"FieldName"_s, at < 0 ? m : m.left(at));
      mapping.SetAttribute(u"Source"_s, at < 0 ? QString() : m.mid(at + 1));
    }
    return;
  }
}

void TVelScriptConverter::WriteGrids(TVelXmlNode& Root, const TVelRecordset& Elements) {
  TVelXmlNode& grid = Root.Add(u"Grids"_s).Add(u"Grid"_s);
  grid.SetAttribute(u"Name"_s, u"Default"_s);
  if (Elements.IsEmpty()) return;
  TVelXmlNode& columns = grid.Add(u"Columns"_s);
  static const QString kDigits[] = {u"0"_s, u"1"_s, u"2"_s};
  TRows r(Elements);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    const TVelDataType type = DataTypeFromName(r.Text("sDataType"));
    TVelXmlNode& c = columns.Add(u"Column"_s);
    c.ReserveAttributes(17);
    SetSubstituted(c, u"Name"_s, r, "sFullName", FTableName);
    SetAttrs(c, r, {{u"Caption"_s, "sCaption"}, {u"DataType"_s, "sDataType"}, {u"Length"_s, "iLength"}});
    // A missing precision counts as none.
    const int p = r.Column("iPrecision");
    const qint64 precision = r.Rs.IsNullAt(r.Row, p) ? 0 : r.Rs.IntegerAt(r.Row, p);
    c.SetAttribute(u"Precision"_s, precision >= 0 && precision <= 2 ? kDigits[precision] : QString::number(qMin<qint64>(precision, 2)));
    c.SetAttribute(u"Alignment"_s, IsNumericDataType(type) ? u"右对齐"_s : u"左对齐"_s);
    const bool sum = type == dtInteger || type == dtQuantity || type == dtCurrency;
    c.SetAttribute(u"SumType"_s, sum ? u"合计"_s : QString());
    c.SetAttribute(u"Sort"_s, QString());
    c.SetAttribute(u"Width"_s, u"80"_s);
    SetAttr(c, u"Visible"_s, r, "sVisible");
    c.SetAttribute(u"MultiColumn"_s, kNo);
    c.SetAttribute(u"CanBeSave"_s, r.Is("sSection", u"内部") ? kNo : kYes);
    for (const QString& flag : {u"HideWhenZero"_s, u"BlueWhenPositive"_s, u"RedWhenNegative"_s}) c.SetAttribute(flag, kNo);
  }
}

void TVelScriptConverter::WriteStatistics(TVelXmlNode& Root, const TVelRecordset& Elements) {
  TVelXmlNode& statistics = Root.Add(u"Statistics"_s);
  TVelXmlNode& groupBys = statistics.Add(u"GroupBys"_s);
  TVelXmlNode& results = statistics.Add(u"Results"_s);
  TRows r(Elements);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (r.Is("sSection", u"内部")) continue;
    const TVelDataType type = DataTypeFromName(r.Text("sDataType"));
    if (type == dtString || type == dtLongString || type == dtDate || type == dtTime) {
      TVelXmlNode& g = groupBys.Add(u"GroupBy"_s);
      SetSubstituted(g, u"Name"_s, r, "sFullName", FTableName);
      SetAttr(g, u"Caption"_s, r, "sCaption");
      SetSubstituted(g, u"TableName"_s, r, "sTableName", FTableName);
      SetAttr(g, u"FieldName"_s, r, "sFieldName");
    } else if (type == dtInteger || type == dtQuantity || type == dtCurrency) {
      TVelXmlNode& res = results.Add(u"Result"_s);
      SetSubstituted(res, u"Name"_s, r, "sFullName", FTableName);
      SetAttr(res, u"Caption"_s, r, "sCaption");
      res.SetAttribute(u"SumType"_s, u"合计"_s);
    }
  }
}

// ---- buttons, nodes, hyperlinks, reports ----------------------------------------

namespace VelScriptConverterImpl {
bool IsHandOver(const TRows& r) {
  QString owned;
  return r.View("sClass", owned).compare(u"TVelCapture", Qt::CaseInsensitive) == 0;
}
}  // namespace VelScriptConverterImpl

void TVelScriptConverter::WriteButtons(TVelXmlNode& Root, const TVelRecordset& Buttons) {
  TVelXmlNode& buttons = Root.Add(u"Buttons"_s);
  bool printWritten = false;
  TRows r(Buttons);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (IsHandOver(r)) continue;
    const bool print = r.Is("sGroup", u"打印");
    if (print && printWritten) continue;
    printWritten = printWritten || print;
    TVelXmlNode& b = buttons.Add(u"Button"_s);
    if (print)
      b.SetAttribute(u"Caption"_s, u"打印"_s);
    else if (r.Is("sDropDown", u"否"))
      SetAttr(b, u"Caption"_s, r, "sGroup");
    else
      SetAttr(b, u"Caption"_s, Join({r.Value("sGroup"), u"\\"_s, r.Value("sCaption")}));
    SetAttrs(b, r, {{u"Hint"_s, "sHint"}, {u"ClassName"_s, "sClass"}, {u"Default"_s, "sDefault"}, {u"Visible"_s, "sEnabled"}});
    AddParameterBlocks(b, r);
  }
}

void TVelScriptConverter::WriteNodes(TVelXmlNode& Root, const TVelRecordset& Nodes) {
  TVelXmlNode& nodes = Section(Root, u"Nodes"_s);
  TRows r(Nodes);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    TVelXmlNode& n = nodes.Add(u"Node"_s);
    SetAttr(n, u"Caption"_s, Join({r.Value("sGroup"), u"\\"_s, r.Value("sCaption")}));
    SetAttrs(n, r,
             {{u"Hint"_s, "sHint"},
              {u"ClassName"_s, "sClass"},
              {u"CanBeRemind"_s, "sRemindFlag"},
              {u"Default"_s, "sDefault"},
              {u"Visible"_s, "sEnabled"}});
    AddParameterBlocks(n, r);
  }
}

void TVelScriptConverter::WriteHyperlinks(TVelXmlNode& Root, const TVelRecordset& Hyperlinks) {
  TVelXmlNode& links = Root.Add(u"Hyperlinks"_s);
  TRows r(Hyperlinks);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    TVelXmlNode& h = links.Add(u"Hyperlink"_s);
    SetAttrs(h, r, {{u"FieldName"_s, "sCaption"}, {u"Hint"_s, "sHint"}, {u"ClassName"_s, "sClass"}, {u"Visible"_s, "sEnabled"}});
    AddParameterBlocks(h, r);
  }
}

void TVelScriptConverter::WriteReports(TVelXmlNode& Root, const TVelRecordset& Buttons) {
  TVelXmlNode& reports = Root.Add(u"Reports"_s);
  TRows r(Buttons);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (!r.Is("sGroup", u"打印")) continue;
    TVelXmlNode& rep = reports.Add(u"Report"_s);
    SetAttrs(rep, r, {{u"Caption"_s, "sCaption"}, {u"Hint"_s, "sHint"}});
    rep.SetAttribute(u"ClassName"_s, QString());
    rep.SetAttribute(u"Visible"_s, kYes);
    AddParameterBlocks(rep, r);
    rep.Add(u"Content"_s);
  }
}

// ---- traces, parameters, relations, logics ----------------------------------------

void TVelScriptConverter::WriteTraces(TVelXmlNode& Root, const TVelRecordset& Traces, const TVelRecordset& Relations) {
  TVelXmlNode& traces = Root.Add(u"Traces"_s);
  TRows t(Traces), rel(Relations);
  for (t.Row = 0; t.Row < t.Count; ++t.Row) {
    const QString relation = t.Text("sName");
    const bool record = t.Text("sKind").trimmed() == u"1"_s;
    QString where, lastTable;
    for (rel.Row = 0; rel.Row < rel.Count; ++rel.Row) {
      if (!rel.Is("sFieldLevel", u"关键") || rel.IsNull("sName") || rel.Text("sName") != relation) continue;
      const QString master = rel.Text("sMasterTable"), masterField = rel.Text("sMasterField");
      const QString slave = rel.Text("sSlaveTable"), slaveField = rel.Text("sSlaveField");
      where += where.isEmpty() ? u"WHERE "_s : u" AND "_s;
      if (record)
        where += slave + QLatin1Char('.') + slaveField + u" = "_s + Quoted(u"$"_s + master + QLatin1Char('_') + masterField);
      else
        where += master + QLatin1Char('.') + masterField + u" = "_s + Quoted(u"$"_s + slave + QLatin1Char('_') + slaveField);
      lastTable = record ? slave : master;
    }
    if (where.isEmpty()) continue;
    if (!t.Is("sSheet", u"")) where += u" AND "_s + lastTable + u".hSheet = "_s + Quoted(t.Text("sSheet"));
    TVelXmlNode& e = traces.Add(u"Trace"_s);
    const QString caption = t.Text("sCaption");
    e.SetAttribute(u"Caption"_s, caption.mid(caption.lastIndexOf(QLatin1Char('\\')) + 1));
    SetAttr(e, u"Function"_s, t, "sFunction");
    e.SetAttribute(u"Action"_s, u"查询"_s);
    e.SetAttribute(u"Kind"_s, record ? u"记录"_s : u"实体"_s);
    e.Add(u"Parameters"_s).AddText(u"WhereStr"_s, where);
  }
}

void TVelScriptConverter::WriteParameters(TVelXmlNode& Root, const TVelRecordset& Parameters) {
  TVelXmlNode& params = Root.Add(u"Parameters"_s);
  TRows r(Parameters);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (r.Text("sType") == u"内部"_s) continue;
    TVelXmlNode& p = params.Add(u"Parameter"_s);
    SetAttrs(p, r,
             {{u"Type"_s, "sType"},
              {u"Name"_s, "sName"},
              {u"Value"_s, "sValue"},
              {u"Reference"_s, "sReference"},
              {u"Hint"_s, "sDescr"}});
  }
}

void TVelScriptConverter::WriteRelations(TVelXmlNode& Root, const TVelRecordset& Relations) {
  TVelXmlNode& relations = Root.Add(u"Relations"_s);
  TVelXmlNode* current = nullptr;
  QVariant name;
  TRows r(Relations);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    const QVariant rowName = r.Value("sName");
    if (StartsRun(current, name, rowName)) {
      current = &relations.Add(u"Relation"_s);
      current->SetAttribute(u"Name"_s, rowName.toString());
      SetAttrs(*current, r,
               {{u"MasterData"_s, "sMasterData"},
                {u"SlaveData"_s, "sSlaveData"},
                {u"Mode"_s, "sMode"},
                {u"Level"_s, "sLevel"},
                {u"Message"_s, "sMessage"}});
    }
    TVelXmlNode& item = current->Add(u"Item"_s);
    SetAttrs(item, r,
             {{u"MasterTable"_s, "sMasterTable"},
              {u"MasterField"_s, "sMasterField"},
              {u"SlaveTable"_s, "sSlaveTable"},
              {u"SlaveField"_s, "sSlaveField"},
              {u"Level"_s, "sFieldLevel"}});
  }
}

void TVelScriptConverter::WriteLogics(TVelXmlNode& Root, const TVelRecordset& Logics) {
  TVelXmlNode& logics = Section(Root, u"Logics"_s);
  TVelXmlNode* current = nullptr;
  QVariant name;
  TRows r(Logics);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    const QVariant action = r.Value("sAction");
    if (StartsRun(current, name, action)) {
      current = &logics.Add(u"Logic"_s);
      current->SetAttribute(u"Name"_s, action.toString());
    }
    TVelXmlNode& step = current->Add(u"Step"_s);
    SetAttrs(step, r, {{u"Type"_s, "sType"}, {u"Level"_s, "sLevel"}, {u"Enabled"_s, "sEnabled"}});
    step.AddText(u"If"_s, TrimmedAll(r.Text("sIf")));
    step.AddText(u"Parameter"_s, TrimmedEnd(r.Text("sParameter")));
    const QString server = r.Text("sMSSQLParameter");
    if (!TrimmedAll(server).isEmpty()) step.AddText(u"Parameter"_s, TrimmedEnd(server)).SetAttribute(u"UseIn"_s, u"SqlServer"_s);
    step.AddText(u"Message"_s, TrimmedAll(r.Text("sMessage")));
  }
}

// ---- hand-overs -------------------------------------------------------------------

void TVelScriptConverter::WriteHandOverNodes(TVelXmlNode& Root, const TVelRecordset& Buttons) {
  TVelXmlNode& nodes = Section(Root, u"Nodes"_s);
  TRows r(Buttons);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    if (!IsHandOver(r)) continue;
    TVelXmlNode& n = nodes.Add(u"Node"_s);
    SetAttr(n, u"Caption"_s, Join({u"交接\\"_s, r.Value("sCaption")}));
    SetAttrs(n, r, {{u"Hint"_s, "sHint"}, {u"ClassName"_s, "sClass"}});
    n.SetAttribute(u"CanBeRemind"_s, kNo);
    n.SetAttribute(u"Default"_s, kNo);
    SetAttr(n, u"Visible"_s, r, "sEnabled");
    n.Add(u"Parameters"_s)
        .AddText(u"TargetFunction"_s, Join({r.Value("sFunction"), u"-交接-"_s, r.Value("sCaption")}).toString());
  }
}

// Beside the main file: its name without ".txt", "-交接-", the caption made
// one file name (the hand-over's number when it has none), ".txt".
QString TVelScriptConverter::HandOverFileName(const QVariant& Caption, int Index) const {
  QString base = FOutputFileName;
  if (base.endsWith(u".txt"_s, Qt::CaseInsensitive)) base.chop(4);
  QString part = Caption.isNull() ? QString() : VelSafeFileName(Caption.toString());
  if (part.isEmpty() || part.count(QLatin1Char('.')) == part.size()) part = QString::number(Index + 1);
  return base + u"-交接-"_s + part + u".txt"_s;
}

void TVelScriptConverter::WriteHandOverFunctions(const TVelRecordset& Captures) {
  TRows r(Captures);
  for (r.Row = 0; r.Row < r.Count; ++r.Row) {
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(FGlobalParam.Str());
    const std::unique_ptr<TVelXmlNode> doc = VelXmlTreeFromDom(VelParseXml(scripts.Update(r.Text("sXml"), QString())));
    TVelXmlNode& root = DocumentElement(*doc);
    // The hand-over's own catalogue entry replaces whatever the stored
    // script said of itself.
    for (const QString& own : {u"Attribute"_s, u"Descr"_s, u"ModifyHistories"_s}) root.RemoveAll(own);
    const QString name = Join({r.Value("sFunction"), u"-交接-"_s, r.Value("sCaption")}).toString();
    TVelXmlNode& a = root.Add(u"Attribute"_s);
    const std::pair<QString, QString> kChildren[] = {{u"System"_s, r.Text("sSystem")},
                                                     {u"Function"_s, name},
                                                     {u"Caption"_s, QString(name).replace(QLatin1Char('-'), QLatin1Char('\\'))},
                                                     {u"Kind"_s, u"数据交接"_s},
                                                     {u"Level"_s, u"1"_s},
                                                     {u"Catalog"_s, u"模型"_s},
                                                     {u"Group"_s, u"会话"_s},
                                                     {u"ClassName"_s, u"Tfrm_sys_capture"_s},
                                                     {u"Hint"_s, QString()}};
    for (const auto& [child, text] : kChildren) a.AddText(child, text);
    AddDescription(root);
    if (!root.FirstChild(u"Buttons")) root.Add(u"Buttons"_s);
    TVelXmlNode& mappings = root.Add(u"Mappings"_s);
    SetAttrs(mappings, r, {{u"TargetFunction"_s, "sFunction"}, {u"TargetAction"_s, "sAction"}});
    // A field named again keeps the source of its first line.
    QHash<QString, QString> first;
    for (const QString& line : r.Text("sMapping").split(QRegularExpression(u"\r\n|\n|\r"_s), Qt::SkipEmptyParts)) {
      const auto [field, source] = SplitPair(line);
      if (!first.contains(field)) first.insert(field, source);
      TVelXmlNode& m = mappings.Add(u"Mapping"_s);
      m.SetAttribute(u"FieldName"_s, field);
      m.SetAttribute(u"Source"_s, first.value(field));
    }
    TVelRecordsetPtr logic;
    const QString sql = SC(" SELECT   '查询' as sAction, sType, sIf, sParameter, sMSSQLParameter, sMessage, sLevel, sEnabled  "
                          "FROM     sys_logic    WHERE    sFunction = ") +
                        VelSqlLiteral(r.Text("sSrcFunction")) + u" AND      sAction   = "_s +
                        VelSqlLiteral(r.Text("sSrcLogic")) + u" ORDER BY sOrder"_s;
    if (!QueryBySQL(sql, logic)) return;
    WriteLogics(root, *logic);
    VelSortHandOverSections(root);
    SaveDocument(*doc, HandOverFileName(r.Value("sCaption"), r.Row));
  }
}

void VelSortHandOverSections(TVelXmlNode& Root) {
  static const QString kOrder[] = {u"Descr"_s,     u"ModifyHistories"_s, u"Attribute"_s, u"Datas"_s, u"Buttons"_s,
                                   u"Nodes"_s,     u"Hyperlinks"_s,      u"Sessions"_s,  u"Grids"_s, u"Parameters"_s,
                                   u"Relations"_s, u"Mappings"_s,        u"Logics"_s};
  auto indexOf = [&](auto&& matches, bool last) -> qsizetype {
    const auto& c = Root.Children();
    for (size_t k = 0; k < c.size(); ++k) {
      const size_t i = last ? c.size() - 1 - k : k;
      if (matches(*c[i])) return qsizetype(i);
    }
    return -1;
  };
  std::vector<std::unique_ptr<TVelXmlNode>> named;
  for (const QString& name : kOrder) {
    const qsizetype i = indexOf([&](const TVelXmlNode& n) { return n.IsElement(name); }, false);
    if (i >= 0) named.push_back(Root.TakeAt(size_t(i)));
  }
  std::vector<std::unique_ptr<TVelXmlNode>> rest;
  const auto isElement = [](const TVelXmlNode& n) { return n.Kind() == TVelXmlNode::TKind::Element; };
  for (qsizetype i = indexOf(isElement, true); i >= 0; i = indexOf(isElement, true)) rest.push_back(Root.TakeAt(size_t(i)));
  for (auto& e : named) Root.Append(std::move(e));
  for (auto& e : rest) Root.Append(std::move(e));
}
