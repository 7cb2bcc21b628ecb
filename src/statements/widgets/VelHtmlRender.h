#pragma once
// A query result shown through an HTML template: the template is expanded
// against the recordset (VelHtmlTemplate), written under the template's
// file name into the user's private temporary folder and shown in a page
// view made inside the owner. Links "form://<function>/?a=1&b=2" of the
// page open that function with those values as its navigation parameters.
#include "runtime/widgets/VelWebBrowser.h"

#include <QString>
#include <QVariant>
#include <memory>

class QPrinter;
class QWidget;
class TVelTempFileManager;

class TVelHtmlRender {
public:
  // TemplateFolder: when given, the template must lie inside it.
  TVelHtmlRender(QWidget* AOwner, const QString& TemplateFileName, const QString& TemplateFolder = QString());
  ~TVelHtmlRender();

  // Renders the template against the recordset in Rec and shows the page.
  // A missing template (or one outside the template folder) raises
  // "模板文件 <path> 丢失。": nothing is written, the page stays.
  void Render(const QVariant& Rec);
  // Prints the page shown.
  void Print(QPrinter* Printer) const;

  TVelWebBrowser* Browser() const { return FBrowser.get(); }
  const QString& TemplateFileName() const { return FTemplateFileName; }
  // The page last written ("" before the first rendering).
  const QString& OutputFileName() const { return FOutputFileName; }

private:
  void BeforeNavigate(QString& URL, bool& Cancel);
  QString OutputPath();

  QString FTemplateFileName;
  QString FTemplateFolder;
  QString FOutputFileName;
  std::unique_ptr<TVelWebBrowser> FBrowser;
  std::unique_ptr<TVelTempFileManager> FOwnTempFiles;  // without a log-on session
};
