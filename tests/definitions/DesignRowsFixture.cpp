/*
 * Builds the design tables of a sales-order function in memory and packs them into one paramstr.
 * The TDesignRows constructor fills the tables with sparse rows, Recordset() completes each row
 * from column defaults, and Paramstr() stores each recordset's bytes under its table name.
 * Paramstr() reads the public tables at the time of the call, so a test can change rows after
 * construction and see them in the answer. The free functions at the end load fixture text and
 * flatten forms and grids into name lists for comparison.
 */
#include "DesignRowsFixture.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"

#include <QFile>

// A value comes from the row first, then from Defaults, then from the blank of the column's type.
// The sCode element, for example, gives iColSpan 3 itself, takes iMaxLength 20 from Defaults and
// ends with an empty sHint. Because the loop walks Columns, a row key that is not listed there is
// ignored.
TVelRecordsetPtr TDesignTable::Recordset() const {
  auto rs = TVelRecordset::Create();
  for (const QString& c : Columns)
    rs->AddField(c, c.startsWith(QLatin1Char('i')) ? TVelFieldType::ftInteger : TVelFieldType::ftWideString,
                 c.startsWith(QLatin1Char('i')) ? 0 : 255);
  // Values are gathered in the same column order as the fields were added, since AppendRecord
  // receives them as a plain list without names.
  for (const auto& row : Rows) {
    QVariantList values;
    for (const QString& c : Columns)
      values << row.value(c, Defaults.value(c, c.startsWith(QLatin1Char('i')) ? QVariant(0) : QVariant(QString())));
    rs->AppendRecord(values);
  }
  return rs;
}

// Returns columns and defaults without rows. DefaultElement and Element both start from it, so a
// changed default reaches both tables. iWidth has no entry in Defaults and therefore falls back to
// 0.
TDesignTable TDesignRows::ElementTable() {
  TDesignTable t;
  t.Columns = QStringList{"sCaption",      "sFullName",   "sTableName", "sFieldName",   "sDataType",   "iMaxLength",
                          "sAttribute",    "sIsAk",       "sIsIndex",   "sSection",     "sFormula",    "sReference",
                          "sGroup",        "iColSpan",    "iRowSpan",   "sPostfix",     "sDefault",    "sDataDicName",
                          "sContent",      "sAllowEmpty", "sLock",      "sHint",        "sMatch",      "sEnabled",
                          "sInteractive",  "iWidth",      "iDispPrecision", "sSumType", "sSumFormula", "sMultiColumn",
                          "sStatistics",   "sParamDepend"};
  t.Defaults = {{"sDataType", "字符串"}, {"iMaxLength", 20}, {"sEnabled", "是"}, {"sAllowEmpty", "是"},
                {"sInteractive", "交互"}, {"iColSpan", 1}, {"iRowSpan", 1}, {"sGroup", "基本"}};
  return t;
}

namespace {
// The four naming keys are inserted last and so replace any of the same name in more. sFullName
// joins table and field, as in sal_order_sCode, which is the form the Interfere rows use to point
// at an element.
QMap<QString, QVariant> El(const char* table, const char* field, const char* caption,
                           QMap<QString, QVariant> more = {}) {
  more.insert("sTableName", QString::fromUtf8(table));
  more.insert("sFieldName", QString::fromUtf8(field));
  more.insert("sFullName", QString::fromUtf8(table) + "_" + QString::fromUtf8(field));
  more.insert("sCaption", QString::fromUtf8(caption));
  return more;
}
}  // namespace

