/*
 * Converts between a quantity and a number of packages at a fixed rate. Fill loads the edits and
 * derives the packages; from then on each change of the package edit runs flt_nPkgQtyKeyUp, which
 * puts Quantity into the result edit. The edits' text is the only store: Rate, PkgQty and Quantity
 * read it on every call.
 */
#include "editors/widgets/sys_uom_convert_frm.h"

#include "controls/VelEdit.h"
#include "editors/widgets/sys_unit_convertion_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace VelUomConvertFrm {

QString UomS(const char* utf8) { return QString::fromUtf8(utf8); }

// The number an edit's text shows (group separators typed along ignored).
double UomEditNumber(const TVelFloatEdit* e) { return VelQuantityValue(e->text().remove(QLatin1Char(','))); }

}  // namespace VelUomConvertFrm

using namespace VelUomConvertFrm;

Tfrm_sys_uom_convert::Tfrm_sys_uom_convert(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(UomS("单位换算"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Makes an edit display-only and returns it with its own type, so the same helper serves text
  // and number edits.
  auto shown = [this](auto* e, const char* name) {
    e->setObjectName(UomS(name));
    e->setReadOnly(true);
    e->setEnabled(false);
    return e;
  };
  edt_sPkgUom = shown(new TVelEdit(this), "edt_sPkgUom");
  edt_sPkgSpec = shown(new TVelEdit(this), "edt_sPkgSpec");
  flt_nConvertRate = shown(new TVelFloatEdit(this), "flt_nConvertRate");
  flt_nPkgQty = new TVelFloatEdit(this);
  flt_nPkgQty->setObjectName(UomS("flt_nPkgQty"));
  flt_nQty = shown(new TVelFloatEdit(this), "flt_nQty");
  for (TVelFloatEdit* e : {flt_nConvertRate, flt_nPkgQty, flt_nQty}) e->Set_DecimalPlaces(6);
  form->addRow(UomS("包装单位"), edt_sPkgUom);
  form->addRow(UomS("包装规格"), edt_sPkgSpec);
  form->addRow(UomS("换算比率"), flt_nConvertRate);
  form->addRow(UomS("包装数量"), flt_nPkgQty);
  form->addRow(UomS("换算后数量"), flt_nQty);
  layout->addLayout(form);
  VelAddOkCancelRow(this, layout, btnOK, btnCancel);
  // textChanged also fires for text set by code, not just for typing, so Fill can trigger the
  // recalculation too.
  connect(flt_nPkgQty, &QLineEdit::textChanged, this, [this] { flt_nPkgQtyKeyUp(); });
}

Tfrm_sys_uom_convert::~Tfrm_sys_uom_convert() = default;

void Tfrm_sys_uom_convert::Fill(const QString& PkgUom, const QString& PkgSpec, double Rate, double Quantity) {
  edt_sPkgUom->Set_Value(PkgUom);
  edt_sPkgSpec->Set_Value(PkgSpec);
  flt_nConvertRate->Set_Value(Rate);
  flt_nQty->Set_Value(Quantity);
  // Set last, because a change here recalculates flt_nQty from the rate, which must already be in
  // place. Quantity 30 at rate 12 gives 2.5 packages, and 12 x 2.5 leads back to 30.
  flt_nPkgQty->Set_Value(Rate == 0 ? Quantity : Quantity / Rate);
}

double Tfrm_sys_uom_convert::Rate() const { return UomEditNumber(flt_nConvertRate); }
double Tfrm_sys_uom_convert::PkgQty() const { return UomEditNumber(flt_nPkgQty); }

double Tfrm_sys_uom_convert::Quantity() const {
  const double rate = Rate(), packages = PkgQty();
  return rate == 0 ? packages : rate * packages;
}

// Writes only the result edit, whose changes are not connected to anything here, so the
// recalculation does not call itself.
void Tfrm_sys_uom_convert::flt_nPkgQtyKeyUp() { flt_nQty->Set_Value(Quantity()); }
