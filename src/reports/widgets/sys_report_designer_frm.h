#pragma once
// Tfrm_sys_report_designer "报表设计": the report designer of a business
// report. The page "报表设计" embeds the engine's designer with the menus
// 文件, 编辑, 报表, 视图 and 帮助 bound to its commands, and 工具 with the
// configuration block ("设置..."), the field list ("字段对照表") and the
// horizontal and vertical arrangement of the selected views; the page
// "报表预览" shows the report on the function's own data (the report
// object's Preview). Saving in the designer goes through the report
// object (its save handler or the business server); a refused save keeps
// the designer modified.
#include <QDialog>
#include <vector>

class QMenuBar;
class QTabWidget;
class TVelDataInfo;
class TVelReport;
class TVelRptDesigner;
class TVelRptPreviewWidget;
class TVelRptView;

class Tfrm_sys_report_designer : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_report_designer(QWidget* parent = nullptr);
  ~Tfrm_sys_report_designer() override;

  // Set by the caller before FormInit; the window owns neither.
  TVelReport* Report = nullptr;
  const TVelDataInfo* DataInfo = nullptr;

  // Builds the preview and the designer on Report and binds the menus.
  void FormInit();

  QTabWidget* pgcMain = nullptr;
  QWidget* ts_design = nullptr;
  QWidget* ts_preview = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  TVelRptDesigner* frxDesigner = nullptr;
  TVelRptPreviewWidget* frxPreview = nullptr;

  // 工具.
  void EditConfig();
  void ShowFieldList();
  void ArrangeHorizontally();
  void ArrangeVertically();
  // Runs the designer's save.
  void SaveReport();

protected:
  void done(int result) override;

private:
  void PageChanged(int index);
};

// Orders the views by their left (Horizontal) or top edge, a view tying
// with views already ordered going before them, and puts each after the
// first against the one before it, in the first one's row (column). Fewer
// than two views change nothing. Answers whether anything was arranged.
bool VelArrangeViews(std::vector<TVelRptView*> Views, bool Horizontal);
