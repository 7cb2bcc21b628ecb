/*
 * Shows the child records of a parent row in a read-only grid and runs the function's buttons on
 * the current one. FormInit prepares the parameters, schema, grid columns and buttons, in that
 * order; RefreshByWhere then queries with the key values and the data SQL placed in the session.
 * DoButtonClick hands that session on together with the values of the current grid row, so an
 * action also sees what the last refresh put there.
 */
#include "statements/widgets/sys_child_statement_frm.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "statements/widgets/VelChildPane.h"

#include <QApplication>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_child_statement::Tfrm_sys_child_statement(QWidget* AOwner, bool IsMdiChild)
    : TVelRelChildForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  FParametersOnF8 = true;
  setWindowTitle(QStringLiteral("查询"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = VelCreatePaneToolBar(this, tbRefresh, tbClose);
  connect(tbRefresh, &QAction::triggered, this, [this]() { VelRunPaneRefresh(*this); });
  connect(tbClose, &QAction::triggered, this, [this]() { close(); });
  layout->addWidget(tbButtons);
  FGrid = new TVELDBGrids(this);
  FGrid->setObjectName(QStringLiteral("grd_sys_statement"));
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  layout->addWidget(FGrid, 1);
  // Replaces the adapter built on a null grid in the initialiser list, where FGrid did not exist
  // yet. The button manager later receives the address of this member.
  FActionGrid = TVelGridActionAdapter(FGrid);
}

Tfrm_sys_child_statement::~Tfrm_sys_child_statement() = default;

bool Tfrm_sys_child_statement::FormInit() {
  // Its own initialisation only: a statement pane keeps no function
  // parameters of its own. Its actions still find the dictionaries.
  NavParam().SetStr(NavParamStr());
  FSpecialParam.Clear();
  // This method does not call the base class's FormInit, so the dictionary manager is created
  // here, and it gets the global parameters before the buttons are made.
  FDataDicManager = std::make_unique<TVelDataDicManager>();
  FDataDicManager->SetGlobalParamstr(GlobalParamstr());
  SetFunctionSchema(CreateOwnSchema());
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->Initialize(ListGrid(*FunctionSchema()));
  CreateButtonManager(tbButtons, 1, nullptr, &FActionGrid);
  LoadButtonGlyphs();
  return true;
}

void Tfrm_sys_child_statement::RefreshByWhere(const QString& Where) {
  TVelParameters& session = SessionParam();
  session.AddParamstr(GetForeignKeyParamStr());
  // Written after the key values have been merged, so the caller's condition is the one sent. The
  // session is not cleared first, and other values in it stay for the query.
  session.SetValue(QStringLiteral("wherestr"), Where);
  session.SetValue(QStringLiteral("会话信息.Sql字符串"), GlobalParam->GetValue(QStringLiteral("数据信息.Sql字符串")));
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  rststr.clear();
  rstrs = QVariant();
  const int result = VelRunQuery(QStringLiteral("正在查询..."), QString(),
                                 [&]() { return QueryChildRows(RecordParamstr(), session.Str(), rstno, rststr, rstrs); });
  // Zero means there is nothing to show: the grid and the button states stay as they were.
  if (result == 0) return;
  VelShowPaneRows(*FDBGrid, rstrs);
  UpdateButtonState();
}

void Tfrm_sys_child_statement::DoButtonClick(QObject*, const QString& ActionPath) {
  if (!ButtonManager()) return;
  TVelParameters& record = RecordParam();
  // Without this, values of a row used by an earlier action could remain beside those of the
  // current row.
  record.Clear();
  AddGridColumnValues(FActionGrid, record);
  ButtonManager()->SetRecordParamstr(record.Str());
  ButtonManager()->SetSessionParamstr(SessionParam().Str());
  // A local variant takes the place of rstrs here, so the queried rows are not touched by the
  // action.
  QVariant rec;
  ButtonManager()->Execute(ActionPath, rec);
}

void Tfrm_sys_child_statement::SetIsModal(bool Value) {
  TVelRelChildForm::SetIsModal(Value);
  // The close button is shown only while the pane runs as a modal window.
  tbClose->setVisible(Value);
}
