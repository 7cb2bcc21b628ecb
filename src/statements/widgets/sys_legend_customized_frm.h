#pragma once
// "设置联想条件": the fields of the current record that the association
// query ("联想") matches. The list holds the elements of the function's
// data outside the group "内部信息"; the ticked ones give the condition
// (WhereString) and their values (RetParamStr).
#include "core/widgets/VelForm.h"

#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TVelFunctionSchema;

// One matched field: table, field, data type (Chinese name) and the
// record's value as text.
struct TVelLegendTerm {
  QString TableName;
  QString FieldName;
  QString DataType;
  QString Value;
};

// " WHERE " + the terms joined by " AND ": a numeric field (浮点, 数值,
// 数量, 单价, 金额, 百分比, 整形) whose value reads as a number is compared
// plainly; every other value is a quoted text (quotes doubled), compared
// with "=" when Exact, otherwise with LIKE '%value%'. Empty for no terms.
QString VelLegendWhereString(const std::vector<TVelLegendTerm>& Terms, bool Exact);

class Tfrm_sys_legend_customized : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_legend_customized, TVelForm)

public:
  explicit Tfrm_sys_legend_customized(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_legend_customized() override;

  // Borrowed from the action.
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(const TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  QVariant RecordParamstr() const { return FRecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { FRecordParam.SetStr(Value); }
  // One item per element of the default data outside "内部信息" (the
  // hidden second column holds the element's index); button glyphs.
  bool FormInit() override;
  // For each ticked element: its field name and its full name, both with
  // the record's value.
  QVariant RetParamStr() const;
  // The condition of the ticked elements (VelLegendWhereString).
  QString WhereString() const;
  // "确定": OK when at least one item is ticked; otherwise the message.
  void Confirm();

  QTreeWidget* lv_items() const { return FItems; }
  QCheckBox* chk_Exact() const { return FExact; }
  QPushButton* OKButton() const { return FOK; }
  QPushButton* CancelButton() const { return FCancel; }

private:
  // The element indexes of the ticked items, in list order.
  QList<int> TickedElements() const;

  const TVelFunctionSchema* FFunctionSchema = nullptr;
  TVelParameters FRecordParam;
  QTreeWidget* FItems = nullptr;
  QCheckBox* FExact = nullptr;
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
};
