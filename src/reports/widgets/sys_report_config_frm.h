#pragma once
// Tfrm_sys_report_config "报表设置": the dataset settings of a report
// definition on the page "记录集设置" (sort, filter, and fetching the rows
// again through a logic with where and having conditions, whose edits are
// enabled only while that is ticked). The window works on a configuration
// of its own and hands back XML text.
#include "core/VelReportConfig.h"
#include "core/widgets/VelForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tfrm_sys_report_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_report_config, TVelForm)

public:
  explicit Tfrm_sys_report_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  QString ConfigXml() const { return FConfig.Xml(); }
  // Reads the block and copies its values into the controls.
  void SetConfigXml(const QString& Value);

  QLineEdit* edtDataSetSort = nullptr;
  QLineEdit* edtDataSetFilter = nullptr;
  QCheckBox* chkRequery = nullptr;
  QLineEdit* edtLogicName = nullptr;
  QLineEdit* edtWhereStr = nullptr;
  QLineEdit* edtHavingStr = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void EnableLogicEdits();
  void Accept();
  TVelReportConfig FConfig;
};

// Shows the window on Xml; on 确定 replaces Xml with the edited block and
// answers true.
bool VelEditReportConfig(QString& Xml);
