#pragma once
// Tfrm_sys_property_gaf "业务特征": one characteristic of a characteristic
// function, its head in a flat editor and its property rows in the
// property grid editor (one row per property the characteristic defines),
// stored together through the voucher object like a voucher's lines. It is
// the voucher entry dialog on other rows: the steps, questions and save
// rules are the same, with the characteristic's own texts, no button that
// deletes a row, no toolbar styling and no focus moved on show.
#include "actions/widgets/sys_voucher_gaf_frm.h"

class TVelPropertyGridEditor;

class Tfrm_sys_property_gaf : public Tfrm_sys_voucher_gaf {
  Q_OBJECT

public:
  explicit Tfrm_sys_property_gaf(QWidget* AOwner = nullptr);

  TVelPropertyGridEditor* PropertyEditor() const;
  static const TVelEntryLook& Look();

protected:
  std::unique_ptr<TVelBaseEditor> CreateDetail(QWidget* Panel) override;
  QVariant DetailRows() const override;
  void SetDetailRows(const QVariant& Rows) override;
  int LineCount() const override;
  void SetDetailReadOnly(bool Value) override;
};
