#pragma once
// 房间示意图 ("示意图"): the houses of the function's query drawn per area,
// one column panel each with its bold caption; inside it one tile per
// house placed by floor (highest on top) and house code (columns in code
// order), green when 启用 and red when 禁用, the tooltip the house code and
// tenant. An area list ("(全部)" and the areas in first-appearance order)
// narrows the map. Read-only.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TVelColorLegend;
class TVelFunctionSchema;

class TfrmVODHouseMap : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmVODHouseMap, TVelForm)

public:
  explicit TfrmVODHouseMap(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmVODHouseMap() override;
  bool FormInit() override;

  QPushButton* btn_exit = nullptr;
  QLabel* lblSections = nullptr;
  QComboBox* cboSections = nullptr;
  QLineEdit* edtFocus = nullptr;
  QWidget* pnlLegend = nullptr;
  QScrollArea* sbHost = nullptr;

  // The function's query; false when it was refused or a field is missing.
  bool QueryHouses();
  // Uses these rows (the query's answer).
  bool ShowHouses(const TVelRecordsetPtr& Rows);
  // The three fields the rows must have; the message names those missing.
  bool CheckFields();
  // Draws the area (all areas when empty).
  void BuildSections(const QString& Section);
  // The area panels shown, in order (their object name is the area).
  QList<QWidget*> SectionPanels() const { return FSectionPanels; }
  static QColor EnabledColor() { return QColor(0x00, 0x80, 0x00); }
  static QColor DisabledColor() { return QColor(0xFF, 0x00, 0x00); }

private:
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::unique_ptr<TVelColorLegend> Legend;
  std::unique_ptr<TVelFunctionSchema> FunctionSchema;
  TVelRecordsetPtr ResultDataSet;
  QList<QWidget*> FSectionPanels;
  QWidget* FHost = nullptr;
  QString XAxisBy, YAxisBy, SectionBy, FTable;
};
