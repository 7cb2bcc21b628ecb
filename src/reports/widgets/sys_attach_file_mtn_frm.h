#pragma once
// "附件 (<function>)": the attachments of one record (rows of
// sys_attach_file) in a list with upload (also of files dropped on the
// window), delete, read, download and their name and remark ("文件属性").
// The business server checks the function's grant "附件" and keeps the
// record's attachment count; working copies go to a folder of their own
// per attachment below the session's private temporary folder.
#include "core/VelParameters.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TVelAttachmentList;

// "文件属性": name and remark of an attachment; the name must not be empty.
class Tfrm_sys_attach_file_gaf : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_attach_file_gaf(QWidget* Parent = nullptr);
  void accept() override;
  QLineEdit* edt_sName;
  QLineEdit* edt_sRemark;
};

class Tfrm_sys_attach_file_mtn : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_attach_file_mtn(QWidget* Parent = nullptr);
  ~Tfrm_sys_attach_file_mtn() override;

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  QVariant RecordParamstr() const { return RecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { RecordParam.SetStr(Value); }
  QVariant SessionParamstr() const { return SessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { SessionParam.SetStr(Value); }
  // Reads the owner record (function of the global set, table and rid of
  // the session set) and lists its attachments.
  bool FormInit();
  int FileCount() const;

  // The commands (public so that tests run them as the buttons do).
  void LoadList();
  void UploadFiles(const QStringList& Files, const QString& Title, const QString& StepText);
  // Files dropped on the window: the local files of Data, in their order.
  void UploadDropped(const class QMimeData* Data);
  void actUploadExecute();
  void actDeleteExecute();
  void actReadExecute();
  void actDownloadExecute();
  void actPropertyExecute();
  void SetViewStyle(int Style);  // 0 大图标, 1 小图标, 2 列表, 3 详细信息

  QTreeWidget* List() const { return lv_files; }
  QString StatusText(int Panel) const;
  QAction* UploadAction() const { return actUpload; }
  QAction* DeleteAction() const { return actDelete; }
  QAction* ReadAction() const { return actRead; }
  QAction* DownloadAction() const { return actDownload; }
  QAction* PropertyAction() const { return actProperty; }

  TVelAttachmentList& Attachments() const { return *FAttachments; }

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  void UpdateButtonState();
  void UpdateStatusBar();

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::unique_ptr<TVelAttachmentList> FAttachments;

  QToolBar* tbButtons;
  QAction* actUpload;
  QAction* actDelete;
  QAction* actRead;
  QAction* actDownload;
  QAction* actProperty;
  QAction* actClose;
  QTreeWidget* lv_files;
  QLabel* stb_count;
  QLabel* stb_size;
};

// Runs the window for the owner record and answers its attachment count
// when it closes (-1 when it could not start).
int ShowAttachments(const QVariant& GlobalParamstr, const QVariant& RecordParamstr, const QVariant& SessionParamstr);
