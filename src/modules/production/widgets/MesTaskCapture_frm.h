#pragma once
// The MES hand-overs of production notices:
// - TfrmMesNotifyDrawCapture: the material draw of a notice, one row for
//   the previous process's item, else one row per child of the product's
//   BOM ("子件查询", the draw quantity worked out by the business server);
// - TfrmMesTaskCapture: the process tasks of the notice's product for one
//   routing the user chooses ("工序编号查询", "工序选择" when there are
//   several) and the processes ticked in its selection ("需生成任务查询",
//   the function "<target>-生产工艺选择"); later tasks of a row carry the
//   voucher and make numbers the previous stored task was given.
// A row counts as generated only when every record it asked for was
// stored; what was stored before a failure stays.
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QPushButton;
class QTreeWidget;
class Tcio_sys_data;
class TVelFunctionSchema;

class TfrmMesNotifyDrawCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMesNotifyDrawCapture, Tfrm_sys_capture)

public:
  TfrmMesNotifyDrawCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMesNotifyDrawCapture() override;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;

private:
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};

// "工序选择": the routings of a product; 确定 only with a row selected.
class Tfrm_mes_task_proc_sel : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_mes_task_proc_sel(QWidget* AOwner = nullptr);

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  const QVariant& ProcDefines() const { return FProcDefines; }
  void SetProcDefines(const QVariant& Value) { FProcDefines = Value; }
  // The selected row's 工艺编号; empty without a selection.
  QString SelectedProcNo() const;
  // One list row per process definition (sProcNo, sDescr).
  void FormInit();
  void btn_okClick();

  QTreeWidget* lvItems;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;

private:
  void UpdateOk();
  TVelParameters FGlobalParam;
  QVariant FProcDefines;
};

// Asks for one of the routings; true with ProcNo set on 确定.
bool SelectTaskProcess(const QVariant& GlobalParamstr, const QVariant& ProcDefines, QString& ProcNo);

class TfrmMesTaskCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMesTaskCapture, Tfrm_sys_capture)

public:
  TfrmMesTaskCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMesTaskCapture() override;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;
  // The schema of "<target function>-生产工艺选择", made on first need.
  virtual void CreateProcSelSchema();
  TVelFunctionSchema* ProcSelSchema() const { return FProcSelSchema.get(); }

protected:
  std::unique_ptr<TVelFunctionSchema> FProcSelSchema;

private:
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};
