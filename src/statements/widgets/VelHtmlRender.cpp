/*
 * Expands an HTML template with the rows of a query, writes the page to a temporary file and loads
 * it into the browser. Render checks the template and the recordset before it touches the output,
 * and raises EVelError when a step fails. Links of the form kind are caught before navigation and
 * become function calls.
 */
#include "statements/widgets/VelHtmlRender.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "platform/web/widgets/VelTextView.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelTempFileManager.h"
#include "statements/VelHtmlTemplate.h"
#include "statements/VelUrl.h"

#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>

TVelHtmlRender::TVelHtmlRender(QWidget* AOwner, const QString& TemplateFileName, const QString& TemplateFolder)
    : FTemplateFileName(TemplateFileName), FTemplateFolder(TemplateFolder), FBrowser(std::make_unique<TVelWebBrowser>(AOwner)) {
  FBrowser->OnBeforeNavigate = [this](TVelWebBrowser*, QString& url, bool& cancel) { BeforeNavigate(url, cancel); };
}

TVelHtmlRender::~TVelHtmlRender() = default;

QString TVelHtmlRender::OutputPath() {
  const QString name = QFileInfo(FTemplateFileName).fileName();
  if (TVelGlobalObjects* objects = VelGlobalObjects()) return objects->TempFiles().GetTempFileName(name);
  // The fallback manager is made once and kept as a member, so later renderings share it.
  if (!FOwnTempFiles) FOwnTempFiles = std::make_unique<TVelTempFileManager>();
  return FOwnTempFiles->GetTempFileName(name);
}

void TVelHtmlRender::Render(const QVariant& Rec) {
  // A name that leads out of the template folder ("../x") counts as missing.
  const QString canonical = QFileInfo(FTemplateFileName).canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist and resolves ".." and symbolic
  // links, so the folder test sees the real location. With an empty FTemplateFolder only existence
  // is tested.
  if (canonical.isEmpty() || (!FTemplateFolder.isEmpty() && !TVelTextView::IsFileInFolder(canonical, FTemplateFolder)))
    throw EVelError(QStringLiteral("模板文件 ") + FTemplateFileName + QStringLiteral(" 丢失。"));
  const QStringList lines = VelReadHtmlTemplate(canonical);
  const TVelRecordsetPtr rows = VarToRecordset(Rec);
  if (!rows) throw EVelError(QStringLiteral("查询结果不是记录集，无法生成网页。"));
  const QStringList output = VelExpandHtmlTemplate(lines, *rows);
  // UTF-8 with a byte-order mark: the mark wins over a charset the
  // template's own <meta> names.
  const QString path = OutputPath();
  // QSaveFile replaces the target only in commit, so a failed write keeps the previous page.
  // commit also fails after an earlier write error, which is why the single writes are not
  // checked.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw EVelError(QStringLiteral("无法写入文件：%1").arg(path));
  file.write("\xEF\xBB\xBF");
  file.write(output.join(QStringLiteral("\r\n")).toUtf8());
  file.write("\r\n");
  if (!file.commit()) throw EVelError(QStringLiteral("无法写入文件：%1").arg(path));
  FOutputFileName = path;
  FBrowser->SetUrl(path);
}

void TVelHtmlRender::Print(QPrinter* Printer) const { FBrowser->Browser()->document()->print(Printer); }

void TVelHtmlRender::BeforeNavigate(QString& URL, bool& Cancel) {
  const TVelUrlParser parser(URL);
  if (parser.Protocal() != upForm) return;
  // Cancelled before the function is invoked, so the page shown stays; other links navigate as
  // usual.
  Cancel = true;
  TVelParameters p;
  const TVelKeyValues& values = parser.QueryStrings();
  for (int i = 0; i < values.Count(); ++i) p.SetValue(values.GetKey(i), values.GetValueAt(i));
  VelInvokeGrantedFunction(parser.Domain(), p.Str());
}
