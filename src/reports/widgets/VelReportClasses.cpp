/*
 * Puts the report actions, print executors and forms into the class registry, where they can be
 * created by name, and hands the voucher entry its printer. That printer has the user choose one
 * of the function's reports and passes it with the voucher's rows to VelPrintReport. Since
 * VelPrintReport creates the executor by class name from the same registry, the registration has
 * to run before the first print.
 */
#include "reports/widgets/VelReportClasses.h"

#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "reports/widgets/VelInclosure.h"
#include "reports/widgets/VelInvokeFormula.h"
#include "reports/widgets/VelReportActions.h"
#include "reports/widgets/VelReportPrint.h"
#include "reports/widgets/pdm_product_mtn_frm.h"
#include "reports/widgets/sys_report_config_frm.h"
#include "reports/widgets/sys_attachment_frm.h"
#include "reports/widgets/sys_file_mtn_frm.h"
#include "reports/widgets/sys_report_print_frm.h"

namespace VelReportClassesImpl {
// The voucher entry's 打印 (and the dialogs built like it): the function's
// reports to choose from, the chosen one shown on the voucher's rows.
class TVelReportVoucherPrinter : public IVelVoucherPrinter {
public:
  void Print(const TVelFunctionSchema* Schema, const QVariant& Global, const QVariant& Session, const QVariant& Rows) override {
    const TVelReportInfo* report = VelChooseReport(Schema, TVelParameters(Global));
    if (!report) return;
    TVelRecordsetPtr rows = VarToRecordset(Rows);
    // A null recordset becomes an empty one, so the report can still be shown without rows.
    VelPrintReport(report, TVelReportPrintExecutor::StaticClassName(), Global, Session, nullptr,
                   rows ? rows : TVelRecordset::Create());
  }
};
}  // namespace VelReportClassesImpl

void RegisterReportClasses() {
  // Static because only its address is handed over: the printer has to outlive this call.
  static VelReportClassesImpl::TVelReportVoucherPrinter printer;
  VelSetVoucherPrinter(&printer);
  TVelClassRegistry& r = VelClassRegistry();
  // The class registered first stands for the whole set: on a second call its presence ends the
  // function before a name is registered twice.
  if (r.IsRegistered(TVelInvokeFormula::StaticClassName())) return;
  r.RegisterClass<TVelInvokeFormula>();
  r.RegisterClass<TVelInclosure>();
  r.RegisterClass<Tfrm_sys_file_mtn>();
  r.RegisterClass<Tfrm_sys_report_print>();
  r.RegisterClass<Tfrm_sys_report_config>();
  r.RegisterClass<TVelReportPrintExecutor>();
  r.RegisterClass<TVelVoucherReportPrintExecutor>();
  r.RegisterClass<TVelReportPrint>();
  r.RegisterClass<TVelVoucherReportPrint>();
  r.RegisterClass<TVelPropertyReportPrint>();
  r.RegisterClass<TVelReportCopy>();
  r.RegisterClass<TVelReportExport>();
  r.RegisterClass<TVelReportImport>();
  r.RegisterClass<Tfrm_sys_attachment>();
  r.RegisterClass<TfrmPdmProductMtn>();
  r.RegisterClass<TVelReportDesign>();
}
