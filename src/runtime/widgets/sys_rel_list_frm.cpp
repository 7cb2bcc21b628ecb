/*
 * Shows the child rows that belong to a parent form's current record, with a count line under the
 * grid. FormInit must run before the first refresh, since it sets up the grid from the form's own
 * schema. Each RefreshByWhere then builds a fresh parameter set, queries with it and swaps the
 * rows.
 */
#include "runtime/widgets/sys_rel_list_frm.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QVBoxLayout>

Tfrm_sys_rel_list::Tfrm_sys_rel_list(QWidget* AOwner, bool IsMdiChild) : TVelRelChildForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("关联列表"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FGrid = new TVELDBGrids(this);
  FGrid->setObjectName(QStringLiteral("grd_rel_list"));
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  layout->addWidget(FGrid, 1);
  FStatus = new QLabel(this);
  layout->addWidget(FStatus);
}

Tfrm_sys_rel_list::~Tfrm_sys_rel_list() = default;

bool Tfrm_sys_rel_list::FormInit() {
  const bool result = TVelRelChildForm::FormInit();
  SetFunctionSchema(CreateOwnSchema());
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->Initialize(ListGrid(*FunctionSchema()));
  return result;
}

void Tfrm_sys_rel_list::SetCanUse(bool Value) {
  TVelRelChildForm::SetCanUse(Value);
  FGrid->setEnabled(Value);
}

void Tfrm_sys_rel_list::RefreshByWhere(const QString& Where) {
  // Kept before the query runs, so LastWhere also reports a clause whose query failed.
  FLastWhere = Where;
  TVelParameters session;
  session.AddParamstr(ParentParamStr());
  session.AddParamstr(GetForeignKeyParamStr());
  session.SetValue(QStringLiteral("wherestr"), Where);
  // The parent's parameters went in first, so the values set here apply over them; the empty text
  // keeps a having clause of the parent out of the child query.
  session.SetValue(QStringLiteral("havingstr"), QString());
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  try {
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int result = QueryChildRows(RecordParamstr(), session.Str(), rstno, rststr, rstrs);
    if (result != 0) {
      FDBGrid->SetRecordset(rstrs);
      FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
    }
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
}
