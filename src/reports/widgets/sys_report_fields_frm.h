#pragma once
// Tfrm_sys_report_fields "字段对照表": the elements of a function's data
// object (中文名, 字段名, 数据类型), so that a report designer sees which field
// belongs to which caption. At most one is open; it frees itself on close.
#include <QWidget>

class QTableWidget;
class TVelDataInfo;

class Tfrm_sys_report_fields : public QWidget {
  Q_OBJECT

public:
  // Shows the open window in front, or opens one on DataInfo; nothing
  // without DataInfo. Answers the window.
  static Tfrm_sys_report_fields* ShowFields(const TVelDataInfo* DataInfo, QWidget* Parent = nullptr);
  // The open window, or nullptr.
  static Tfrm_sys_report_fields* Current();
  ~Tfrm_sys_report_fields() override;

  QTableWidget* sg_fields = nullptr;

private:
  explicit Tfrm_sys_report_fields(const TVelDataInfo& DataInfo, QWidget* Parent);
};
