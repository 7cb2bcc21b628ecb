/*
 * Lists rows the caller has already fetched, without querying for them itself. The constructor
 * builds the button bar, information panel, filter strip and grid; FormInit then takes the columns
 * from the function schema and binds the stored rows. FRecordset is handed to the grid only there,
 * so it has to be set before FormInit runs. Information items are placed by a running cursor kept
 * in the form's fields.
 */
#include "statements/widgets/sys_detail_viewer_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "controls/VelEdit.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/sys_data_viewer_frm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace SysDetailViewerImpl {

// The bar must already have its layout, because the button is placed through bar->layout(). The
// bar is also the parent and so owns the button.
QPushButton* BarButton(QWidget* bar, const QString& caption, const char* name) {
  auto* b = new QPushButton(caption, bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setFlat(true);
  b->setFixedHeight(25);
  bar->layout()->addWidget(b);
  return b;
}

}  // namespace SysDetailViewerImpl

using namespace SysDetailViewerImpl;

Tfrm_sys_detail_viewer::Tfrm_sys_detail_viewer(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_detail_viewer"));
  setWindowTitle(QStringLiteral("明细"));
  resize(860, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tb_buttons = new QWidget(this);
  tb_buttons->setObjectName(QStringLiteral("tb_buttons"));
  auto* bar = new QHBoxLayout(tb_buttons);
  bar->setContentsMargins(2, 2, 2, 2);
  bar->setSpacing(2);
  btn_print = BarButton(tb_buttons, QStringLiteral("打印"), "btn_print");
  btn_print->hide();  // shown with a report file name; it prints nothing yet
  btn_export = BarButton(tb_buttons, QStringLiteral("导出"), "btn_export");
  btn_export->hide();
  btn_close = BarButton(tb_buttons, QStringLiteral("关闭"), "btn_close");
  btn_close->setToolTip(QStringLiteral("按ESC关闭"));
  bar->addStretch(1);
  layout->addWidget(tb_buttons);
  pnl_info = new QWidget(this);
  pnl_info->setObjectName(QStringLiteral("pnl_info"));
  pnl_info->hide();
  layout->addWidget(pnl_info);
  pnl_filter = new QWidget(this);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  pnl_filter->setFixedHeight(28);
  layout->addWidget(pnl_filter);
  grd_sys_detail = new TVELDBGrids(this);
  grd_sys_detail->setObjectName(QStringLiteral("grd_sys_detail"));
  layout->addWidget(grd_sys_detail, 1);
  // An EVelError becomes a message here because an exception must not leave a Qt slot; a direct
  // caller of Export gets it raised.
  connect(btn_export, &QPushButton::clicked, this, [this] {
    try {
      Export();
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  });
  connect(btn_close, &QPushButton::clicked, this, [this] { reject(); });
}

// Defaulted here because the header only forward declares TVelDBGrid, which unique_ptr must see
// complete to delete. As a member, FDBGrid goes before the child widgets, including the grid it
// was built on.
Tfrm_sys_detail_viewer::~Tfrm_sys_detail_viewer() = default;

void Tfrm_sys_detail_viewer::SetReportFileName(const QString& Value) {
  FReportFileName = Value;
  btn_print->setVisible(!Value.isEmpty());
}

void Tfrm_sys_detail_viewer::SetSavable(bool Value) {
  FSavable = Value;
  btn_export->setVisible(Value);
}

bool Tfrm_sys_detail_viewer::FormInit() {
  const bool result = TVelForm::FormInit();
  // Has to precede the GlobalParamstr calls below, which pass the parameters on to the schema and
  // the grid with this name blanked.
  GlobalParam->SetValue(QStringLiteral("功能信息.数据名称"), QString());
  FFunctionSchema = std::make_shared<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FFunctionSchema->Initialize();
  const TVelGridInfo* grid = FFunctionSchema->Grids().Default();
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_detail);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->Initialize(grid);
  grd_sys_detail->SetFooterVisible(true);
  FDBGrid->SetRecordset(FRecordset);
  FQuickFilter = new TVelQuickFilter(grd_sys_detail, pnl_filter);
  FQuickFilter->SetImmediateSearch(GlobalParam->GetValue(QStringLiteral("系统管理.是否立即搜索")).toString() == QStringLiteral("是"));
  FQuickFilter->Initialize();
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

void Tfrm_sys_detail_viewer::AddInfoItem(const QString& Caption, const QVariant& Value) {
  pnl_info->show();
  // The first item of each line makes the panel taller: 15 + 35 = 50 for the first line, 40 + 35 =
  // 75 for the second.
  if (FControlCount == 0) pnl_info->setFixedHeight(FControlTop + 35);
  auto* edit = new TVelEdit(pnl_info);
  edit->setObjectName(QStringLiteral("edt_info%1").arg(pnl_info->findChildren<TVelEdit*>().size()));
  edit->SetBounds(FControlLeft, FControlTop, 140, 20);
  if (edit->_EditLabel()) edit->_EditLabel()->SetCaption(Caption);
  edit->Set_Value(Value);
  edit->SetReadOnly(true);
  edit->show();
  // The counter holds the items on the current line. The fourth item resets it and moves the
  // cursor down, so the fifth lands at 70, 40.
  if (++FControlCount == 4) {
    FControlLeft = 70;
    FControlTop += 25;
    FControlCount = 0;
  } else {
    FControlLeft += 210;
  }
}

// The time is written with hyphens because Windows allows no colons in file names.
QString Tfrm_sys_detail_viewer::ProposedFileName() const {
  return VelSafeFileName(GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString() + QStringLiteral("-明细-") +
                         VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".xlsx"));
}

bool Tfrm_sys_detail_viewer::Export() { return VelExportGridRows(grd_sys_detail, ProposedFileName()); }
