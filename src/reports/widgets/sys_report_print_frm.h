#pragma once
// Tfrm_sys_report_print "打印": the reports of a function to choose one
// from ("报表名称", "报表说明") and the range "打印范围" ("全部打印": every row
// of the list; "打印选中部分": the ticked rows, else the current row).
// "确定" is enabled while a report is selected; an empty list says in red
// "当前功能无报表定义, 功能名: " and the function's name.
#include "core/widgets/VelForm.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;

class Tfrm_sys_report_print : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_report_print, TVelForm)

public:
  explicit Tfrm_sys_report_print(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  void AddReport(const QString& Caption, const QString& Hint);
  // The selected report; -1 without one.
  int SelectedIndex() const;
  bool PrintAll() const;
  QString FunctionName() const { return FFunctionName; }
  void SetFunctionName(const QString& Value);
  // What the empty list shows.
  QString EmptyText() const;

  QTreeWidget* lvItems = nullptr;
  QRadioButton* rdoAll = nullptr;
  QRadioButton* rdoSelected = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void Accept();
  QString FFunctionName;
};
