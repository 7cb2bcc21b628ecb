#pragma once
// Tfrm_ccp_data_check "数据定义检查": the listed data objects are checked one
// after another by the data definition checker; each finding is one row of
// the result grid, coloured and filterable by result, and the rows can be
// saved as a workbook.
#include "core/widgets/VelForm.h"
#include "devtools/VelDataChecker.h"

#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TVelDBGrid;
class TVelGridInfo;
class TVelResultFilterBar;

class Tfrm_ccp_data_check : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_data_check, TVelForm)

public:
  explicit Tfrm_ccp_data_check(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_data_check() override;

  bool FormInit() override;
  // Lists a data object for checking (once, whatever its capitals).
  void AddData(const QString& DataName);
  const QStringList& DataNames() const { return FDataNames; }

  // 开始: the results emptied, every listed data object checked once.
  void btnStartClick();
  // 停止: no further data object starts; the current one ends its step.
  void btnStopClick();
  // 保存: the result grid written to a workbook.
  void btnExportClick();

  // The rows of the result grid (sDataName, sCheckName, sCheckItem,
  // sResult, sError).
  TVelRecordsetPtr CheckResults() const;
  TVelDBGrid* grdResult() const { return FGrdResult.get(); }
  TVelDataChecker* DataChecker() const { return FDataChecker.get(); }
  QString ResultFilter() const;
  QColor ResultColor(TVelDataCheckResult Result) const;

  QPushButton* btn_start;
  QPushButton* btn_stop;
  QPushButton* btn_export;
  QPushButton* btn_exit;
  QWidget* grd_sys_result;
  QWidget* pnl_progress;
  QLabel* lbl_message;
  QProgressBar* ProgressBar1;
  TVelResultFilterBar* Panel2;
  QStatusBar* StatusBar1;

private:
  static QStringList ResultNames();
  void ApplyResultFilter();
  void DoProgress(const QString& DataName, const QString& Msg);
  void DoReport(const QString& DataName, const QString& CheckName, const QString& CheckItem, TVelDataCheckResult Result,
                const QString& Reason);

  QStringList FDataNames;
  std::unique_ptr<TVelDataChecker> FDataChecker;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  std::unique_ptr<TVelDBGrid> FGrdResult;
};
