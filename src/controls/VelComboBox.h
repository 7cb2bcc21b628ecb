#pragma once
// The code-name combo: each item is a record of a code (at most 50
// characters), a name and a value text (at most 255 each), listed as
// "code-name". Codes and values are found ignoring capitals; adding a code
// that is already there updates its record.
#include "controls/VelCustomCombo.h"

class TVelBaseComboBoxStrings : public TVelCustomComboBoxStrings {
public:
  using TVelCustomComboBoxStrings::TVelCustomComboBoxStrings;
  static constexpr int kCodeLength = 50;
  static constexpr int kTextLength = 255;
  struct TItem {
    QString Code;
    QString Name;
    QString Value;
  };
  void _Add(const QString& code, const QString& name, const QString& value);
  void _ClearValue();
  int _GetValueIndex(const QString& value) const;
  int _GetCodeIndex(const QString& code) const;
  int _ValueCount() const { return int(FRecords.size()); }
  // The record at `index` (an index outside raises the list error).
  const TItem& Record(int index) const;
  int Add(const QString& s) override;
  void Insert(int index, const QString& s) override;

private:
  std::vector<TItem> FRecords;
};

class TVelCustomBaseCombo : public TVelCustomComboBox {
  Q_OBJECT
  VEL_CLASS(TVelCustomBaseCombo, TVelCustomComboBox)
public:
  using TVelCustomComboBox::TVelCustomComboBox;
};

class TVelCustomBaseComboBox : public TVelCustomBaseCombo {
  Q_OBJECT
  VEL_CLASS(TVelCustomBaseComboBox, TVelCustomBaseCombo)
public:
  explicit TVelCustomBaseComboBox(QWidget* parent = nullptr);
  ~TVelCustomBaseComboBox() override;
  // The code-name records and their items.
  TVelBaseComboBoxStrings* BaseItems() const { return FBaseItems.get(); }

private:
  std::unique_ptr<TVelBaseComboBoxStrings> FBaseItems;
};

// Enters the combo classes that forms create by name (the item-value combo,
// the remembered-value edit and the code-name combo) in the class registry.
void RegisterComboClasses();
