#pragma once
// Tfrm_sys_function_sel "功能选择": the deployed function tree of the
// functions the user may use, a check box per node; CheckedItems gives the
// functions of the ticked leaves. The personal desktop ("个人桌面") is left
// out.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QStringList>

class QPushButton;
class TVelCheckBoxTreeView;
class TVelProgressIndicator;
class TVelTreeNode;

class Tfrm_sys_function_sel : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_function_sel, TVelForm)

public:
  explicit Tfrm_sys_function_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_function_sel() override;

  // Before FormInit: the functions shown ticked.
  void SetCheckedItems(const QStringList& Names) { FCheckedItems = Names; }
  // The functions of the ticked leaves, in tree order.
  QStringList CheckedItems();

  // Builds the tree in a progress window "初始化"; the buttons take their
  // glyphs from the icon folder.
  bool FormInit() override;
  // Adds the deploy rows (sName = path with "\", sFunction) to the tree;
  // raises "目录层次过深。" for a path of more than 10 levels, keeping what
  // was built. Progress, when given, shows each row and may abort.
  void BuildTree(TVelRecordset& Deploys, TVelProgressIndicator* Progress = nullptr);

  TVelCheckBoxTreeView* tvItems;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
  // Function name -> its leaf.
  QHash<QString, TVelTreeNode*> NodeValues;

private:
  // True when the user may use the function of that deploy path.
  bool Granted(const QString& Path, const QString& Function) const;

  QStringList FCheckedItems;
};
