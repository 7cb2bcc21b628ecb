#pragma once
// The cell editors of the record grid: one editor per kind of field (text
// with the field's length, whole numbers, decimals, dates, times, a pick
// list), opened on the current cell and posted to the row when it closes.
#include "platform/ado/VelRecordset.h"

#include "editors/widgets/VelGridDelegate.h"

class TVelDBGridEh;

class TVelGridEditDelegate : public TVelGridDelegate {
  Q_OBJECT

public:
  explicit TVelGridEditDelegate(TVelDBGridEh* grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  // The value an editor's text stands for in a field of the given type
  // (numbers and dates parsed, an empty text Null); raises EVelError for a
  // text that is no value of that type.
  // The property that marks the delegate's editors.
  static constexpr const char* KindProperty = "velEditorKind";

  static QVariant ValueFromText(const QString& text, TVelFieldType fieldType);

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  TVelDBGridEh* FGrid;
};
