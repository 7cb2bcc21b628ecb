/*
 * Loads customisation files into database tables: the file name's prefix selects an entry of the
 * kind table, which gives the target table and the delete statement. LoadScript creates the server
 * proxies on first use, clears the kind if asked to, then turns a report file into one row or an
 * XML file into one row per child element of its root. Rows are built in the shared session set
 * and sent by LoadRow, so that set is refilled for each row. The global parameters must be in
 * place before the first LoadScript, since the proxies take their location from them.
 */
#include "devtools/VelCustomization.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelProgressSink.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace VelCustomizationImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray ReadFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(S("无法打开文件 %1：%2").arg(FileName, file.errorString()));
  return file.readAll();
}

}  // namespace VelCustomizationImpl

using namespace VelCustomizationImpl;

const QVector<TVelCustomizationKindInfo>& VelCustomizationKinds() {
  using K = TVelCustomizationScriptKind;
  // The report delete is limited to iLevel 4, the level LoadReport stores, so reports of other
  // levels survive a clear.
  static const QVector<TVelCustomizationKindInfo> kinds{
      {K::cskReport, "报表设计", "sys_report", "DELETE FROM sys_report WHERE iLevel = 4"},
      {K::cskTransfer, "传递规则", "sys_transfer", "DELETE FROM sys_transfer"},
      {K::cskRectify, "数据更正", "sys_rectify", "DELETE FROM sys_rectify"},
      {K::cskWorkflow, "业务流程", "sys_flow", "DELETE FROM sys_flow"},
      {K::cskParameter, "运行参数", "", ""},
      {K::cskElement, "字段配置", "sys_element_config", "DELETE FROM sys_element_config"}};
  return kinds;
}

QString VelDecodeXmlFile(const QByteArray& Bytes) {
  // A UTF-8 byte order mark outranks the declared encoding; its three bytes are cut off so that
  // they do not end up in the text.
  if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
  // The declaration is plain ASCII in every encoding read here.
  static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                           QRegularExpression::CaseInsensitiveOption);
  // Only the first 200 bytes are searched. Latin-1 maps each byte to one character, so GBK bytes
  // after the declaration cannot upset the match; a declared "gbk" is compared as GBK.
  const QRegularExpressionMatch m = declared.match(QString::fromLatin1(Bytes.left(200)));
  const QString encoding = m.hasMatch() ? m.captured(1).trimmed().toUpper() : QString();
  if (encoding == QLatin1String("GB2312") || encoding == QLatin1String("GBK") || encoding == QLatin1String("GB18030"))
    return AnsiDecode(Bytes);
  return QString::fromUtf8(Bytes);
}

TVelCustomization::TVelCustomization(IVelProgressSink* AProgressIndicator) : FProgressIndicator(AProgressIndicator) {
  if (!FProgressIndicator) throw EVelError(S("客户定制装载需要进度窗口。"));
}

TVelCustomization::~TVelCustomization() = default;

TVelCustomizationScriptKind TVelCustomization::KindOf(const QString& AFileName) {
  const QString name = QFileInfo(AFileName).fileName();
  const int dash = name.indexOf(QLatin1Char('-'));
  if (dash < 0) throw EVelError(S("无法确定该文件所对应的客户定制类型"));
  // For 传递规则-A.xml the prefix is 传递规则, which gives cskTransfer; a name starting with the dash has
  // an empty prefix and matches no kind.
  const QString prefix = name.left(dash);
  for (const TVelCustomizationKindInfo& info : VelCustomizationKinds())
    if (prefix.compare(S(info.Prefix), Qt::CaseInsensitive) == 0) return info.Kind;
  throw EVelError(S("不可识别的客户定制脚本类型：") + prefix);
}

void TVelCustomization::CreateProxies() {
  // The design proxy stands for all three, so later calls keep the location read when they were
  // created.
  if (cio_sys_design) return;
  const QString location = FGlobalParam.GetValue(S("帐套信息.帐套位置")).toString();
  cio_sys_data = std::make_unique<Tcio_sys_data>(location);
  cio_sys_design = std::make_unique<Tcio_sys_design>(location);
  cio_sys_query = std::make_unique<Tcio_sys_query>(location);
  cio_sys_data->SetSilenceMode(true);
  cio_sys_design->SetSilenceMode(true);
  cio_sys_query->SetSilenceMode(true);
}

// A failing delete is reported and the kind stays uncleared, so its files
// are not loaded over rows that should have gone.
void TVelCustomization::Clear(const TVelCustomizationKindInfo& Info) {
  const int key = int(Info.Kind);
  // A kind is cleared once in the loader's life; otherwise a second file of the same kind would
  // delete the rows the first had just loaded.
  if (FClearedItems.contains(key)) return;
  if (*Info.ClearSql) {
    TVelParameters p;
    p.SetValue(S("sqlstr"), S(Info.ClearSql));
    if (cio_sys_query->ExecSQL(FGlobalParam.Str(), p.Str(), p.Str(), rstno, rststr, rstrs) != 1)
      throw EVelError(S("清除客户定制数据失败：") + rststr);
  }
  FClearedItems.insert(key);
}

