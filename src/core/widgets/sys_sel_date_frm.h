#pragma once
// A date or a date range ("请选择" + title): two date edits, "日期从" and
// "至", or one date edit labelled with the prompt in a narrower form.
#include "core/widgets/VelForm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QVariant>

class QGroupBox;
class QPushButton;
class TVelDateTimeEdit;

class Tfrm_sys_sel_date : public TVelForm {
  Q_OBJECT
public:
  explicit Tfrm_sys_sel_date(QWidget* AOwner = nullptr);

  QGroupBox* GroupBox1;
  TVelDateTimeEdit* dat_begindate;
  TVelDateTimeEdit* dat_enddate;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

  const QString& Title() const { return FTitle; }
  // Form and group caption become "请选择" + the title.
  void SetTitle(const QString& Value);
  const QString& Prompt() const { return FPrompt; }
  void SetPrompt(const QString& Value) { FPrompt = Value; }
  // Whether both dates may stay empty.
  void SetEmpty(bool Value);
  QVariant BeginDate() const;
  void SetBeginDate(const QVariant& Value);
  QVariant EndDate() const;
  void SetEndDate(const QVariant& Value);
  // One date (true) or a range (false); read by FormInit.
  bool SelADate() const { return FSelADate; }
  void SetSelADate(bool Value) { FSelADate = Value; }

  // Loads the button pictures and lays the form out for one date or a range.
  bool FormInit() override;
  void reject() override { SetModalResult(mrCancel); }

  // How much narrower the one-date form is than the range form.
  static constexpr int SingleDateShrink = 130;

private:
  void btn_OkClick();
  bool FSelADate = false;
  QString FTitle;
  QString FPrompt;
};
