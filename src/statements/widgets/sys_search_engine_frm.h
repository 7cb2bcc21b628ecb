#pragma once
// "搜索引擎选择": the web search engine for a value of the current row.
// The engines are the fixed list of TVelSearchEngines; the first is
// selected at start. "确定" is enabled only while an engine is selected,
// and a double-click on an engine acts as "确定".
#include "core/widgets/VelForm.h"
#include "editors/VelSearchEngines.h"

#include <QUrl>

class QPushButton;
class QTreeWidget;

class Tfrm_sys_search_engine : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_search_engine, TVelForm)

public:
  explicit Tfrm_sys_search_engine(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_search_engine() override;

  // Button glyphs from the icon folder.
  bool FormInit() override;
  QString SearchValue() const { return FSearchValue; }
  void SetSearchValue(const QString& Value) { FSearchValue = Value; }
  // The selected engine (-1 for none).
  int EngineIndex() const;
  // The address that searches the value with the selected engine, the
  // value percent-encoded; empty with no engine selected.
  QUrl Url() const;
  const TVelSearchEngines& Engines() const { return FEngines; }

  QTreeWidget* lv_SearchEngine() const { return FList; }
  QPushButton* btn_ok() const { return FOK; }
  QPushButton* BitBtn2() const { return FCancel; }

private:
  void UpdateOK();

  TVelSearchEngines FEngines;
  QString FSearchValue;
  QTreeWidget* FList = nullptr;
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
};
