#pragma once
// The common body of the FAQ and basic-concept viewers: a list of the
// current business system's entries at the top (the rows of a system
// function's table whose sSystem is the window's "功能信息.所属系统"), and
// below it the chosen entry's document, a web archive the business server
// answers with the query "文件内容" as the first field. The document is
// written to "常见问题.mht" in the user's private temporary folder and shown
// in a page view; no choice, or an answer of no or several rows, shows the
// blank panel with its hint.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelWebBrowser.h"

#include <memory>

class QLabel;
class QTreeWidget;
class TVelFunctionSchema;

struct TVelDocumentListKind {
  const char* Caption;       // window caption
  const char* Function;      // the system function of the table
  const char* Column;        // the list's one column
  const char* TitleSuffix;   // the title field after the table name ("_sQuestion")
  const char* Hint;          // the blank panel's text
};

class TVelDocumentListForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelDocumentListForm, TVelForm)

public:
  TVelDocumentListForm(QWidget* AOwner, bool IsMdiChild, const TVelDocumentListKind& Kind);
  ~TVelDocumentListForm() override;

  bool FormInit() override;
  // Reads the list again.
  void LoadList();
  // Shows the document of the selected entry (the blank panel when none).
  void ShowSelected();

  QTreeWidget* Items() const { return lvItems; }
  QWidget* BrowserPanel() const { return pnl_browser; }
  QLabel* BlankPanel() const { return pnl_blank; }
  TVelWebBrowser* Browser() const { return FBrowser.get(); }
  const QString& TableName() const { return FTableName; }
  // The schema to use instead of the session's schema cache (tests).
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) { FFunctionSchema = Schema; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  bool RunQuery();
  void ShowBlank();

  TVelDocumentListKind FKind;
  TVelParameters FSessionParam;
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelWebBrowser> FBrowser;
  QString FTableName;
  QString FSystem;
  QWidget* pnl_frm;
  QTreeWidget* lvItems;
  QWidget* pnl_browser;
  QLabel* pnl_blank;
};