TDesignRows::TDesignRows() {
  Data.Columns = QStringList{"sDataName", "sKind", "sCaption", "sTableName", "sSheet"};
  // The second row differs in name, kind and table, so reading the wrong row shows up. It leaves
  // sCaption and sSheet to the empty default.
  Data.Rows = {{{"sDataName", "销售订单"}, {"sKind", "单据"}, {"sCaption", "订单"}, {"sTableName", "sal_order"}, {"sSheet", "S'1"}},
               {{"sDataName", "第二行"}, {"sKind", "实体"}, {"sTableName", "other"}}};

  DefaultElement = ElementTable();
  // These rows carry $MasterTable in place of a real table name, once in lower case. hSheet
  // appears again in Element under sal_order.
  DefaultElement.Rows = {
      El("$MasterTable", "rid", "标识", {{"sDataType", "整数"}, {"sSection", "内部"}, {"sInteractive", "隐藏"}}),
      El("$mastertable", "hSheet", "分片", {{"sSection", "内部"}, {"sInteractive", "隐藏"}}),
      El("$MasterTable", "sStatus", "状态",
         {{"sSection", "扩展"}, {"sDataDicName", "基础编码-执行状态"}, {"sInteractive", "输出"}}),
  };

  Element = ElementTable();
  // Rows state only what differs from the defaults. fQty, for example, replaces 交互 with 输入 but
  // keeps sEnabled 是 and iMaxLength 20.
  Element.Rows = {
      El("sal_order", "sCode", "单号", {{"sIsAk", "是"}, {"sMatch", "左边为"}, {"iWidth", 0}, {"iColSpan", 3}}),
      El("sal_order", "sCustomer", "客户", {{"sDataDicName", "客户"}, {"sReference", "crm_customer.sCode"}}),
      El("sal_order", "sCustName", "客户名称", {{"sReference", "CRM_CUSTOMER.sName"}, {"sSection", "单头扩展"}}),
      El("sal_order", "sRegion", "地区", {{"sStatistics", "分组"}, {"iWidth", 100}}),
      El("sal_order", "fAmount", "金额",
         {{"sDataType", "金额"}, {"sStatistics", "合计"}, {"sSumType", "公式"}, {"sSumFormula", "SUM(x)"},
          {"iDispPrecision", 2}}),
      El("sal_order", "fQty", "数量", {{"sDataType", "数量"}, {"sSection", "明细"}, {"sStatistics", "合计"}, {"sInteractive", "输入"}}),
      El("sal_order", "sMemo", "备注", {{"sDataType", "文本"}, {"sStatistics", "计数"}}),
      El("sal_order", "hSheet", "重复的分片", {{"sSection", ""}}),  // a default element of that name wins
      El("sal_order", "sSecret", "机密", {{"sParamDepend", "[系统管理.显示机密]"}}),
      El("sal_order", "pPhoto", "照片", {{"sDataType", "富文本"}, {"sInteractive", "隐藏"}}),
  };

  SequenceNo.Columns = QStringList{"sTableName", "sFieldName", "sName"};
  // The first row matches sal_order.sCode only when case is ignored, while the second matches
  // exactly. A case-sensitive lookup would therefore pick 第二条不用.
  SequenceNo.Rows = {{{"sTableName", "SAL_ORDER"}, {"sFieldName", "scode"}, {"sName", "订单编号"}},
                     {{"sTableName", "sal_order"}, {"sFieldName", "sCode"}, {"sName", "第二条不用"}}};

  Session.Columns = QStringList{"sSessionName", "sStyle", "sSourceType", "sSourceName"};
  // No row here sets sSourceName, so it is empty in every session. Names occur both with the 销售订单
  // prefix and without it.
  Session.Rows = {{{"sSessionName", "销售订单.GAF"}, {"sStyle", "多卡片"}, {"sSourceType", "数据元素"}},
                  {{"sSessionName", "GBF"}, {"sSourceType", "数据元素"}},
                  {{"sSessionName", "选择"}, {"sSourceType", "外部脚本"}},
                  {{"sSessionName", "空的"}, {"sSourceType", "外部脚本"}}};

  Grid.Columns = QStringList{"sGridName", "sAllowSort", "sSourceType", "sSourceName"};
  Grid.Rows = {{{"sGridName", "销售订单.Default"}, {"sSourceType", "数据元素"}},
               {{"sGridName", "VoucherHeader"}, {"sAllowSort", "否"}, {"sSourceType", "数据元素"}},
               {{"sGridName", "其他"}, {"sSourceType", "别的"}}};

  Report.Columns = QStringList{"sName", "sHint"};
  // Two rows share the name 订单 and differ in sHint, which tells which of them was taken.
  Report.Rows = {{{"sName", "订单"}, {"sHint", "第一"}}, {{"sName", "订单"}, {"sHint", "第二"}}, {{"sName", "汇总"}}};

  Interfere.Columns = QStringList{"sKind",    "sFullName", "sCaption", "sClassName", "sHint",
                                  "sLogic",   "sSession",  "sParameter", "sFilter",  "sEnabled"};
  // This table has no Defaults, so a row without sEnabled gets an empty text, not the 是 that
  // elements get. The first two rows put the same caption on the same element, with full names
  // that differ only in case. The first sParameter has stray spaces and a CRLF between its pairs.
  Interfere.Rows = {
      {{"sKind", "会话"}, {"sFullName", "SAL_ORDER_sCustomer"}, {"sCaption", "新客户"}, {"sClassName", "TVelNewCustomer"},
       {"sLogic", "客户.新增"}, {"sSession", "s=1"}, {"sParameter", " a = 1 \r\nb=2"}},
      {{"sKind", "会话"}, {"sFullName", "sal_order_sCustomer"}, {"sCaption", "新客户"}, {"sClassName", "第二个同名按钮"}},
      {{"sKind", "下拉选择"}, {"sFullName", "sal_order_sRegion"}, {"sLogic", "地区列表"}},
      {{"sKind", "下拉选择"}, {"sFullName", "sal_order_sCustomer"}, {"sLogic", "不改变下拉框"}},
      {{"sKind", "超链接"}, {"sFullName", "sal_order_sCode"}, {"sEnabled", "是"}, {"sCaption", "打开"},
       {"sClassName", "TVelOpenOrder"}, {"sFilter", "f"}, {"sParameter", "k=v"}},
      {{"sKind", "超链接"}, {"sFullName", "sal_order_fAmount"}, {"sEnabled", "否"}, {"sClassName", "不用"}},
      {{"sKind", "数据选择"}, {"sFullName", "sal_order_sCustomer"}, {"sSession", "客户档案"},
       {"sFilter", "crm_customer.bActive = 1"}},
      {{"sKind", "别的"}, {"sFullName", "sal_order_sCode"}},
  };
}

