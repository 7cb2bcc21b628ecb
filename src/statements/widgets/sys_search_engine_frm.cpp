/*
 * Lets the user pick one engine from a list and turns the choice and the search value into an
 * address. The constructor fills the list in engine order, so a line's index is also the engine's
 * index in FEngines. Every selection change passes through UpdateOK, and the caller reads Url
 * after the dialog closes with OK.
 */
#include "statements/widgets/sys_search_engine_frm.h"

#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelOptionDialogs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

Tfrm_sys_search_engine::Tfrm_sys_search_engine(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_search_engine"));
  setWindowTitle(QStringLiteral("搜索引擎选择"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(300, 220);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("lv_SearchEngine"));
  FList->setGeometry(8, 8, 284, 170);
  FList->setColumnCount(1);
  FList->setHeaderLabels({QStringLiteral("搜索引擎名称")});
  FList->setColumnWidth(0, 260);
  FList->setRootIsDecorated(false);
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < FEngines.Count(); ++i) FList->addTopLevelItem(new QTreeWidgetItem(QStringList{FEngines.Caption(i)}));
  const TVelOkCancelButtons buttons =
      VelAddOkCancelButtons(this, 136, 186, QStringLiteral("btn_ok"), QStringLiteral("BitBtn2"), [this] { SetModalResult(mrOk); });
  FOK = buttons.OK;
  FCancel = buttons.Cancel;
  for (QPushButton* b : {FOK, FCancel}) b->setToolTip(b->text());
  connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOK(); });
  connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] {
    // The button's state decides here too, so a double-click cannot accept the dialog without a
    // selected engine.
    if (FOK->isEnabled()) SetModalResult(mrOk);
  });
  if (FList->topLevelItemCount() > 0) FList->setCurrentItem(FList->topLevelItem(0));
  // Called directly because an empty list sends no selection change; the button would then stay
  // enabled.
  UpdateOK();
}

Tfrm_sys_search_engine::~Tfrm_sys_search_engine() = default;

bool Tfrm_sys_search_engine::FormInit() {
  const bool result = TVelForm::FormInit();
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

int Tfrm_sys_search_engine::EngineIndex() const {
  const QList<QTreeWidgetItem*> selected = FList->selectedItems();
  // No selection gives -1, which Url turns into an empty address and UpdateOK into a disabled
  // button.
  return selected.isEmpty() ? -1 : FList->indexOfTopLevelItem(selected.first());
}

QUrl Tfrm_sys_search_engine::Url() const {
  const int i = EngineIndex();
  return i < 0 ? QUrl() : FEngines.SearchUrl(i, FSearchValue);
}

void Tfrm_sys_search_engine::UpdateOK() { FOK->setEnabled(EngineIndex() >= 0); }
