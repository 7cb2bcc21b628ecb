#pragma once
// The base of every window shown on a related-function tab below a list:
// it keeps the foreign keys (the child's table and field of each relation)
// and their current values from the parent's row, and turns them into the
// where clause with which the child refreshes itself.
#include "runtime/widgets/VelFunctionForm.h"

#include <QStringList>
#include <memory>
#include <vector>

class TVelFunctionSchema;

// One relation seen from the child: its table and field, whether the key
// restricts the child's rows (IsAK) and whether the value is a number.
struct TVelForeignKey {
  QString TableName;
  QString FieldName;
  bool IsAK = true;
  bool IsNumeric = false;
};

class TVelRelChildForm : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TVelRelChildForm, TVelFunctionForm)

public:
  explicit TVelRelChildForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelRelChildForm() override;

  void AddForeignKey(const QString& TableName, const QString& FieldName, bool IsAK, bool IsNumeric);
  int ForeignKeyCount() const { return int(FForeignKeys.size()); }
  const TVelForeignKey& ForeignKey(int Index) const { return FForeignKeys[size_t(Index)]; }
  const QStringList& ForeignValues() const { return FForeignValues; }

  // One value per key, in key order; raises
  // "传入的外键值数量与参于外键约束的字段数量不符。" on another count. The
  // child refreshes even when the values did not change.
  void Refresh(const QStringList& Values);
  using TVelFunctionForm::Refresh;
  // The where clause of the stored values handed to RefreshByWhere.
  void ForceRefresh();
  // "<table>.<field> = value" for every key that restricts the rows, joined
  // with " AND ". Text values are quoted with quotes doubled; a numeric key
  // whose value is not a plain number gives a term no row matches.
  QString ForeignKeyWhere() const;
  // Refreshes the child's rows for the where clause (empty: every row).
  virtual void RefreshByWhere(const QString& Where) { Q_UNUSED(Where); }
  virtual void SetCanUse(bool Value) { FCanUse = Value; }
  virtual void SetIsModal(bool Value) { FIsModal = Value; }
  bool CanUse() const { return FCanUse; }
  bool IsModal() const { return FIsModal; }

  // The parent's current row (replaced as a whole).
  QVariant ParentParamStr() const { return FParentParam.Str(); }
  void SetParentParamStr(const QVariant& Value);
  QVariant ParentGlobalParamStr() const { return FParentGlobalParam.Str(); }
  void SetParentGlobalParamStr(const QVariant& Value);
  // Each key's current value under its field name and under
  // "<table>_<field>", for the child's toolbar actions.
  QVariant GetForeignKeyParamStr() const;
  // Hides the key fields in the schema's forms and list grid. Only ever
  // for the child's own schema instance, never a cached one.
  void HideForeignKeyFields(TVelFunctionSchema& Schema) const;
  // The grid a pane lists the child's rows in: "Default", or the voucher
  // head grid of a voucher function, whose "Default" grid is absent or empty.
  static TVelGridInfo* ListGrid(const TVelFunctionSchema& Schema);
  // Every tool button of the window gets the image named by its caption.
  void LoadButtonGlyphs();

  // The pane's own schema of its function, built from the pane's global
  // parameters with the key fields hidden (never the cached one, which
  // other windows share). Tests give a pane a schema of their own here.
  virtual std::shared_ptr<TVelFunctionSchema> CreateOwnSchema();
  // Queries the child function's rows with Session ("会话信息.操作名称"
  // set by the caller): the data proxy's query, or the voucher heads (one
  // row per voucher) when the pane lists a voucher function's head grid.
  // The proxy's answer; a failure has been shown by the proxy.
  int QueryChildRows(const QVariant& RecordParamstr, const QVariant& Session, int& rstno, QString& rststr, QVariant& rstrs);

private:
  std::vector<TVelForeignKey> FForeignKeys;
  QStringList FForeignValues;
  TVelParameters FParentParam;
  TVelParameters FParentGlobalParam;
  bool FCanUse = true;
  bool FIsModal = false;
};
