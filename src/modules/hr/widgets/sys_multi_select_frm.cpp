/*
 * Lets the user tick records of another function in a modal window and hands them back.
 * SelectFunctionRecords writes the function name into the parameters first, because FormInit sets
 * up the schema, grid, nodes and filter from them. ShowModal then runs until tbOKClick accepts the
 * ticks or the window is closed.
 */
#include "modules/hr/widgets/sys_multi_select_frm.h"

#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QKeySequence>
#include <QTimer>

namespace sys_multi_select_frm_Impl {
QString ET(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace sys_multi_select_frm_Impl

using sys_multi_select_frm_Impl::ET;

Tfrm_sys_multi_select::Tfrm_sys_multi_select(QWidget* AOwner, bool IsMdiChild) : TVelSelectionForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_multi_select"));
  setWindowTitle(ET("数据选择"));
  resize(680, 440);
  FGrid->setObjectName(QStringLiteral("grd_sys_data"));
  tbRefresh->setVisible(false);
  tbClose->setToolTip(ET("关闭本操作画面"));
  tbClose->setShortcut(QKeySequence(Qt::Key_Escape));
  tm_delay->setInterval(100);
  FNoTickText = ET("请至少勾选一条记录。");
}

Tfrm_sys_multi_select::~Tfrm_sys_multi_select() = default;

bool Tfrm_sys_multi_select::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // The grid setup below reads FFunctionSchema, so the schema has to be attached first.
  AttachOwnSchema();
  SetMultiSelect(true);
  FDBGrid->Initialize(FFunctionSchema->Grids().Default());
  // Choosing is what the window is for: its nodes run as "查询" grants.
  VelGrantQueryActions(*GlobalParam);
  FTableName = GlobalParam->GetValue(ET("数据信息.表名")).toString();
  CreateNodeManager(pnl_body, &FActionGrid, nullptr);
  CreateQuickFilter(FGrid, pnl_quick_filter);
  LoadIcon(ET("选择"));
  return result;
}

void Tfrm_sys_multi_select::tbOKClick() {
  if (!FDBGrid->HasCheckedRecord()) {
    VelDialogs::MessageBox(FNoTickText, ET("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  // A false answer from OnConfirm keeps the window open for another choice.
  if (OnConfirm && !OnConfirm(TickedRecords())) return;
  SetModalResult(mrOk);
}

void Tfrm_sys_multi_select::ShowRows(const TVelRecordsetPtr& Rows) {
  // A null Rows is shown as an empty recordset.
  TVelSelectionForm::ShowRows(VarFromRecordset(Rows ? Rows : TVelRecordset::Create()));
}

void Tfrm_sys_multi_select::SetTicked(int Row, bool Ticked) {
  if (Row < 0 || Row >= FGrid->_RowCount()) return;
  // Row counts from 0, the grid's rows from 1: row 0 is grid row 1. This also moves the grid's
  // current row.
  FGrid->Set_Row(Row + 1);
  FGrid->SetFieldValue(QStringLiteral("selectcol"), Ticked);
}

bool SelectFunctionRecords(const QVariant& GlobalParamstr, const QString& FunctionName, TVelRecordsetPtr& Records) {
  TVelParameters global(GlobalParamstr);
  global.SetValue(ET("功能信息.功能名称"), FunctionName);
  Tfrm_sys_multi_select picker;
  picker.SetGlobalParamstr(global.Str());
  picker.FormInit();
  // Leaves Records untouched, so the caller keeps its earlier value.
  if (picker.ShowModal() != mrOk) return false;
  Records = picker.TickedRecords();
  return true;
}

