#pragma once
// "选项": the group-by fields of a grid statement. The candidates are the
// elements of the function's data that are not statistics; the ticked
// ones, joined by ";", become the next query's group-by option. The
// multi-column controls stay hidden: the multi-column field passes through
// when it names a multi-column candidate.
#include "core/widgets/VelForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class Tfrm_sys_query_option : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_query_option, TVelForm)

public:
  explicit Tfrm_sys_query_option(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_query_option() override;

  // One candidate: its caption shown, its full name kept; a multi-column
  // candidate also goes into the multi-column list.
  void AddCandidate(const QString& Caption, const QString& FullName, bool MultiColumn);
  // Ticks the candidates named in Names (full names split at ";"); other
  // names are ignored.
  void SetGroupByFields(const QString& Names);
  // The full names of the ticked candidates in list order, joined by ";".
  QString GroupByFields() const;
  // Ticks the multi-column box and selects Name when it is a multi-column
  // candidate; otherwise the box is unticked.
  void SetMultiColumnField(const QString& Name);
  // The selected multi-column candidate when the box is ticked; else "".
  QString MultiColumnField() const;
  // "全选" reflects the ticks.
  bool FormInit() override;

  // "全选" clicked: ticks or unticks every candidate.
  void SelectAllClick();
  // "确定": OK when at least one candidate is ticked; otherwise the message.
  void Confirm();

  QListWidget* lstGroupByFields() const { return FGroupByFields; }
  QCheckBox* chkSelAll() const { return FSelAll; }
  QCheckBox* chkMultiColumn() const { return FMultiColumn; }
  QComboBox* cboMultiColumn() const { return FMultiColumnFields; }
  QPushButton* btnOK() const { return FOK; }
  QPushButton* btnCancel() const { return FCancel; }

private:
  // Every click in the list: "全选" ticked exactly when all are ticked.
  void SyncSelectAll();
  bool AllTicked() const;

  QLabel* FLabel = nullptr;
  QListWidget* FGroupByFields = nullptr;
  QStringList FFullNames;  // parallel to the list
  QCheckBox* FSelAll = nullptr;
  QCheckBox* FMultiColumn = nullptr;
  QComboBox* FMultiColumnFields = nullptr;
  QStringList FMultiColumnNames;  // parallel to the drop-down list
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
};
