#pragma once
// The BOM windows of the production module:
// - "产品结构" (Tfrm_mcs_bom_trace, Tfrm_mrp_bom_trace, Tfrm_pdm_bom_trace,
//   one design): the multi-level BOM of the grid row's item as an expanded
//   tree, the item itself at the top, from its module object's GetBom;
// - "产品结构比较" (Tfrm_pdm_bom_compare): two BOM vouchers side by side,
//   each chosen in its "料单编号" edit; "比较" marks what differs.
// Their toolbar actions (Tmcs_bom_trace, Tmrp_bom_trace, Tpdm_bom_trace,
// Tpdm_bom_compare) open them modally for the grid's current row.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelActionButton.h"
#include "statements/VelLevelTree.h"

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class TVelEdit;
class TVelTreeListView;

// The seven columns of a BOM tree ("物料编码" 150 … "投入配比" 80), root lines off.
void VelBomTreeColumns(TVelTreeListView& View);
// Fills the tree with BOM rows (iLevel, sCode … nInRate): a row of level L
// under the row placed last one level up (levelOffset added to iLevel
// first: the trace's root takes level 1), the whole tree expanded. Rows
// are coloured by backColors (one per row; none: the window's colour).
// Answers the placement; rows it cannot place are counted in it.
TVelLevelTree VelFillBomRows(TVelTreeListView& View, const TVelRecordset& Rows, int levelOffset, const QStringList& rootCells = {},
                             const std::vector<TVelColor>& backColors = {});

class TVelBomTraceForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelBomTraceForm, TVelForm)

public:
  explicit TVelBomTraceForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelBomTraceForm() override;

  QVariant SessionParamstr() const { return SessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { SessionParam.SetStr(Value); }
  // The columns and the buttons' glyphs.
  bool FormInit() override;
  // The tree: the item of the session at the top, its BOM below.
  void FormShow();

  // The module whose object answers GetBom ("mcs", "mrp", "pdm").
  QString Module() const { return FModule; }
  TVelTreeListView* TreeListView() const { return FTreeListView.get(); }
  QPushButton* ExitButton() const { return btn_exit; }
  QLabel* StatusLabel() const { return FStatus; }
  // Where the rows went in the last FormShow.
  const TVelLevelTree& Tree() const { return FTree; }

  TVelParameters RecordParam;
  TVelParameters SessionParam;

protected:
  void SetModule(const QString& Value) { FModule = Value; }
  void showEvent(QShowEvent* e) override;

private:
  QString FModule = QStringLiteral("pdm");
  QWidget* pnl_button;
  QPushButton* btn_exit;
  QWidget* pnl_tree;
  QLabel* FStatus;
  std::unique_ptr<TVelTreeListView> FTreeListView;
  TVelLevelTree FTree;
  bool FShown = false;
};

class Tfrm_mcs_bom_trace : public TVelBomTraceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mcs_bom_trace, TVelBomTraceForm)
public:
  explicit Tfrm_mcs_bom_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
class Tfrm_mrp_bom_trace : public TVelBomTraceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_bom_trace, TVelBomTraceForm)
public:
  explicit Tfrm_mrp_bom_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
class Tfrm_pdm_bom_trace : public TVelBomTraceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_pdm_bom_trace, TVelBomTraceForm)
public:
  explicit Tfrm_pdm_bom_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

class Tfrm_pdm_bom_compare : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_pdm_bom_compare, TVelForm)

public:
  explicit Tfrm_pdm_bom_compare(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_pdm_bom_compare() override;

  QVariant SessionParamstr() const { return SessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { SessionParam.SetStr(Value); }
  bool FormInit() override;

  // Shows the voucher's BOM on a side (0 left, 1 right); a failed call or
  // one without rows leaves the side as it was.
  void LoadBom(const QString& Vocno, int Side);
  // Lets the user choose a BOM voucher of "产品管理-产品料单" whose number
  // contains Vocno (one that equals it is taken at once); true with the
  // chosen number in Vocno.
  bool SelectBom(QString& Vocno);
  void edt_sVocno1_EditButtons0_OnClick();
  void edt_sVocno2_EditButtons0_OnClick();
  // Marks the differences on both trees and says how many there are.
  void btn_compareClick();

  TVelTreeListView* TreeListView(int Side) const { return FTrees[Side].get(); }
  TVelEdit* VocnoEdit(int Side) const { return Side == 0 ? edt_sVocno1 : edt_sVocno2; }
  QPushButton* CompareButton() const { return btn_compare; }
  QPushButton* ExitButton() const { return btn_exit; }
  QLabel* StatusLabel() const { return FStatus; }
  bool LeftReady() const { return FReady[0]; }
  bool RightReady() const { return FReady[1]; }
  // The BOM rows last loaded on a side (null before).
  TVelRecordsetPtr Rows(int Side) const { return FRows[Side]; }
  // The status of each row of a side after the last comparison.
  const std::vector<QString>& Statuses(int Side) const { return FStatuses[Side]; }
  // Where the rows of a side went when it was last shown.
  const TVelLevelTree& Tree(int Side) const { return FPlaced[Side]; }

  TVelParameters RecordParam;
  TVelParameters SessionParam;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void EditButtonClick(int Side);
  void ShowSide(int Side, const std::vector<TVelColor>& colors);

  QWidget* pnl_button;
  QPushButton* btn_compare;
  QPushButton* btn_exit;
  QWidget* Panel1;
  QWidget* pnl_left;
  QWidget* pnl_right;
  QWidget* FTreeHosts[2];
  TVelEdit* edt_sVocno1;
  TVelEdit* edt_sVocno2;
  QLabel* FStatus;
  std::unique_ptr<TVelTreeListView> FTrees[2];
  TVelRecordsetPtr FRows[2];
  bool FReady[2] = {false, false};
  std::vector<QString> FStatuses[2];
  TVelLevelTree FPlaced[2];
};

// The toolbar actions: the window for the grid's current row, shown modally.
class TVelBomTraceAction : public TVelActionButton {
  VEL_CLASS(TVelBomTraceAction, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  virtual std::unique_ptr<TVelForm> CreateForm() const;
};

class Tmcs_bom_trace : public TVelBomTraceAction {
  VEL_CLASS(Tmcs_bom_trace, TVelBomTraceAction)
protected:
  std::unique_ptr<TVelForm> CreateForm() const override;
};
class Tmrp_bom_trace : public TVelBomTraceAction {
  VEL_CLASS(Tmrp_bom_trace, TVelBomTraceAction)
protected:
  std::unique_ptr<TVelForm> CreateForm() const override;
};
class Tpdm_bom_trace : public TVelBomTraceAction {
  VEL_CLASS(Tpdm_bom_trace, TVelBomTraceAction)
protected:
  std::unique_ptr<TVelForm> CreateForm() const override;
};
class Tpdm_bom_compare : public TVelBomTraceAction {
  VEL_CLASS(Tpdm_bom_compare, TVelBomTraceAction)
protected:
  std::unique_ptr<TVelForm> CreateForm() const override;
};
