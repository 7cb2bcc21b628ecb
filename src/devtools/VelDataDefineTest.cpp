/*
 * Tests the definition of a data object that the base class has read from the database, and
 * reports errors or a success for each area. Test ends early when the object has no row or no
 * elements; otherwise keys, elements and sections are checked in turn on the same inherited
 * recordsets. The element rules sit in a static function that takes a recordset and a row, so
 * TVelDataChecker can apply them to a definition it loaded another way.
 */
#include "devtools/VelDataDefineTest.h"

#include "core/VelDataTypes.h"
#include "core/VelSchemas.h"
#include "definitions/VelEditUtils.h"

namespace {

bool Same(const QString& a, const char* b) { return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0; }

QString Text(const TVelRecordset& Rs, int Row, const char* Field) {
  const int f = Rs.FieldIndex(QString::fromLatin1(Field));
  // A missing column reads as empty text; the row must exist.
  return f < 0 ? QString() : Rs.TextAt(Row, f);
}

int Number(const TVelRecordset& Rs, int Row, const char* Field) {
  const int f = Rs.FieldIndex(QString::fromLatin1(Field));
  return f < 0 ? 0 : int(Rs.IntegerAt(Row, f));
}

}  // namespace

QStringList TVelDataDefineTest::ElementMessages(const TVelRecordset& Elements, int Row) {
  const TVelDataType type = DataTypeFromName(Text(Elements, Row, "sDataType"));
  const TVelDataTypeKind kind = DataTypeToKind(type);
  const bool numeric = IsNumericDataType(type);
  const TVelMatchType match = StrToMatchType(Text(Elements, Row, "sMatch"));
  const TVelStatisticsMeans statistic = StrToStatisticsMeans(Text(Elements, Row, "sStatistics"));
  // Counts how many of the three value sources are filled. With two filled on a date field, both
  // the type rule and the exclusivity rule below fire.
  int c = 0;
  for (const char* f : {"sDataDicName", "sSequenceNo", "sContent"})
    if (!Text(Elements, Row, f).isEmpty()) ++c;
  QStringList m;
  // TVelDataChecker recognises this message and the next two by their exact text and by their
  // place at the front of the list, so a change of wording or order has to be made there as well.
  if (kind == dtkString && Number(Elements, Row, "iMaxLength") > 255) m << QStringLiteral("字符串类型长度不允许超过255");
  if (c > 0 && (numeric || type == dtDate || type == dtTime || type == dtBlob))
    m << QStringLiteral("对于数值、日期、时间以及BLOB类型，不能设置数据字典、流水编号、系统编码字段的取值");
  if (c > 1) m << QStringLiteral("数据字典、流水编号、系统编码、数据选择字段不能同时取值");
  const int col = Number(Elements, Row, "iColSpan"), row = Number(Elements, Row, "iRowSpan");
  // A missing span column was read as 0 and therefore breaks the rule, just as 11 does; 1 and 10
  // are both allowed.
  if (col < 1 || col > 10) m << QStringLiteral("列跨度必须在1~10之间");
  if (row < 1 || row > 10) m << QStringLiteral("行跨度必须在1~10之间");
  if (numeric && (match == mtContains || match == mtStartsWith || match == mtEndsWith))
    m << QStringLiteral("数值类型字段匹配方式不能设置为包含、左边为、右边为");
  if (match != mtNone && (type == dtText || type == dtBlob)) m << QStringLiteral("不能为文本类型和BOLB类型设置匹配方式");
  if (!numeric && !Text(Elements, Row, "sSumType").isEmpty()) m << QStringLiteral("非数值类型，列合计方式必须为空");
  // The range takes in each enumerator declared from smSum to smCount, so the declaration order of
  // TVelStatisticsMeans matters here.
  if (!numeric && statistic >= smSum && statistic <= smCount) m << QStringLiteral("非数值类型，统计方式必须为空、分组或多栏");
  if (numeric && (statistic == smGroupBy || statistic == smMultiColumn)) m << QStringLiteral("数值类型，统计方式不能为分组");
  return m;
}

void TVelDataDefineTest::Test(const QString& TestObject) {
  // The base call fills FDataInfo, FElements and FDataKind, which the checks below read.
  TVelDataTest::Test(TestObject);
  if (FDataInfo->IsEmpty()) {
    ReportError(QStringLiteral("数据对象"), QStringLiteral("未发现数据对象“%1”的定义。").arg(TestObject));
    return;
  }
  CheckObject();
  // CheckObject has already reported the missing elements. Going on would let the loops of the key
  // and element checks run zero times and report success.
  if (FElements->IsEmpty()) return;
  CheckAK();
  CheckElements();
  CheckSections();
}

