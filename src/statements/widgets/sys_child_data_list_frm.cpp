/*
 * Fills a plain grid with the rows that a related function returns for a given condition. FormInit
 * empties the pane's own record and session parameters and sets up the grid columns;
 * RefreshByWhere then writes the condition and the data SQL into that session and runs the query.
 */
#include "statements/widgets/sys_child_data_list_frm.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelChildPane.h"

#include <QApplication>
#include <QVBoxLayout>

Tfrm_sys_child_data_list::Tfrm_sys_child_data_list(QWidget* AOwner, bool IsMdiChild) : TVelRelChildForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("查询"));
  // Closing the pane deletes it, so a pointer kept elsewhere must not be used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FGrid = new TVELDBGrids(this);
  FGrid->setObjectName(QStringLiteral("grd_sys_data"));
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  layout->addWidget(FGrid, 1);
}

Tfrm_sys_child_data_list::~Tfrm_sys_child_data_list() = default;

bool Tfrm_sys_child_data_list::FormInit() {
  FRecordParam.Clear();
  FSessionParam.Clear();
  SetFunctionSchema(CreateOwnSchema());
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->Initialize(ListGrid(*FunctionSchema()));
  LoadButtonGlyphs();
  return true;
}

// A condition "a.id = 1" is sent as " WHERE a.id = 1", while one of blanks alone is sent as an
// empty string.
void Tfrm_sys_child_data_list::RefreshByWhere(const QString& Where) {
  // " WHERE " alone would be no condition the server can read.
  FSessionParam.SetValue(QStringLiteral("wherestr"), Where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + Where);
  FSessionParam.SetValue(QStringLiteral("会话信息.Sql字符串"), GlobalParam->GetValue(QStringLiteral("数据信息.Sql字符串")));
  FSessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  rststr.clear();
  rstrs = QVariant();
  const int result = VelRunQuery(QStringLiteral("正在查询..."), QString(),
                                 [&]() { return QueryChildRows(FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs); });
  // On a zero result the grid keeps its earlier rows, even though rstrs was emptied before the
  // query.
  if (result != 0) VelShowPaneRows(*FDBGrid, rstrs);
}
