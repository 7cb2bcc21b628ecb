#pragma once
// "文件浏览器": one version of one document of the store shown inside the
// program (TVelDocumentView) with zoom, print preview and printing. The
// content goes to a private copy that the window deletes when it goes.
// Printing needs the right "打印" (owner and approver hold it).
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QToolBar;
class TVelDocumentView;

class Tfrm_sys_file_browser : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_file_browser, TVelForm)

public:
  Tfrm_sys_file_browser(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_file_browser() override;

  bool FormInit() override;

  qint64 FileId() const { return FFileId; }
  void SetFileId(qint64 Value) { FFileId = Value; }
  int Version() const { return FVersion; }
  void SetVersion(int Value) { FVersion = Value; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  QString TableName() const { return FTableName; }
  void SetTableName(const QString& Value) { FTableName = Value; }
  QString GrantText() const { return FGrantText; }
  void SetGrantText(const QString& Value) { FGrantText = Value; }
  QVariant FileParamStr() const { return FileParam.Str(); }
  void SetFileParamStr(const QVariant& Value) { FileParam.SetStr(Value); }

  // Fetches the content and shows it (the 100 ms timer after showing runs
  // it); the red text when the view cannot show the file.
  void LoadDocument();
  // Whether the right is held; otherwise the refusal (information).
  bool CheckViewerRight(const QString& Right);

  TVelDocumentView* View() const { return FView; }
  QLabel* UnsupportedLabel() const { return lbl_unsupported; }
  QString LocalFileName() const { return FLocalFileName; }
  QAction* ZoomInAction() const { return actZoomIn; }
  QAction* ZoomOutAction() const { return actZoomOut; }
  QAction* FullSizeAction() const { return actFullSize; }
  QAction* PageWidthAction() const { return actPageWidth; }
  QAction* PreviewAction() const { return actPreview; }
  QAction* PrintAction() const { return actPrint; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  bool FetchCurrentContent(QByteArray& Content);
  bool FetchVersionContent(QByteArray& Content);
  void SetViewerButtons(bool Enabled);
  void ShowUnsupported();
  void ShowLoadProgress(double Percent);

  qint64 FFileId = 0;
  int FVersion = -1;
  QString FFileName;
  QString FTableName;
  QString FGrantText;
  TVelParameters FileParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  QString FLocalFileName;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  QToolBar* tbButtons;
  QAction* actZoomIn;
  QAction* actZoomOut;
  QAction* actFullSize;
  QAction* actPageWidth;
  QAction* actPreview;
  QAction* actPrint;
  QAction* actClose;
  TVelDocumentView* FView;
  QLabel* lbl_unsupported;
  QProgressBar* ProgressBar1;
  QTimer* tmDelay;
};

// Shows one version (-1: the current content) of a document in the viewer,
// modal; DocumentParamStr holds the document's fields without table prefix
// (hOwner and sApprover are read), GrantText the user's rights text.
void ShowFileBrowser(const QVariant& GlobalParamstr, const QVariant& DocumentParamStr, const QString& TableName,
                     const QString& FileName, const QString& GrantText, qint64 FileId, int Version);

// Whether a viewer is there: the view is built in, so IsValid answers
// true; RegActiveXFile registers nothing and answers false.
class TVelActiveXManager {
public:
  bool IsValid(const QString& Guid) const;
  bool RegActiveXFile(const QString& AFileName) const;
};
TVelActiveXManager& ActiveXManager();