void TVelDataDefineTest::CheckObject() {
  DoProgress(QStringLiteral("正在进行数据对象定义检查"));
  if ((Same(FDataKind, "单据") || Same(FDataKind, "实体")) && Text(*FDataInfo, 0, "sTableName").isEmpty())
    ReportError(QStringLiteral("数据对象"), QStringLiteral("对于单据和实体类的数据对象，需要定义其对应表名"));
  if (FElements->IsEmpty()) ReportError(QStringLiteral("数据对象"), QStringLiteral("数据对象中未定义数据元素"));
}

void TVelDataDefineTest::CheckAK() {
  DoProgress(QStringLiteral("正在进行AK检查"));
  QString notes;
  for (int i = 0; i < FElements->RecordCount(); ++i) {
    // Only rows marked exactly "是" are judged, and what is judged is whether their data type can
    // serve in a key.
    if (Text(*FElements, i, "sIsAK") != QStringLiteral("是")) continue;
    const TVelDataTypeKind kind = DataTypeToKind(DataTypeFromName(Text(*FElements, i, "sDataType")));
    // Each unsuitable field adds a line, so one error lists them all.
    if (kind == dtkText || kind == dtkBlob) notes += Text(*FElements, i, "sFieldName") + QStringLiteral(" 该数据类型不可以作为AK之一\n");
  }
  if (notes.isEmpty())
    ReportSuccess(QStringLiteral("数据对象"));
  else
    ReportError(QStringLiteral("数据对象"), QStringLiteral("AK检查"), notes);
}

void TVelDataDefineTest::CheckElements() {
  bool failed = false;
  const int count = FElements->RecordCount();
  for (int i = 0; i < count; ++i) {
    // The position is passed 1-based, so the last element reports count of count.
    DoProgress(QStringLiteral("正在进行数据元素定义信息检查"), i + 1, count);
    const QStringList messages = ElementMessages(*FElements, i);
    if (messages.isEmpty()) continue;
    ReportError(QStringLiteral("数据元素"), Text(*FElements, i, "sFullName"), messages.join(QStringLiteral(", ")));
    failed = true;
  }
  if (!failed) ReportSuccess(QStringLiteral("数据元素"));
}

void TVelDataDefineTest::CheckSections() {
  const bool entity = Same(FDataKind, "实体"), voucher = Same(FDataKind, "单据");
  if (!entity && !voucher) return;
  DoProgress(QStringLiteral("正在进行分区信息检查"));
  // The distinct section names in order of first use, leaving out "内部". An empty section counts as
  // a name of its own.
  QStringList sections;
  for (int i = 0; i < FElements->RecordCount(); ++i) {
    const QString s = Text(*FElements, i, "sSection");
    if (!Same(s, "内部") && !sections.contains(s)) sections << s;
  }
  auto has = [&](const char* name) {
    for (const QString& s : sections)
      if (Same(s, name)) return true;
    return false;
  };
  // For an entity the three listed sections are forbidden. The loop stops at the first hit because
  // the message already names all three.
  if (entity) {
    for (const QString& s : sections)
      if (Same(s, "表头") || Same(s, "单头扩展") || Same(s, "明细扩展")) {
        ReportError(QStringLiteral("数据元素"), QStringLiteral("分区信息"),
                    QStringLiteral("对于实体类型的数据对象，其数据元素中不允许出现分区信息为“表头”、“单头扩展”、“明细扩展”的项目"));
        break;
      }
    return;
  }
  // A voucher needs both sections. This rule and the next are independent: the sections "表头" and
  // "基本" together give two errors, one for the missing "明细" and one for the forbidden "基本".
  if (!has("表头") || !has("明细"))
    ReportError(QStringLiteral("数据元素"), QStringLiteral("分区信息"),
                QStringLiteral("对于单据类型的数据对象，其数据元素中必须存在分区信息为“表头”和“明细”的项目"));
  for (const QString& s : sections)
    if (Same(s, "基本") || Same(s, "扩展")) {
      ReportError(QStringLiteral("数据元素"), QStringLiteral("分区信息"),
                  QStringLiteral("对于单据类型的数据对象，其数据元素中不允许出现分区信息为“基本”、“扩展”的项目"));
      break;
    }
}
