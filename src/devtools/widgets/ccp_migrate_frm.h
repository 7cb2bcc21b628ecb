#pragma once
// "脚本迁移": the functions of the catalogue in a tree of their caption
// paths, with a check box per node; the ticked ones are written out as
// numbered function design scripts into a chosen folder.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>

class QToolBar;
class QToolButton;
class TVelCheckBoxTreeView;
class TVelProgressIndicator;
class TVelScriptConverter;
class TVelTreeNode;

class Tfrm_ccp_migrate : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_migrate, TVelForm)

public:
  explicit Tfrm_ccp_migrate(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_migrate() override;
  bool FormInit() override;

  // Reads the catalogue into the tree (raises "目录层次过深。" for a
  // caption of more than ten parts; the nodes built so far stay).
  void LoadFunctions(TVelProgressIndicator* Indicator);
  void btn_migrateClick();
  void MigrateScripts(TVelProgressIndicator* Indicator);

  // The converter of a run (a TVelScriptConverter unless a test gives its own).
  std::function<std::unique_ptr<TVelScriptConverter>()> ConverterFactory;

  TVelCheckBoxTreeView* tvItems;
  QToolBar* tb_button;
  QToolButton* btn_migrate;
  QToolButton* btn_exit;

  // One line per loaded function: its code and its node.
  QList<QPair<QString, TVelTreeNode*>> NodeValues;
  QStringList MigratingFunctions;
  TVelRecordsetPtr DataSet;
  QString SavedPath;
};
