/*
 * Shows one record above the tabs of its related functions. FormInit loads the schema and builds
 * the tab manager and, if the schema has an "Info" form, the record editor on top. The session
 * values must be set before the window shows, since showEvent passes them to the editor at once
 * and a short timer passes them to the tabs later.
 */
#include "actions/widgets/sys_related_sheet_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelFlatEditor.h"
#include "runtime/widgets/VelRelFunctionManager.h"

#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

Tfrm_sys_related_sheet::Tfrm_sys_related_sheet(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据关联"));
  auto* bar = new QToolBar(this);
  btnClose = new QToolButton(bar);
  btnClose->setText(QStringLiteral("关闭"));
  btnClose->setToolTip(QStringLiteral("关闭本操作画面"));
  btnClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(btnClose);
  connect(btnClose, &QToolButton::clicked, this, [this] { SetModalResult(mrCancel); });
  pnl_top = new QWidget(this);
  pnl_top->setObjectName(QStringLiteral("pnl_top"));
  pnl_info = new QWidget(pnl_top);
  pnl_info->setObjectName(QStringLiteral("pnl_info"));
  // Disabling the panel disables every editor placed on it, which makes the record read-only
  // without touching the single editors.
  pnl_info->setEnabled(false);
  pnl_detail = new QWidget(this);
  pnl_detail->setObjectName(QStringLiteral("pnl_detail"));
  stb_status = new QStatusBar(this);
  stb_status->setSizeGripEnabled(false);
  tm_show = new QTimer(this);
  tm_show->setSingleShot(true);
  tm_show->setInterval(300);
  connect(tm_show, &QTimer::timeout, this, [this] { ShowFirstTab(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(pnl_top);
  layout->addWidget(pnl_detail, 1);
  layout->addWidget(stb_status);
  resize(640, 480);
}

// The editor and the manager were given objects that belong to the schema, so they go first and
// the schema last.
Tfrm_sys_related_sheet::~Tfrm_sys_related_sheet() {
  FInfoEditor.reset();
  FRelFunctionManager.reset();
  FFunctionSchema.reset();
}

bool Tfrm_sys_related_sheet::FormInit() {
  const bool result = TVelForm::FormInit();
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FFunctionSchema->Initialize();
  FRelFunctionManager = std::make_unique<TVelRelFunctionManager>(pnl_detail);
  FRelFunctionManager->SetGlobalParamstr(GlobalParamstr());
  const TVelRelFunctionInfos& rel = FFunctionSchema->RelFunctions();
  for (int i = 0; i < rel.Count(); ++i) FRelFunctionManager->Add(rel.GetItem(i));
  FRelFunctionManager->Initialize();
  // The form description stays the schema's; the editor only receives a pointer to it.
  if (TVelFormInfo* info = FFunctionSchema->Forms().Find(QStringLiteral("Info"))) {
    // The record comes under its full field names.
    for (int i = 0; i < info->EditCount(); ++i)
      if (!info->Edit(i)->FullName().isEmpty()) info->Edit(i)->SetName(info->Edit(i)->FullName());
    FInfoEditor = std::make_unique<TVelFlatEditor>(pnl_info, info);
    FInfoEditor->SetGlobalParamstr(GlobalParamstr());
    FInfoEditor->Initialize();
    // The offset of 8 serves as margin on all sides: an info panel 100 high gives a top panel of
    // 100 + 2 * 8 = 116. The panel's size is read only after the editor's Initialize.
    pnl_info->move(8, 8);
    pnl_top->setFixedHeight(pnl_info->height() + 2 * pnl_info->y());
    // Only widens the window for a broad record; a narrow one keeps the current width.
    resize(std::max(width(), pnl_info->width() + 2 * pnl_info->x()), height());
  } else {
    pnl_top->hide();
  }
  return result;
}

void Tfrm_sys_related_sheet::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  if (FInfoEditor) FInfoEditor->SetSessionParamstr(FSessionParam.Str());
  tm_show->start();
}

// Does nothing when the window was shown without FormInit, as there is no manager then. The
// session values go in before the first tab is activated, so that they are in place when it opens.
void Tfrm_sys_related_sheet::ShowFirstTab() {
  tm_show->stop();
  if (!FRelFunctionManager) return;
  FRelFunctionManager->SetSessionParamstr(FSessionParam.Str());
  FRelFunctionManager->SetActiveIndex(0);
}
