#pragma once
// "查询" shown as a page: the function's query result goes through the HTML
// template of the same name in the Pattern folder (Pattern/<function>.htm),
// with the toolbar buttons, node tree and filter panel of a statement.
// "刷新" queries, "打印" prints the page shown.
#include "statements/widgets/VelBaseStatementForm.h"
#include "statements/widgets/VelHtmlRender.h"

#include <memory>

class QAction;
class QPrinter;

class Tfrm_sys_html_statement : public TVelBaseStatementForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_html_statement, TVelBaseStatementForm)

public:
  explicit Tfrm_sys_html_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_html_statement() override;

  bool FormInit() override;
  // The query with the filter panel's conditions, rendered; False when the
  // query or the rendering failed (the page shown before stays).
  bool RunQuery();
  bool Refresh() override { return RunQuery(); }
  // The print preview of the page shown (through the dialogs seam).
  void PrintPreview();
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void DoFilterChanged(int Kinds);

  TVelHtmlRender* HtmlRender() const { return FHtmlRender.get(); }
  QToolBar* ToolBar() const { return FLayout.tbButtons; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* PrintButton() const { return tbPrint; }
  QWidget* BrowserPanel() const { return pnl_browser; }
  // The template path: 运行信息.运行目录 + "Pattern/" + the function's name + ".htm".
  QString TemplateFileName() const;

private:
  TVelStatementHooks Hooks();

  TVelStatementLayout FLayout;
  QWidget* pnl_browser;
  std::unique_ptr<TVelHtmlRender> FHtmlRender;
  QAction* tbRefresh;
  QAction* tbPrint;
  QAction* tbOption;
  QAction* tbClose;
};
