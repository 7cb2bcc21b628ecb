#pragma once
// "选项": the values of a function's parameters (the rows LoadParam gave
// the function window), each edited in place by an editor that fits its
// value rule (sReference). Internal parameters ("内部") are not shown; a
// read-only dialog shows the values with "关闭" only.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

enum TVelParamValueType { pvtString, pvtInteger, pvtFloat, pvtBoolean, pvtSelect };

// The kind of a value rule (capitals ignored): "s=是;否" a check box, "i=i"
// digits, "i=f" digits and one point, "s=a;b" a list of a and b (Items),
// anything else (and "s=" alone) text.
TVelParamValueType VelParamValueType(const QString& Reference, QStringList* Items = nullptr);

// The editor of one shown parameter: only the control of its kind is made,
// hidden, on the editor panel.
class TVelParamItem {
public:
  TVelParamItem(QWidget* AOwner, QTreeWidgetItem* AListItem, qint64 Id, const QString& AValue, const QString& AReference);
  ~TVelParamItem();
  TVelParamItem(const TVelParamItem&) = delete;
  TVelParamItem& operator=(const TVelParamItem&) = delete;

  QWidget* Control() const;
  QString Value() const { return FValue; }
  // A different value is kept and shown in the row's "参数值" column.
  void SetValue(const QString& Value);
  qint64 Id() const { return FId; }
  TVelParamValueType ValueType() const { return FValueType; }

private:
  QWidget* FOwner;
  QTreeWidgetItem* FListItem;
  qint64 FId;
  QString FValue;
  QString FReference;
  TVelParamValueType FValueType;
  QCheckBox* FCheckBox = nullptr;
  QComboBox* FComboBox = nullptr;
  QLineEdit* FEdit = nullptr;
};

class Tfrm_sys_option : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_option, TVelForm)

public:
  explicit Tfrm_sys_option(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_option() override;

  const TVelRecordsetPtr& FunctionParams() const { return FFunctionParams; }
  void SetFunctionParams(const TVelRecordsetPtr& Value) { FFunctionParams = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // One row per parameter that is not internal, with its editor unless
  // read-only.
  bool FormInit() override;
  // The edited values into their rows (by rid); closes with OK.
  void btnOKClick();

  // The editor of a list row (nullptr when read-only).
  TVelParamItem* Item(int Row) const;

  QTreeWidget* lvParams;
  QWidget* pnlEditor;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // Shows the selected row's editor over its value column, hides the rest.
  void PlaceEditors();

  TVelRecordsetPtr FFunctionParams;
  bool FReadOnly = false;
  std::vector<std::unique_ptr<TVelParamItem>> FItems;  // by list row
};
