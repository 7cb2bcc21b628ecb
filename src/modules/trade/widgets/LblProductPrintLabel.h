#pragma once
// 打印 of the product labels: the selected labels print group by group,
// one group per layout and batch in the order they first occur; each
// group asks for its label paper first ("更换标签纸", Cancel stops the rest,
// as does the progress window's cancel) and, when fields its layout uses
// are still empty (sItemDescr, sCapLabel1..3 and sRemark may be), whether
// to print anyway; then it is previewed with the layout stored in the
// label ("产品标签信息", oLabelContent).
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class QLabel;
class QPushButton;
class TVelProgressIndicator;

class Tfrm_lbl_product_paper : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_lbl_product_paper(QWidget* AOwner = nullptr);
  QLabel* lblPrompt;
  QLabel* pnlPaper;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
};

class TLblProductPrintLabel : public TVelActionButton {
  VEL_CLASS(TLblProductPrintLabel, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void PrintLabels(TVelProgressIndicator* Indicator, TVelRecordset& Rows);
  // True when the group may print (no empty field, or 是 to the question).
  bool CheckEmptyFields(const QByteArray& Layout, const TVelRecordset& Rows) const;

protected:
  bool GetEnabled() const override;

private:
  bool AskLabelPaper(const QString& LabelName) const;
  void PrintLabelGroup(const QVariant& Rid, const TVelRecordset& Rows);
  QString FTableName;
  QStringList FIgnoreFieldNames;
};
