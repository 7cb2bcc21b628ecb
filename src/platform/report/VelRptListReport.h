#pragma once
// A plain list report made from columns: the title and the date on the
// first page, the captions on every page, one framed row per record of the
// data set "Master", and "第 n 页 / 共 m 页" at the foot of every page.
// Columns wider than A4 turn the paper; wider still, they are narrowed
// together to fit.
#include "platform/report/VelRptModel.h"

#include <QVector>
#include <memory>

struct TVelRptListColumn {
  QString Caption;
  QString FieldName;
  double Width = 80;  // 1/96 inch
  TVelRptHAlign Align = TVelRptHAlign::Left;
  QString DisplayFormat;  // numbers: "#,##0.00", dates: "yyyy-mm-dd"
};

std::unique_ptr<TVelRptReport> VelRptListReport(const QString& title, const QVector<TVelRptListColumn>& columns);
