#pragma once
// "数据维护" as a cross table: the plain pivot screen (pivot values from a
// dictionary or a query, quick filter and filter panel) and the date pivot
// screen (one column per day of a chosen range, weekday titles, rest days
// coloured, working days only on request).
#include "statements/widgets/VelPivotMaintainForm.h"

#include <QPixmap>
#include <QSet>

class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TVelStatusBar;

// What both screens lay out: the tool strip, the button panel, the grid and
// the status bar ("系统提示" with its picture, then the screen's message).
class TVelPivotScreen : public TVelPivotMaintainForm {
  Q_OBJECT
  VEL_CLASS(TVelPivotScreen, TVelPivotMaintainForm)

public:
  TVelPivotScreen(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  TVELDBGrids* GetGridControl() const override { return grd_sys_maintain; }
  QWidget* TopPanel() const { return pnl_top; }
  QWidget* ButtonPanel() const { return pnl_button; }
  QPushButton* OptionButton() const { return btn_option; }
  TVelStatusBar* StatusBar() const { return stb_Bottom; }
  // The record count of the last query in the status bar.
  void RefreshData() override;

protected:
  // The schema and parameters; the grid and the button panel hook.
  void StartInit();
  void BuildGridAndButtons();
  // A tool bar of the function's buttons in Panel (none without buttons).
  void CreateButtonBar(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository);
  void FinishInit();

  QWidget* pnl_frm;
  QWidget* pnl_top;
  QWidget* pnl_button;
  TVELDBGrids* grd_sys_maintain;
  QPushButton* btn_option;
  QPushButton* btn_exit;
  TVelStatusBar* stb_Bottom;
};

class Tfrm_sys_pivot_mtn : public TVelPivotScreen {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_pivot_mtn, TVelPivotScreen)

public:
  Tfrm_sys_pivot_mtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  bool FormInit() override;
  // The session's where and having texts joined with the filter panel's for
  // this query only.
  void RefreshData() override;
  // A double click on an editable pivot cell: 修改 when it holds a record,
  // else 增加.
  void GridDblClick();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  // A function that defines buttons (装入, say) gets a toolbar for them.
  void CreateButtonPanel(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository) override;

private:
  QWidget* pnl_quick_filter;
  QWidget* pnl_filter;
};

class Tfrm_sys_date_pivot_mtn : public TVelPivotScreen {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_date_pivot_mtn, TVelPivotScreen)

public:
  Tfrm_sys_date_pivot_mtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_date_pivot_mtn() override;
  bool FormInit() override;

  // Monday to Friday.
  virtual bool IsWorkDay(const QDate& Day) const;
  // Called first when the window goes, for screens with data of their own.
  virtual void BeforeFormDestroy() {}

  bool PrepareCellInsert() override;
  bool GetPivotValues(QStringList& Values) override;
  QString GetPivotCaption(const QString& PivotValue) const override;
  void DrawCell(int Row, const QString& FieldName, TVelCellStyle& Style) override;
  // A date condition on the first pivot field unless the session has a
  // where text, for this query only.
  void RefreshData() override;

  // An entry of "日期选择" ("本月", "上周", …): the two dates only.
  void SelectDateRange(const QString& Caption);
  // "刷新": columns for the dates, then the query.
  void RefreshClick();
  const QSet<QString>& RestDayColumns() const { return FRestDayColumns; }
  static QColor RestDayColor() { return QColor(255, 204, 153); }

  QDateEdit* BegDate() const { return dat_begdate; }
  QDateEdit* EndDate() const { return dat_enddate; }
  QCheckBox* ShowWeekNo() const { return chkShowWeekNo; }
  QCheckBox* ShowWorkDayOnly() const { return chkShowWorkDayOnly; }
  QMenu* DateMenu() const { return pmDateSelect; }

private:
  void ComputeRestDays();
  void PutDates();

  QToolButton* btnDateMenu;
  QMenu* pmDateSelect;
  QDateEdit* dat_begdate;
  QDateEdit* dat_enddate;
  QCheckBox* chkShowWeekNo;
  QCheckBox* chkShowWorkDayOnly;
  QPushButton* btn_refresh;
  QSet<QString> FRestDayColumns;  // folded grid field names
};
