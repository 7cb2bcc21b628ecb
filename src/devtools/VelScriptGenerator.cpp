/*
 * Fills a text template with the rows of a design recordset and writes the result as a script
 * file. Gen picks and reads the template; GenOutputs copies its lines with their $names replaced
 * and hands each block between "gen:" and "end_gen" to the routine registered under the block's
 * name. Routines and wildcard evaluators share FRow, the row that Text reads, so whoever walks the
 * rows also decides which row later wildcards see. After a walk FRow normally rests on the last
 * row, but on the first after GenDateQueryNode.
 */
#include "devtools/VelScriptGenerator.h"

#include "base/VelError.h"
#include "core/VelDataSchema.h"
#include "core/VelDataTypes.h"
#include "core/VelSelectSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "core/utl_public.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace VelScriptGeneratorImpl {

QString SG(const char* utf8) { return QString::fromUtf8(utf8); }

// One chooser for the whole process, held in a function-local static so that it exists at first
// use, whatever the order of static initialisation.
TVelScriptGenChoice& Choice() {
  static TVelScriptGenChoice choice;
  return choice;
}

// Process-wide fallback: it counts only for a generator whose own FPatternFolder is empty.
QString& PatternFolder() {
  static QString folder;
  return folder;
}

// With no chooser installed the first item is taken, so generation also runs unattended; false
// means nothing was chosen, and callers then produce no output.
bool Choose(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value) {
  if (Choice()) return Choice()(Caption, Prompt, Items, Value);
  if (Items.isEmpty()) return false;
  Value = Items.first();
  return true;
}

