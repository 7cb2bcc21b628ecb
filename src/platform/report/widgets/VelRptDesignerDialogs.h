#pragma once
// The designer's dialogs, each run through the dialogs seam. Every input
// has an object name, so a test finds and fills it. Each answers true on OK
// and then has written the values back.
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

struct TVelRptPageSettings {
  double PaperWidth = 210, PaperHeight = 297;  // mm
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
};

struct TVelRptBarcodeSettings {
  int Kind = 0;  // a TVelRptBarType
  QString Expression;
  bool ShowText = true;
};

struct TVelRptDataSetSettings {
  QString Name, UserName;
  int Kind = 0;  // a TVelRptDataSetKind
  QString Sql, FunctionName, LogicName, WhereStr, HavingStr;
};

struct TVelRptVariableSettings {
  QString Category, Name, Value;
};

// One of Items (its index), or -1.
int VelRptChooseItem(QWidget* parent, const QString& title, const QStringList& items);
// A definition file ("报表定义(*.fr3)") to open or to save; empty when cancelled.
QString VelRptAskFileName(QWidget* parent, bool open, const QString& title);
// "页面设置": paper (with A4, A5, B5, Letter), orientation, size and margins.
bool VelRptEditPageSettings(QWidget* parent, TVelRptPageSettings& s);
bool VelRptEditText(QWidget* parent, const QString& title, QString& text);
// "条码": kind, expression and whether the text is shown.
bool VelRptEditBarcode(QWidget* parent, TVelRptBarcodeSettings& s);
// "查找" (ReplaceWith null) or "替换".
bool VelRptAskFind(QWidget* parent, QString& text, QString* replaceWith);
// "数据集": one row per data set.
bool VelRptEditDataSets(QWidget* parent, std::vector<TVelRptDataSetSettings>& sets);
// "变量": one row per variable.
bool VelRptEditVariables(QWidget* parent, std::vector<TVelRptVariableSettings>& vars);
// "报表选项": the report's name and two passes.
bool VelRptEditReportOptions(QWidget* parent, QString& name, bool& twoPasses);
// "设计选项": grid size and snapping to it.
bool VelRptEditDesignerOptions(QWidget* parent, double& grid, bool& snap);
