#pragma once
// Tfrm_sys_gaf "输入": the record dialog. It lays out the function's record
// form "GAF" (a tabbed editor for multi-page forms, else an input editor),
// loads a record from a session parameter string and, on "确定", hands the
// values to the opening action through OnAction. In repeat mode (add,
// copy) it stays open for the next record.
#include "editors/widgets/VelSessionDialog.h"

class TVelFunctionSchema;

class Tfrm_sys_gaf : public TVelSessionDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_gaf(QWidget* AOwner = nullptr);
  ~Tfrm_sys_gaf() override;

  bool IsCopyMode = false;
  bool DoRepeat = false;
  // The save step of the opening action; true = saved.
  std::function<bool(Tfrm_sys_gaf* Sender)> OnAction;
  TVelFunctionSchema* FunctionSchema = nullptr;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool RequireFillHead() const { return FRequireFillHead; }
  int Vid() const { return FVid; }

  void FormInit() override;
  void Confirm();
  void NewVoucher();

  QFrame* ControlsPanel() const { return FControlsPanel; }
  QPushButton* ConfirmButton() const { return FConfirmButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* NewVoucherButton() const { return FNewVoucherButton; }
  TVelInputEditor* InputEditor() const { return FInputEditor.get(); }

protected:
  QVariant GetSessionParamstr() override;
  void DoSetSessionParamstr(const QVariant& Value) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

private:
  bool IsVoucher() const;

  TVelParameters FOriginParam;
  QFrame* FControlsPanel = nullptr;
  QPushButton* FConfirmButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FNewVoucherButton = nullptr;
  std::unique_ptr<TVelInputEditor> FInputEditor;
  QString FOpeningCaption;
  bool FReadOnly = false;
  bool FRequireFillHead = true;
  int FVid = -1;
};
