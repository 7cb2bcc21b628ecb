#pragma once
// "分组字段": which grouping fields take part in a statistics or a grouped
// detail view. One tickable line per field (its caption shown, its name
// kept), "全选 " ticked exactly when every line is, "确定" only with at
// least one line ticked. The statistics window and the grouped detail view
// fill it with AddItem and read Selected after OK.
#include "core/widgets/VelForm.h"

#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;

class Tfrm_sys_statistics_customize : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_statistics_customize, TVelForm)

public:
  explicit Tfrm_sys_statistics_customize(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_statistics_customize() override;

  // Appends a line with the caption; the field name is kept beside it.
  void AddItem(const QString& ACaption, const QString& AFieldName, bool Checked);
  // The field names of the ticked lines, in list order.
  const QStringList& Selected();

  // "确定": OK with a line ticked, otherwise "请至少选择一个分组条件。".
  void Confirm();
  // "全选 " follows the lines (also run when the dialog shows).
  void SyncSelectAll();

  QListWidget* lst_fields() const { return FFieldList; }
  QCheckBox* chk_SelAll() const { return FSelAll; }
  QPushButton* btnOK() const { return FOK; }
  QPushButton* btnCancel() const { return FCancel; }
  bool PreventEvent() const { return FPreventEvent; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  // "全选 " changed: every line takes its state, unless the change came
  // from SyncSelectAll unticking it.
  void SelectAllChanged();

  bool FPreventEvent = false;
  QStringList FFields;    // parallel to the list
  QStringList FSelected;
  QListWidget* FFieldList = nullptr;
  QCheckBox* FSelAll = nullptr;
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
};
