#pragma once
// 设计 of the label archive: the report designer on the current record's
// layout. A record without one offers "新建标签": a blank layout or a copy
// of another record's. Saving in the designer stores the layout in the
// record ("修改" with oContent), not as a business report. The button
// parameter "TargetFunction" names the function whose fields the designer
// offers (the product labels).
#include "runtime/widgets/VelActionButton.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;
class QRadioButton;
class Tcio_sys_data;
class TVelReport;

class TLblLabelDesign : public TVelActionButton {
  VEL_CLASS(TLblLabelDesign, TVelActionButton)
public:
  TLblLabelDesign();
  ~TLblLabelDesign() override;
  TVelActionResult Execute(QVariant& rec) override;
  // Asks for a blank layout or a copy of another; false when cancelled.
  // Content is the copied layout, empty for a blank one.
  bool NewLabelContent(QByteArray& Content);
  // Stores the report's content in the current record.
  void SaveReport(TVelReport* Sender);

protected:
  QString GetGrantName() const override { return QStringLiteral("设计"); }

private:
  QString FTableName;
  std::unique_ptr<TVelReport> FReport;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};

// "新建标签": 新建空白标签 or 复制现有标签 with the archive's names, asked
// of the business server once per dialog.
class Tfrm_lbl_label_new : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_lbl_label_new(QWidget* parent = nullptr);
  ~Tfrm_lbl_label_new() override;
  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.AddParamstr(Value); }
  // The button pictures from the icon folder.
  void FormInit();
  // Fills the name list, once.
  void LoadLabelNames();

  QRadioButton* rdoNew = nullptr;
  QRadioButton* rdoCopy = nullptr;
  QComboBox* cboLabelNames = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

  TVelParameters GlobalParam, RecordParam, SessionParam;
  QString FTableName;
  bool HasLoadLabel = false;
  // After OK: the layout to copy, empty for a blank one.
  QString FRefLabelName;
  // How often the name list was asked for (for the tests).
  int NameQueries = 0;
};