// The text of a template: by its byte-order mark, else GB18030.
QString DecodeTemplate(const QByteArray& Bytes) {
  // A mark left in the text as U+FEFF would become part of the first line, where it would keep a
  // "gen:" from being recognised.
  if (const auto encoding = QStringConverter::encodingForData(Bytes)) {
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(Bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  return AnsiDecode(Bytes);
}

QStringList SplitLines(const QString& Text) {
  QString text = Text;
  text.replace(SG("\r\n"), SG("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // A final line break ends the last line, it does not start another.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The data type of a name, or -1 when the table does not know it.
int TypeOf(const QString& Name) {
  // DataTypeFromName raises for an unknown name. Answering -1 instead lets a row with such a type
  // fail the type tests without ending the whole generation.
  try {
    return DataTypeFromName(Name);
  } catch (const EVelError&) {
    return -1;
  }
}

}  // namespace VelScriptGeneratorImpl

using VelScriptGeneratorImpl::SG;

void SetVelScriptGenChoice(TVelScriptGenChoice Choice) { VelScriptGeneratorImpl::Choice() = std::move(Choice); }

void SetVelScriptPatternFolder(const QString& Folder) { VelScriptGeneratorImpl::PatternFolder() = Folder; }

// Ties the names a template may use to their methods. A "gen:" name that is not registered raises
// in RunGenRoutine, while an unknown wildcard just stays in the line. Names are stored in lower
// case, so lookups must lower theirs too.
TVelScriptGenerator::TVelScriptGenerator() {
  RegisterWildcardEval(SG("function_name"), &TVelScriptGenerator::EvalFunctionName);
  RegisterWildcardEval(SG("sql_string"), &TVelScriptGenerator::EvalSqlString);
  RegisterWildcardEval(SG("voucher_head_sqlstring"), &TVelScriptGenerator::EvalVoucherHeadSqlString);
  RegisterWildcardEval(SG("grid_sum_type"), &TVelScriptGenerator::EvalGridSumType);
  RegisterWildcardEval(SG("ak_where"), &TVelScriptGenerator::EvalAkWhere);
  RegisterGenRoutine(SG("element"), &TVelScriptGenerator::GenElement);
  RegisterGenRoutine(SG("grid_column"), &TVelScriptGenerator::GenElement);
  RegisterGenRoutine(SG("grid_head_column"), &TVelScriptGenerator::GenGridHeadColumn);
  RegisterGenRoutine(SG("classify_node"), &TVelScriptGenerator::GenClassifyNode);
  RegisterGenRoutine(SG("statistics_groupby"), &TVelScriptGenerator::GenStatisticsGroupBy);
  RegisterGenRoutine(SG("statistics_result"), &TVelScriptGenerator::GenStatisticsResult);
  RegisterGenRoutine(SG("gaf"), &TVelScriptGenerator::GenGaf);
  RegisterGenRoutine(SG("gbf"), &TVelScriptGenerator::GenGbf);
  RegisterGenRoutine(SG("date_query_node"), &TVelScriptGenerator::GenDateQueryNode);
}

void TVelScriptGenerator::RegisterGenRoutine(const QString& Name, TVelScriptGen Gen) { FGenRoutines[Name.toLower()] = Gen; }

void TVelScriptGenerator::RegisterWildcardEval(const QString& Wildcard, TVelWildcardEval Eval) {
  // function_name, sql_string and voucher_head_sqlstring keep their value.
  const bool keep = Eval == &TVelScriptGenerator::EvalFunctionName || Eval == &TVelScriptGenerator::EvalSqlString ||
                    Eval == &TVelScriptGenerator::EvalVoucherHeadSqlString;
  // The flag makes GetWildcardValue store the first result as a fixed value. An evaluator that
  // depends on the current row, such as EvalGridSumType, must not be kept, or each later row would
  // repeat the first row's answer.
  FWildcardEvals[Wildcard.toLower()] = TKeep{Eval, keep};
}

void TVelScriptGenerator::SetWildcardValue(const QString& Name, const QString& Value) { FWildcardValues[Name.toLower()] = Value; }

void TVelScriptGenerator::Gen(const QString& FunctionName, const QString& FileName, const TVelRecordsetPtr& Elements) {
  // Only a default: GetWildcardValue looks at the recordset first, so a column of this name wins.
  SetWildcardValue(SG("sys_element_sIndex"), SG("否"));
  FFunctionName = FunctionName;
  // A null recordset becomes an empty one, because the evaluators and loops use FDataSet without
  // testing it.
  FDataSet = Elements ? Elements : TVelRecordset::Create();
  FRow = 0;
  FInputs.clear();
  FOutputs.clear();
  const QString name = GetTemplateFileName();
  // No template chosen: the run ends quietly and the output file is not touched.
  if (name.isEmpty()) return;
  QFile in(name);
  if (!in.open(QIODevice::ReadOnly)) throw EVelError(SG("不能读取模板文件“%1”。").arg(QDir::toNativeSeparators(name)));
  FInputs = VelScriptGeneratorImpl::SplitLines(VelScriptGeneratorImpl::DecodeTemplate(in.readAll()));
  AddSystemFieldWildcards();
  // All lines are produced before the output file is opened, since opening truncates it; an error
  // raised by a routine thus leaves an existing file as it was.
  GenOutputs();
  QFile out(FileName);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EVelError(SG("不能写入文件“%1”。").arg(QDir::toNativeSeparators(FileName)));
  QByteArray bytes;
  for (const QString& line : FOutputs) bytes += AnsiEncode(line) + "\r\n";
  if (out.write(bytes) != bytes.size()) throw EVelError(SG("不能写入文件“%1”。").arg(QDir::toNativeSeparators(FileName)));
}

// The folder is the generator's own, else the process-wide one, else Pattern beside the program. A
// single template is taken without asking; several are offered by name without their suffix, which
// is added again to the chosen one. An empty result means the choice was declined.
QString TVelScriptGenerator::GetTemplateFileName() {
  QString folder = FPatternFolder.isEmpty() ? VelScriptGeneratorImpl::PatternFolder() : FPatternFolder;
  if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + SG("/Pattern");
  const QDir dir(folder);
  QStringList names = dir.entryList({SG("业务功能-*.txt")}, QDir::Files, QDir::Name);
  if (names.isEmpty()) throw EVelError(SG("未能发现模板文件，不能进行脚本的生成。"));
  if (names.size() == 1) return dir.filePath(names.first());
  QStringList items;
  for (const QString& n : names) items << QFileInfo(n).completeBaseName();
  QString chosen;
  if (!VelScriptGeneratorImpl::Choose(SG("模板(") + FFunctionName + SG(")"), SG("请选择一个模板文件："), items, chosen) ||
      chosen.isEmpty())
    return QString();
  return dir.filePath(chosen + SG(".txt"));
}

bool TVelScriptGenerator::HasColumn(const QString& Column) const { return FDataSet && FDataSet->FieldIndex(Column) >= 0; }

// A missing column or a row outside the recordset reads as empty text, so callers may ask for
// optional columns and run on an empty recordset.
QString TVelScriptGenerator::Text(const QString& Column) const {
  const int field = FDataSet ? FDataSet->FieldIndex(Column) : -1;
  if (field < 0 || FRow < 0 || FRow >= FDataSet->RecordCount()) return QString();
  return FDataSet->TextAt(FRow, field);
}

// Lets a template name a system field of the first row's table: with table T and a system field F,
// $sys_element_sTableName_F becomes T_F. Must run after FDataSet is set and before GenOutputs.
void TVelScriptGenerator::AddSystemFieldWildcards() {
  if (!HasColumn(SG("sys_element_sTableName")) || FDataSet->RecordCount() == 0) return;
  FRow = 0;
  const QString table = Text(SG("sys_element_sTableName"));
  const TVelSystemFields& system = SystemFields();
  for (int i = 0; i < system.Count(); ++i)
    SetWildcardValue(SG("sys_element_sTableName_") + system.Item(i)->FieldName(), table + SG("_") + system.Item(i)->FieldName());
}

// A two-state scan: outside a block lines are expanded at once, inside they are collected
// unexpanded, because the routine expands them once per row. Blocks do not nest; a "gen:" line
// inside a body is ordinary text. "gen:" must start its line, whereas "end_gen" may be indented. A
// block runs when its "end_gen" is met.
void TVelScriptGenerator::GenOutputs() {
  bool loop = false;
  QString routine;
  QStringList body;
  for (const QString& line : std::as_const(FInputs)) {
    if (!loop) {
      if (line.left(4).compare(SG("gen:"), Qt::CaseInsensitive) == 0) {
        body.clear();
        routine = line.mid(4).trimmed();
        loop = true;
      } else {
        FOutputs << ReplaceWildcards(line);
      }
    } else if (line.trimmed().compare(SG("end_gen"), Qt::CaseInsensitive) == 0) {
      RunGenRoutine(routine, body);
      loop = false;
    } else {
      body << line;
    }
  }
}

void TVelScriptGenerator::RunGenRoutine(const QString& Name, const QStringList& Inputs) {
  const auto it = FGenRoutines.find(Name.toLower());
  if (it == FGenRoutines.end()) throw EVelError(SG("找不到 ") + Name + SG(" 的处理程序，无法进行脚本的生成。"));
  (this->*(it->second))(Inputs, FOutputs);
}

QString TVelScriptGenerator::ReplaceWildcards(const QString& Line) {
  QStringList names;
  // Names are taken from the line as written, so a $name that only arrives inside a value is not
  // looked up: $ak_where can yield "iRecno = $iRecno" and leave $iRecno in the script.
  ExtractVariableNames(Line, names);
  QString line = Line;
  for (const QString& name : std::as_const(names)) {
    QString value;
    if (GetWildcardValue(name, value)) line.replace(SG("$") + name, value, Qt::CaseSensitive);
  }
  return line;
}

// The first source that knows the name wins: a column of the current row, then a fixed value, then
// an evaluator. A column counts even when its text is empty. False leaves the wildcard in the
// line.
bool TVelScriptGenerator::GetWildcardValue(const QString& Name, QString& Value) {
  const int field = FDataSet ? FDataSet->FieldIndex(Name) : -1;
  if (field >= 0) {
    Value = Text(FDataSet->FieldDef(field).Name);
    return true;
  }
  const QString key = Name.toLower();
  if (const auto fixed = FWildcardValues.find(key); fixed != FWildcardValues.end()) {
    Value = fixed->second;
    return true;
  }
  const auto eval = FWildcardEvals.find(key);
  if (eval == FWildcardEvals.end()) return false;
  Value = (this->*(eval->second.Eval))(Name);
  // The function name is kept only if its column exists; otherwise the empty result would be
  // stored as if it were an answer.
  if (eval->second.Keep && (eval->second.Eval != &TVelScriptGenerator::EvalFunctionName || HasColumn(SG("sys_element_sFunction"))))
    SetWildcardValue(Name, Value);
  return true;
}

bool TVelScriptGenerator::TypeIsOneOf(std::initializer_list<int> Types) const {
  const int type = VelScriptGeneratorImpl::TypeOf(Text(SG("sys_element_sDataType")));
  for (int t : Types)
    if (t == type) return true;
  return false;
}

// Drops the part up to the first dash: "销售管理-销售订单" gives "销售订单", and a name without a dash is
// returned whole.
QString TVelScriptGenerator::EvalFunctionName(const QString&) {
  const QString name = Text(SG("sys_element_sFunction"));
  const int dash = name.indexOf(QLatin1Char('-'));
  return dash >= 0 ? name.mid(dash + 1) : name;
}

QString TVelScriptGenerator::EvalSqlString(const QString&) { return SelectSql(false); }

QString TVelScriptGenerator::EvalVoucherHeadSqlString(const QString&) { return SelectSql(true); }

QString TVelScriptGenerator::EvalGridSumType(const QString&) {
  return TypeIsOneOf({dtInteger, dtQuantity, dtCurrency}) ? SG("合计") : QString();
}

// Builds the condition from the rows marked "是", quoting the fields that are not numeric: a text
// field A and a numeric field B give "A = '$A' AND B = $B". With no marked row the record number
// serves as the key.
QString TVelScriptGenerator::EvalAkWhere(const QString&) {
  QString where;
  const int count = FDataSet->RecordCount();
  for (FRow = 0; FRow < count; ++FRow) {
    const QString ak = HasColumn(SG("sys_element_sIsAK")) ? Text(SG("sys_element_sIsAK")) : Text(SG("sys_element_sAK"));
    if (ak != SG("是")) continue;
    const QString field = Text(SG("sys_element_sFieldName"));
    if (!where.isEmpty()) where += SG(" AND ");
    where += field + SG(" = ") +
             (IsNumericTypeName(Text(SG("sys_element_sDataType"))) ? SG("$") + field : SG("'$") + field + SG("'"));
  }
  FRow = qMax(0, count - 1);
  return where.isEmpty() ? SG("iRecno = $iRecno") : where;
}

// Collects the rows into a schema and lets the select generator write the statement. Head
// restricts it to "表头" rows and asks for DISTINCT. Unlike TypeOf, the type lookup here raises for
// an unknown name.
QString TVelScriptGenerator::SelectSql(bool Head) {
  const int count = FDataSet->RecordCount();
  TVelDataSchema schema;
  FRow = 0;
  if (count > 0) schema.AddSystemFields(Text(SG("sys_element_sTableName")));
  for (FRow = 0; FRow < count; ++FRow) {
    const QString full = Text(SG("sys_element_sFullName"));
    // A full name already in the schema, from the system fields or an earlier row, is not added
    // twice.
    if (schema.Exists(full)) continue;
    if (Head && Text(SG("sys_element_sSection")) != SG("表头")) continue;
    const TVelDataType type = DataTypeFromName(Text(SG("sys_element_sDataType")));
    schema.AddColumn(Text(SG("sys_element_sTableName")), Text(SG("sys_element_sFieldName")), full, type,
                     Text(SG("sys_element_iMaxLength")).toInt(), GetDataTypeScale(type));
  }
  FRow = qMax(0, count - 1);
  // DISTINCT compares every selected column, so these columns are removed before the statement is
  // generated. Going backwards keeps the indexes still to be visited valid.
  if (Head)
    for (int i = schema.ColumnCount() - 1; i >= 0; --i)
      for (const char* name : {"rid", "orderno", "iRecno", "nReserve"})
        if (schema.Column(i)->FieldName().compare(SG(name), Qt::CaseInsensitive) == 0) {
          schema.DeleteColumn(i);
          // Index i no longer refers to the deleted column, so the remaining names must not be
          // tested against it.
          break;
        }
  TVelSelectSqlGenerator generator(&schema);
  generator.SetDistinct(Head);
  generator.Gen();
  return generator.SqlString();
}

void TVelScriptGenerator::ExpandBody(const QStringList& Inputs, QStringList& Outputs) {
  for (const QString& line : Inputs) Outputs << ReplaceWildcards(line);
}

// Expands the body once for each row that passes Test. FRow is both the loop counter and the row
// Test and the wildcards read, so anything called from here that moves FRow moves the loop as
// well.
void TVelScriptGenerator::RowLoop(const QStringList& Inputs, QStringList& Outputs, const std::function<bool()>& Test) {
  const int count = FDataSet->RecordCount();
  for (FRow = 0; FRow < count; ++FRow)
    if (Test()) ExpandBody(Inputs, Outputs);
  FRow = qMax(0, count - 1);
}

void TVelScriptGenerator::GenElement(const QStringList& Inputs, QStringList& Outputs) {
  RowLoop(Inputs, Outputs, [] { return true; });
}

void TVelScriptGenerator::GenGridHeadColumn(const QStringList& Inputs, QStringList& Outputs) {
  RowLoop(Inputs, Outputs, [this] { return Text(SG("sys_element_sSection")) == SG("基本"); });
}

void TVelScriptGenerator::GenClassifyNode(const QStringList& Inputs, QStringList& Outputs) {
  RowLoop(Inputs, Outputs, [this] { return !Text(SG("sys_element_sDataDicName")).isEmpty(); });
}

void TVelScriptGenerator::GenStatisticsGroupBy(const QStringList& Inputs, QStringList& Outputs) {
  RowLoop(Inputs, Outputs, [this] { return TypeIsOneOf({dtString, dtLongString, dtDate, dtTime}); });
}

void TVelScriptGenerator::GenStatisticsResult(const QStringList& Inputs, QStringList& Outputs) {
  RowLoop(Inputs, Outputs, [this] { return TypeIsOneOf({dtInteger, dtQuantity, dtCurrency}); });
}

// Writes the first body line, the second once per row of the group, then the third, for each group
// in order of first appearance. Rows of groups A, B, A give four lines for A and three for B.
// Match leaves out rows with an empty sys_element_sMatch, though the group's first and third lines
// are still written.
void TVelScriptGenerator::GroupLoop(const QStringList& Inputs, QStringList& Outputs, bool Match) {
  const int count = FDataSet->RecordCount();
  QStringList groups;
  for (FRow = 0; FRow < count; ++FRow) {
    const QString group = Text(SG("sys_element_sGroup"));
    if (!groups.contains(group, Qt::CaseInsensitive)) groups << group;
  }
  FRow = qMax(0, count - 1);
  for (const QString& group : std::as_const(groups)) {
    SetWildcardValue(SG("GroupName"), group);
    Outputs << ReplaceWildcards(Inputs.at(0));
    for (FRow = 0; FRow < count; ++FRow)
      if (Text(SG("sys_element_sGroup")) == group && (!Match || !Text(SG("sys_element_sMatch")).isEmpty()))
        Outputs << ReplaceWildcards(Inputs.at(1));
    // The first and third lines are expanded on the last row of the recordset, not of the group;
    // only $GroupName follows the group.
    FRow = qMax(0, count - 1);
    Outputs << ReplaceWildcards(Inputs.at(2));
  }
}

void TVelScriptGenerator::GenGaf(const QStringList& Inputs, QStringList& Outputs) {
  if (Inputs.size() != 3) throw EVelError(SG("生成GAF脚本的循环体必须由三行构成。"));
  GroupLoop(Inputs, Outputs, false);
}

void TVelScriptGenerator::GenGbf(const QStringList& Inputs, QStringList& Outputs) {
  if (Inputs.size() != 3) throw EVelError(SG("生成GBF脚本的循环体必须由三行构成。"));
  GroupLoop(Inputs, Outputs, true);
}

// Expands the body once, with $date_fieldname set to one date field that is not a system field. A
// single candidate is used directly, several are offered by caption, and with none, or when the
// choice is declined, the block yields nothing.
void TVelScriptGenerator::GenDateQueryNode(const QStringList& Inputs, QStringList& Outputs) {
  const int count = FDataSet->RecordCount();
  QStringList captions, fields;
  for (int r = 0; r < count; ++r) {
    FRow = r;
    const QString field = Text(SG("sys_element_sFieldName"));
    if (VelScriptGeneratorImpl::TypeOf(Text(SG("sys_element_sDataType"))) != dtDate || SystemFields().IsSystemField(field)) continue;
    captions << Text(SG("sys_element_sCaption"));
    fields << field;
  }
  // Set before the early returns, so the body and the lines after the block read the first row
  // whichever way this ends.
  FRow = 0;
  if (fields.isEmpty()) return;
  QString field = fields.first();
  if (fields.size() > 1) {
    QString chosen;
    if (!VelScriptGeneratorImpl::Choose(SG("字段选择(") + FFunctionName + SG(")"), SG("请选择一个字段用来产生分类树中的查询节点:"),
                                        captions, chosen))
      return;
    // captions and fields are filled in step, so the caption's position also finds its field.
    const int at = captions.indexOf(chosen);
    if (at < 0) return;
    field = fields.at(at);
  }
  SetWildcardValue(SG("date_fieldname"), field);
  ExpandBody(Inputs, Outputs);
}
