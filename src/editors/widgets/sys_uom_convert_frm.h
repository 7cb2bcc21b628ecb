#pragma once
// "单位换算" by packages: the package unit, its size label (包装规格) and its rate
// are shown; the user types the number of packages and sees the quantity
// it comes to (rate × packages, or the packages themselves at rate 0).
#include <QDialog>

class QPushButton;
class TVelEdit;
class TVelFloatEdit;

class Tfrm_sys_uom_convert : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_uom_convert(QWidget* AOwner = nullptr);
  ~Tfrm_sys_uom_convert() override;

  // Fills the edits: packages = Quantity ÷ Rate (Quantity at rate 0).
  void Fill(const QString& PkgUom, const QString& PkgSpec, double Rate, double Quantity);
  double Rate() const;
  double PkgQty() const;
  // Rate × packages, or the packages at rate 0.
  double Quantity() const;
  // Works flt_nQty out again from the typed packages.
  void flt_nPkgQtyKeyUp();

  TVelEdit* edt_sPkgUom = nullptr;
  TVelEdit* edt_sPkgSpec = nullptr;
  TVelFloatEdit* flt_nConvertRate = nullptr;
  TVelFloatEdit* flt_nPkgQty = nullptr;
  TVelFloatEdit* flt_nQty = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
