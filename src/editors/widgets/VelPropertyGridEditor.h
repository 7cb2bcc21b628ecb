#pragma once
// TVelPropertyGridEditor: the record editor of the property rows of a
// characteristic. One grid row per property defined in sys_characteristic
// for the characteristic named by the global value "<所属系统>.特征名称";
// the value cell of each row holds the property edit of the row's type
// (VelPropertyEdits) as a cell widget, so it follows scrolling and hides with
// its column. Columns: "序号", "属性名称", "属性说明", "属性值", then one per
// further visible edit of the group "明细信息"; only those further columns
// take cell editing. The rows go in and out as a recordset (Properties).
#include "editors/widgets/VelBaseEditor.h"

#include <QHash>
#include <QPointer>
#include <QTableWidget>
#include <QVariant>
#include <memory>
#include <vector>

class TVelPropertyEdit;
class TVelPropertyGridEvents;

class TVelPropertyGridEditor : public TVelBaseEditor {
  VEL_CLASS(TVelPropertyGridEditor, TVelBaseEditor)

public:
  TVelPropertyGridEditor(QWidget* AOwner, TVelFormInfo* FormInfo);
  ~TVelPropertyGridEditor() override;

  // ---- the protocol ----
  // Raises "程序错误，未传递窗体的定义信息。" without a form definition,
  // "未发现属性名称列所对应的字段定义。" / "未发现属性值列对应的字段定义。"
  // when the form lacks a visible sPropertyName / sPropertyValue edit among
  // the "明细信息" edits, "无法处理类型为“X”的属性" for an unknown type.
  void Initialize() override;
  bool Validate() override { return true; }
  // Empties the values and further cells of every row.
  void Reset() override;
  void RefreshDataDics() override;
  void SetFocus() override {}
  // The cell of the edit's column in the selected row (Unassigned when no
  // property row is selected).
  QVariant GetValue(const QString& Name) const override;
  void SetValue(const QString& Name, const QVariant& Value) override;
  QVariant GetSessionParamstr() const override;
  void SetSessionParamstr(const QVariant& Value) override;

  // Read: the non-empty rows as a recordset, one field per edit (by Name);
  // edits of sPropertyDescr, sPropertyType and sPropertyRule that are no
  // grid column take the property's definition;
  // write: the rows found by <table>_sPropertyName in a recordset of full
  // names (Null or Empty only resets).
  QVariant Properties() const;
  void SetProperties(const QVariant& Value);
  // Read-only: no cell editing and the property edits disabled.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  QTableWidget* Grid() const { return FGrid; }
  int PropertyCount() const { return int(FPropertyEdits.size()); }
  // The edit of property row Row (0-based).
  TVelPropertyEdit* PropertyEdit(int Row) const { return FPropertyEdits.at(size_t(Row)).get(); }
  // The grid row last selected in a further column (0-based); -1 for none.
  int SelectedRowIndex() const { return FSelectedRowIndex; }
  // Places or hides the property edits for the grid's scroll position.
  void ArrangeEdits();

private:
  void BuildColumns();
  void ReleaseEdits();
  void LoadProperties();
  void CellSelected(int Row, int Column);
  void CellEdited(int Row, int Column);
  int MappedColumn(const QString& Name) const;
  QString CellText(int Row, int Column) const;
  void SetCellText(int Row, int Column, const QString& Text);
  bool RowIsEmpty(int Row) const;

  bool FReadOnly = false;
  bool FUpdating = false;
  QPointer<QTableWidget> FGrid;
  int FSelectedRowIndex = -1;
  std::vector<std::unique_ptr<TVelPropertyEdit>> FPropertyEdits;
  // Per property row: its description, type and rule as defined.
  struct TDefinition {
    QString Descr, Type, Rule;
  };
  std::vector<TDefinition> FDefinitions;
  TVelEditInfo* FPropertyNameEditInfo = nullptr;
  TVelEditInfo* FPropertyValueEditInfo = nullptr;
  std::vector<TVelEditInfo*> FOtherColumns;
  QHash<int, TVelEditInfo*> FColMappings;
  std::unique_ptr<TVelPropertyGridEvents> FEvents;
  friend class TVelPropertyGridEvents;
};
