#pragma once
// 订阅 of 办公管理-个人备忘: Tsys_memo_subscribe opens Tfrm_sys_memo_subscribe,
// which lists the query and reminder nodes of the functions of a chosen
// system; the ticked nodes become memo records of the action's table after
// the memo function's input form (GAF), each added to the memo grid.
//
// The systems and their functions come from the catalogue of the
// functions the user may use (GetValidFunction), in its order, so no memo
// names a function its owner cannot open.
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"
#include "runtime/widgets/VelActionButton.h"

#include <QSet>
#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVELDBGrids;
class TVelDBGrid;
class TVelProgressIndicator;

class Tfrm_sys_memo_subscribe : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_memo_subscribe, TVelForm)

public:
  explicit Tfrm_sys_memo_subscribe(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_memo_subscribe() override;

  // The memo function's schema (borrowed); FormInit builds the grid from
  // its grid "订阅".
  void SetFunctionSchema(const TVelFunctionSchema* Schema) { FFunctionSchema = Schema; }
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  bool FormInit() override;
  // The root "系统名称" and one node per system of the catalogue.
  void LoadSystems();
  // Chooses a system (its nodes read on first choice) or, for the root,
  // every system read so far.
  void ChooseSystem(QTreeWidgetItem* Node);
  // Reads the nodes of the functions of one system into the grid.
  void LoadSystemItems(const QString& System, TVelProgressIndicator* Indicator);
  void btn_okClick();

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  const QSet<QString>& LoadedSystems() const { return FLoadedSystems; }
  std::function<void(Tfrm_sys_memo_subscribe*)> OnConfirm;

  QTreeWidget* tvSystems;
  TVELDBGrids* grd_sys_data;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

private:
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelRecordsetPtr FRows;
  TVelRecordsetPtr FCatalogue;
  QSet<QString> FLoadedSystems;
  TVelImageList ImageList;
};

class Tsys_memo_subscribe : public TVelActionButton {
  VEL_CLASS(Tsys_memo_subscribe, TVelActionButton)
public:
  Tsys_memo_subscribe();
  ~Tsys_memo_subscribe() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The window's 订阅: the input form, then the ticked rows inserted.
  void DoSubscribe(Tfrm_sys_memo_subscribe* Sender);
  Tfrm_sys_memo_subscribe* Form() const { return frm_subscribe.get(); }

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QString(); }

private:
  void SubscribeRows(TVelProgressIndicator* Indicator);
  QString FTableName;
  std::unique_ptr<Tfrm_sys_memo_subscribe> frm_subscribe;
};
