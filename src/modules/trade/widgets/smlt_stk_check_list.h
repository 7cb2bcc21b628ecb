#pragma once
// The stock-take list of a stock function's tree: 生成盘点表 asks for a
// cut-off date, queries the stock situation ("库存情况") and writes it as an
// .xlsx workbook laid out by the function's "-事务-商品盘点表" definition;
// 装入盘点表 reads the filled-in list back through the import window
// ("数据装入") and turns every line with a difference into a stock record,
// all of one load in the voucher the first record opened.
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionNode.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class TVelFunctionSchema;

// "生成盘点表": the cut-off date and the list's options.
class Tfrm_smlt_stk_gen_check_list_config : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_smlt_stk_gen_check_list_config(QWidget* Parent = nullptr);

  QDateEdit* dat_enddate = nullptr;
  QCheckBox* chk_ConsiderRotno = nullptr;
  QCheckBox* chkShowZero = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
};

// The definition of the stock-take list of a function: its name + "-事务-商品盘点表".
std::unique_ptr<TVelFunctionSchema> VelCheckListSchema(const QVariant& GlobalParamstr, const QString& FunctionName);

class Tsmlt_stk_gen_check_list : public TVelActionNode {
  VEL_CLASS(Tsmlt_stk_gen_check_list, TVelActionNode)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Writes the list's rows under the layout's columns (the lot column only
  // when the list goes down to lots); false when the workbook was not written.
  static bool WriteList(const TVelFunctionSchema& Layout, const TVelRecordset& Rows, bool ConsiderRotno, const QString& FileName);

private:
  bool FConsiderRotno = false;
};

class Tsmlt_stk_load_check_list : public TVelActionNode {
  VEL_CLASS(Tsmlt_stk_load_check_list, TVelActionNode)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // One line of the import window.
  void LoadLine(TVelParameters& Line, bool& Success, QString& ErrorMsg);

private:
  QString FTableName;
  QString FVocno;
};
