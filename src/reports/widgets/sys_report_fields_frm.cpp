/*
 * Shows the elements of a data object as a read-only table in a single floating tool window. The
 * shared state is one static QPointer: ShowFields fills it and Current reads it. It turns null by
 * itself when the window is deleted, by closing or by another owner, so nobody has to reset it.
 */
#include "reports/widgets/sys_report_fields_frm.h"

#include "definitions/VelFunctionSchema.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace SysReportFieldsImpl {
QPointer<Tfrm_sys_report_fields>& Open() {
  static QPointer<Tfrm_sys_report_fields> open;
  return open;
}
}  // namespace SysReportFieldsImpl

using namespace SysReportFieldsImpl;

Tfrm_sys_report_fields::Tfrm_sys_report_fields(const TVelDataInfo& DataInfo, QWidget* Parent)
    : QWidget(Parent, Qt::Tool) {
  // Closing must delete the window; if it were only hidden, the pointer would stay set.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("字段对照表"));
  sg_fields = new QTableWidget(DataInfo.ElementCount(), 3);
  sg_fields->setObjectName(QStringLiteral("sg_fields"));
  sg_fields->setHorizontalHeaderLabels({QStringLiteral("中文名"), QStringLiteral("字段名"), QStringLiteral("数据类型")});
  sg_fields->verticalHeader()->hide();
  sg_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg_fields->horizontalHeader()->setStretchLastSection(true);
  // The texts are copied into the items, so the table does not follow later changes to DataInfo.
  for (int i = 0; i < DataInfo.ElementCount(); ++i) {
    const TVelElementInfo* e = DataInfo.Element(i);
    sg_fields->setItem(i, 0, new QTableWidgetItem(e->Caption()));
    sg_fields->setItem(i, 1, new QTableWidgetItem(e->FullName()));
    sg_fields->setItem(i, 2, new QTableWidgetItem(e->DataType()));
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sg_fields);
  resize(420, 480);
}

Tfrm_sys_report_fields::~Tfrm_sys_report_fields() = default;

Tfrm_sys_report_fields* Tfrm_sys_report_fields::Current() { return Open().data(); }

Tfrm_sys_report_fields* Tfrm_sys_report_fields::ShowFields(const TVelDataInfo* DataInfo, QWidget* Parent) {
  if (!DataInfo) return nullptr;
  // DataInfo and Parent matter only when no window is open; otherwise the existing one is raised
  // with its contents unchanged.
  if (!Open()) Open() = new Tfrm_sys_report_fields(*DataInfo, Parent);
  Open()->show();
  Open()->raise();
  Open()->activateWindow();
  return Open().data();
}
