#pragma once
// Tfrm_sys_param_gaf "系统参数维护": the value of one system parameter, in
// the editor its value rule (sReference, core/VelSysParamRule) asks for: a
// text, number or integer edit, or a drop-down list of the rule's items,
// all four at one place with at most one shown. System, name and
// description are shown read-only. The session string in and out carries
// sSystem, sName, sValue and sDescr.
#include "core/VelParameters.h"

#include <QDialog>
#include <functional>

class QPushButton;
class TVelEdit;
class TVelFloatEdit;
class TVelIntegerEdit;
class TVelMemo;
class TVelMemoryEdit;

using TOperation = std::function<bool()>;

class Tfrm_sys_param_gaf : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_param_gaf(QWidget* AOwner = nullptr);
  ~Tfrm_sys_param_gaf() override;

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  // Fills the editors from the row's values (sSystem, sName, sValue,
  // sReference, sDescr or else sHint).
  void SetSessionParamstr(const QVariant& Value);
  // Exactly sSystem, sName, sValue and sDescr.
  QVariant SessionParamstr();
  const TOperation& OnConfirm() const { return FOnConfirm; }
  void SetOnConfirm(TOperation Value) { FOnConfirm = std::move(Value); }
  // Button pictures from the icon folder ("运行信息.Icon目录").
  void FormInit();

  TVelParameters GlobalParam;
  TVelParameters SessionParam;
  TVelEdit* edt_sSystem = nullptr;
  TVelEdit* edt_sName = nullptr;
  TVelEdit* edt_sValue_string = nullptr;
  TVelFloatEdit* edt_sValue_Float = nullptr;
  TVelIntegerEdit* edt_sValue_Integer = nullptr;
  TVelMemoryEdit* prp_sValue = nullptr;
  TVelMemo* mmo_sDescr = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;

private:
  void ChooseEditor(const QString& Reference);

  TOperation FOnConfirm;
  QString FStoredValue;  // kept when the list shows no item of it
};
