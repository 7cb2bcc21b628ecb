#pragma once
// "选项": yes/no options of a statement's next query. Each option is a
// caption in a check list; the answer is the session set it was given
// with every option's caption set to "是" (ticked) or "否".
#include "core/widgets/VelForm.h"

class QListWidget;
class QPushButton;

class Tfrm_sys_groupby_option : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_groupby_option, TVelForm)

public:
  explicit Tfrm_sys_groupby_option(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_groupby_option() override;

  // Appends the option unless a caption equal to it (capitals ignored) is
  // listed already; ticked when Checked.
  void AddOption(const QString& Caption, bool Checked);
  // Replaces the session set; every option with a value in it (neither
  // Null, missing nor empty) is ticked exactly when that value is "是".
  void SetSessionParamstr(const QVariant& Value);
  // The session set with each option's caption := "是" or "否".
  QVariant SessionParamstr();
  bool IsOptional() const { return FIsOptional; }
  // An optional choice may leave every option unticked.
  void SetIsOptional(bool Value) { FIsOptional = Value; }
  // Button glyphs from the icon folder.
  bool FormInit() override;
  // "确定": OK when optional or at least one option is ticked; otherwise
  // the message.
  void Confirm();

  QListWidget* lst_option() const { return FOptions; }
  QPushButton* OKButton() const { return FOK; }
  QPushButton* CancelButton() const { return FCancel; }

private:
  TVelParameters FSessionParam;
  bool FIsOptional = false;
  QListWidget* FOptions = nullptr;
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
};
