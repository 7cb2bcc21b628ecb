#pragma once
// 设置对帐单号 of the outsourcing book: the user ticks delivery notes of the
// rows shown in "设置对帐单号" and enters a statement number; every row of
// a ticked note gets it through the data service's "修改" and is shown as
// stored. A refused row ends the run.
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TVelEdit;

class Tfrm_OemBookSetCheckNo : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_OemBookSetCheckNo(QWidget* AOwner = nullptr);
  // The notes listed, every one ticked ("全选" checked).
  void SetItems(const QStringList& Items);
  QStringList Items() const;
  // The ticked notes in list order.
  QStringList CheckedItems() const;
  // OK only with a statement number.
  void btn_okClick();

  QLabel* Label1 = nullptr;
  QListWidget* lstVocnos = nullptr;
  TVelEdit* edt_sCheckNo = nullptr;
  QCheckBox* chk_SelectAll = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

private:
  void ListChanged();
};

class TOemBookSetCheckNo : public TVelActionButton {
  VEL_CLASS(TOemBookSetCheckNo, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
  QString FCheckNo;
  QString FTableName;
  QStringList FItems;
};