void TVelCustomization::LoadScript(const QString& AFileName) {
  CreateProxies();
  const TVelCustomizationScriptKind kind = KindOf(AFileName);
  const TVelCustomizationKindInfo* info = nullptr;
  // KindOf takes its result from this same table, so info is set once the loop ends.
  for (const TVelCustomizationKindInfo& i : VelCustomizationKinds())
    if (i.Kind == kind) info = &i;
  if (FClearBeforeLoad) Clear(*info);
  switch (kind) {
    case TVelCustomizationScriptKind::cskReport: LoadReport(AFileName); break;
    // A parameter file stores nothing; its kind has neither a table nor a delete statement.
    case TVelCustomizationScriptKind::cskParameter: break;
    default: LoadXmlRows(AFileName, S(info->Table)); break;
  }
}

void TVelCustomization::LoadRow() {
  // Unlike QueryBySQL, where 0 marks a refusal, only a result of 1 counts as success here.
  if (cio_sys_design->LoadData(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr);
}

void TVelCustomization::LoadReport(const QString& AFileName) {
  VelReportFileSession(AFileName, 4, FSessionParam);
  LoadRow();
}

void VelReportFileSession(const QString& AFileName, int Level, TVelParameters& Session) {
  QStringList parts = QFileInfo(AFileName).completeBaseName().split(QLatin1Char('-'));
  for (QString& p : parts) p = p.trimmed();
  if (parts.size() < 4)
    throw EVelError(S("文件名命名规则错误，请按照“") + S(VelCustomizationKinds().front().Prefix) +
                    S("-系统名称-功能名称-报表名称.fr3”进行命名。"));
  // Read before Session is touched, so a file that cannot be opened leaves the caller's values as
  // they were.
  const QByteArray content = ReadFile(AFileName);
  Session.Clear();
  Session.SetValue(S("iLevel"), Level);
  Session.SetValue(S("sSystem"), parts[1]);
  // Drops the kind and the report name and keeps the rest: 报表设计-销售-订单-明细-日报.fr3 has five parts, so
  // mid(1, 3) gives 销售-订单-明细, with 销售 as the system and 日报 as the report.
  Session.SetValue(S("sFunction"), parts.mid(1, parts.size() - 2).join(QLatin1Char('-')));
  Session.SetValue(S("sName"), parts.back());
  Session.SetValue(S("oContent"), content);
  Session.SetValue(S("sEnabled"), S("是"));
  Session.SetValue(S("会话信息.操作表名"), S("sys_report"));
}

void TVelCustomization::LoadXmlRows(const QString& AFileName, const QString& Table) {
  QDomDocument doc;
  QString error;
  int line = 0, column = 0;
  const QString text = VelDecodeXmlFile(ReadFile(AFileName));
  // The bounds are checked on the text before the DOM is built from it.
  VelRequireXmlBounds(text, QFileInfo(AFileName).fileName());
  if (!doc.setContent(text, &error, &line, &column))
    throw EVelError(S("文件 %1 不是有效的 XML 文件：第 %2 行 %3").arg(QFileInfo(AFileName).fileName()).arg(line).arg(error));
  const QDomElement root = doc.documentElement();
  // Counted in a pass of its own, because the progress total is needed from the first row on.
  int n = 0;
  for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) ++n;
  int i = 0;
  for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
    ++i;
    FSessionParam.Clear();
    // Root attributes go in first as values common to all rows; the row's attributes and then its
    // child elements follow, so the more specific value is set later.
    const QDomNamedNodeMap rootAttrs = root.attributes();
    for (int a = 0; a < rootAttrs.count(); ++a)
      FSessionParam.SetValue(rootAttrs.item(a).nodeName(), rootAttrs.item(a).nodeValue());
    const QDomNamedNodeMap rowAttrs = row.attributes();
    for (int a = 0; a < rowAttrs.count(); ++a)
      FSessionParam.SetValue(rowAttrs.item(a).nodeName(), rowAttrs.item(a).nodeValue());
    for (QDomElement child = row.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
      FSessionParam.SetValue(child.tagName(), child.text());
    // Set after the file's own values, so that the table comes from the file's kind and not from
    // its content.
    FSessionParam.SetValue(S("会话信息.操作表名"), Table);
    LoadRow();
    // Reported only after the row has been stored: with three rows the position runs 1, 2, 3 of 3.
    FProgressIndicator->SetSecondaryMax(n);
    FProgressIndicator->SetSecondaryPosition(i);
  }
}
