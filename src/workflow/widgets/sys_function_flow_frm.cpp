/*
 * Lists the approval steps of one record in a tree. RefreshByWhere turns the first foreign value
 * into a record id and passes it to VelShowFlowProgress, which asks the workflow proxy for the
 * steps and adds a row for each. That function is free-standing, so the approval window fills its
 * own history with it, using other columns.
 */
#include "workflow/widgets/sys_function_flow_frm.h"

#include "base/VelVariant.h"
#include "core/cio_sys_workflow.h"
#include "workflow/VelWorkflowUtils.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrm_sys_function_flow::Tfrm_sys_function_flow(QWidget* AOwner, bool IsMdiChild) : TVelRelChildForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_function_flow"));
  setWindowTitle(QStringLiteral("业务流程"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lvSteps = new QTreeWidget(this);
  lvSteps->setObjectName(QStringLiteral("lvSteps"));
  lvSteps->setRootIsDecorated(false);
  // These labels pair by position with the column names passed in RefreshByWhere; a change to one
  // list needs the same change in the other.
  lvSteps->setHeaderLabels({QStringLiteral("流程名称"), QStringLiteral("节点名称"), QStringLiteral("处理人员"), QStringLiteral("处理"),
                            QStringLiteral("接收人员"), QStringLiteral("说明"), QStringLiteral("时间")});
  layout->addWidget(lvSteps);
}

bool Tfrm_sys_function_flow::FormInit() {
  // A list of its own: no schema of the function is needed.
  return TVelForm::FormInit();
}

void Tfrm_sys_function_flow::RefreshByWhere(const QString&) {
  bool ok = false;
  // " 42 " gives 42, while an empty or non-numeric value leaves ok false and passes 0, which just
  // empties the list.
  const qint64 refId = ForeignValues().value(0).trimmed().toLongLong(&ok);
  VelShowFlowProgress(GlobalParamstr(), ok ? refId : 0, lvSteps,
                      {"sFlowName", "sNodeName", "sUserName", "sAction", "sToUser", "sDescr", "sTime"});
}

void VelShowFlowProgress(const QVariant& GlobalParamstr, qint64 RefId, QTreeWidget* List, std::initializer_list<const char*> Columns) {
  // Cleared before any early return, so a bad id or a failed call never leaves the steps of the
  // previous record on screen.
  List->clear();
  if (RefId <= 0) return;
  TVelParameters session;
  session.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::RefId)), RefId);
  Tcio_sys_workflow proxy(TVelParameters(GlobalParamstr).GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);  // a record never raised has no steps to show
  int no = 0;
  QString text;
  QVariant steps;
  if (proxy.GetFlowProgress(GlobalParamstr, QVariant(), session.Str(), no, text, steps) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(steps);
  if (!rows) return;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    QStringList cells;
    for (const char* column : Columns) {
      // For sDescr, "[审批:甲][审批:乙]好" becomes "好"; the pattern is anchored at the start, so a mark
      // further on in the text stays.
      QString cell = rows->AsString(QString::fromLatin1(column));
      // Steps logged by older versions carry the record's approval mark
      // before the approver's own words: only the words are shown.
      if (qstrcmp(column, "sDescr") == 0) cell.remove(QRegularExpression(QStringLiteral("^(\\[审批:[^\\]]*\\])+")));
      cells << cell;
    }
    new QTreeWidgetItem(List, cells);
  }
}
