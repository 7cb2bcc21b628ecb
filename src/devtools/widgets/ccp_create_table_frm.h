#pragma once
// "创建表结构": the tables the definitions of the logged-on suite describe,
// each with a check box, created by the table creator; and the dialog
// "字段定义错误" that lists the conflicting definitions of one table.
#include "core/widgets/VelForm.h"
#include "devtools/VelDeployTools.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TVelProgressIndicator;

class Tfrm_ccp_invalid_fields : public QDialog {
  Q_OBJECT

public:
  Tfrm_ccp_invalid_fields(const QString& TableName, const QVector<TVelFieldDefinition>& InvalidFields,
                          QWidget* parent = nullptr);

  QLabel* lbl_prompt;
  QTreeWidget* lv_fields;
  QPushButton* BitBtn1;
};

// Shows the dialog modally (through the dialogs seam).
void VelShowInvalidFields(const QString& TableName, const QVector<TVelFieldDefinition>& InvalidFields);

class Tfrm_ccp_create_table : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_create_table, TVelForm)

public:
  explicit Tfrm_ccp_create_table(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_create_table() override;
  bool FormInit() override;

  void btn_refreshClick();
  void btn_createClick();
  void pmi_SelectAllClick();
  void pmi_SelectNoneClick();
  // The checked tables, in list order.
  QStringList CheckedTables() const;

  QToolBar* tb_button;
  QToolButton* btn_refresh;
  QToolButton* btn_create;
  QToolButton* btn_exit;
  QTreeWidget* lvTables;
  QMenu* PopupMenu1;
  QAction* pmi_SelectAll;
  QAction* pmi_SelectNone;
  QTimer* Timer1;
  std::unique_ptr<TVelTableCreater> TableCreater;

private:
  void Search(TVelProgressIndicator* Indicator);
  void CreateTables(TVelProgressIndicator* Indicator);
  void SetAllChecked(bool Checked);
  TVelProgressIndicator* FIndicator = nullptr;
};