// Omit is compared exactly, including case. The default empty name equals no table name, so all
// eight tables are stored; a misspelt name also leaves nothing out.
QVariant TDesignRows::Paramstr(const QString& Omit) const {
  TVelParameters p;
  const std::pair<const char*, const TDesignTable*> tables[] = {
      {"Data", &Data},         {"DefaultElement", &DefaultElement}, {"Element", &Element}, {"SequenceNo", &SequenceNo},
      {"Session", &Session},   {"Grid", &Grid},                     {"Report", &Report},   {"Interfere", &Interfere}};
  for (const auto& [name, table] : tables)
    if (QString::fromLatin1(name) != Omit) p.SetValue(QString::fromLatin1(name), table->Recordset()->SaveToBytes());
  return p.Str();
}

QString VelFixtureText(const QString& Name) {
  // VEL_DEFINITIONS_FIXTURES must be a string literal, because it is joined to the "/" at compile
  // time. A file that cannot be opened gives an empty text, not an error.
  QFile f(QStringLiteral(VEL_DEFINITIONS_FIXTURES "/") + Name);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

QStringList VelEditNames(const TVelFormInfo& Form) {
  QStringList out;
  for (int i = 0; i < Form.EditCount(); ++i) out << Form.Edit(i)->Name();
  return out;
}

// Lists FullName where VelEditNames lists Name, so expected lists for the two are not
// interchangeable.
QStringList VelColumnNames(const TVelGridInfo& Grid) {
  QStringList out;
  for (int i = 0; i < Grid.ColumnCount(); ++i) out << Grid.Column(i)->FullName();
  return out;
}
