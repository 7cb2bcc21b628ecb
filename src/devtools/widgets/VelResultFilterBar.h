#pragma once
// The filter bar below the result grid of the checking windows: per result
// (passed, error, warning, hint) a colour shape and a ticked box. The
// filter keeps the rows of the ticked results; all four ticked, or none,
// keep every row.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class TVelDBGridEh;

class TVelResultFilterBar : public QWidget {
  Q_OBJECT

public:
  // PassedCaption: the caption of the first box (without the leading
  // blanks).
  TVelResultFilterBar(QWidget* Parent, const QString& PassedCaption);

  // The filter over Field for the result names Names (error, warning,
  // hint, passed: the order of the result enumerations): "Field = 'name'"
  // of each ticked box in the order passed, error, warning, hint, joined by
  // " OR "; empty when all four are ticked.
  QString Filter(const QString& Field, const QStringList& Names) const;
  // The filter applied to Grid's rows.
  void Apply(TVelDBGridEh* Grid, const QString& Field, const QStringList& Names) const;
  // The colour of the shape of result Result (0 error, 1 warning, 2 hint,
  // 3 passed).
  QColor Colour(int Result) const;
  // Each row of Grid gets the colour of the result FromName gives for its
  // Field.
  void ColourRows(TVelDBGridEh* Grid, const QString& Field, std::function<int(const QString&)> FromName) const;
  // Offers Grid's rows to be saved as a workbook named Prefix + the time +
  // ".xlsx" and says "数据保存完毕" once written.
  static void ExportRows(TVelDBGridEh* Grid, const QString& Prefix);

  QCheckBox* chkShowPassed;
  QCheckBox* chkShowError;
  QCheckBox* chkShowWarning;
  QCheckBox* chkShowHint;
  QLabel* spPassed;
  QLabel* spError;
  QLabel* spWarning;
  QLabel* spHint;

Q_SIGNALS:
  // A box was ticked or unticked.
  void Changed();

private:
  std::array<QCheckBox*, 4> Boxes() const { return {chkShowPassed, chkShowError, chkShowWarning, chkShowHint}; }
};

class QBoxLayout;
class QProgressBar;
class QPushButton;

// The toolbar of the checking windows: 开始, 停止 (disabled at rest), 保存 and
// 关闭 ("关闭本操作画面", closes Window).
struct TVelCheckToolbar {
  QPushButton* Start;
  QPushButton* Stop;
  QPushButton* Export;
  QPushButton* Exit;
};
TVelCheckToolbar VelAddCheckToolbar(QWidget* Window, QBoxLayout* Layout);

// The result area of the checking windows, added to Layout: the host of the
// result grid ("grd_sys_result"), the progress panel ("pnl_progress" with
// "lbl_message" and "ProgressBar1", hidden at rest) and the filter bar.
struct TVelResultArea {
  QWidget* Grid;
  QWidget* Progress;
  QLabel* Message;
  QProgressBar* Bar;
  TVelResultFilterBar* Filter;
};
TVelResultArea VelAddResultArea(QWidget* Parent, QBoxLayout* Layout, const QString& PassedCaption);
