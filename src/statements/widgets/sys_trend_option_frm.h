#pragma once
// "查询条件" of the trend statement: the interval ("日趋势" … "年趋势") and the
// year, end year and month it needs. "确定" checks that what the interval
// needs is chosen and says what is missing.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The first and last year the lists offer: 2000 to the current year + 4,
// at least 2030.
int VelTrendFirstYear();
int VelTrendLastYear();

class Tfrm_sys_trend_option : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_trend_option(QWidget* AOwner = nullptr);
  ~Tfrm_sys_trend_option() override;

  // "日", "月", "季", "半年" or "年" by the checked choice; writing checks
  // the choice of that text ("月趋势" for any other).
  QString Interval() const;
  void SetInterval(const QString& Value);
  // The selected entries; writing selects the equal entry, or none (the
  // end year keeps its selection for a text not in the list).
  QString BeginYear() const;
  void SetBeginYear(const QString& Value);
  QString EndYear() const;
  void SetEndYear(const QString& Value);
  QString Month() const;
  void SetMonth(const QString& Value);

  // "确定": closes with OK when the interval has what it needs; otherwise
  // the first missing piece is told and the dialog stays.
  void ConfirmClick();
  // Shows and hides the lists for the checked interval.
  void ApplyVisibility();

  QRadioButton* IntervalButton(const QString& Caption) const;
  QComboBox* BeginYearList() const { return cbo_year; }
  QComboBox* EndYearList() const { return cbo_end_year; }
  QComboBox* MonthList() const { return cbo_month; }
  QPushButton* OkButton() const { return btn_ok; }
  QPushButton* CancelButton() const { return btn_cancel; }

private:
  QRadioButton* rb_day;
  QRadioButton* rb_month;
  QRadioButton* rb_quarter;
  QRadioButton* rb_halfyear;
  QRadioButton* rb_year;
  QLabel* lbl_year;
  QComboBox* cbo_year;
  QLabel* lbl_end_year;
  QComboBox* cbo_end_year;
  QLabel* lbl_month;
  QComboBox* cbo_month;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};
