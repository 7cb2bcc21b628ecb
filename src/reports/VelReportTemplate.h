#pragma once
// A new report's first definition made from a template: the template's
// lines are copied, and each loop block ("loop", "loop by detail",
// "loop by head" up to "end " and the same header, lines compared whole)
// is repeated once per ticked element of its group (any group, "明细信息",
// "基本信息"), with "$name" (Memo and a counter from 10), "$left", "$width",
// "$top", "$fieldname" and "$caption" replaced. Columns are
// floor(718 / n) wide side by side from (0, 0); head fields stand two a row
// from (15, 35), the first row holding one. A block without its end line
// drops the rest of the template.
#include <QString>
#include <QStringList>
#include <vector>

struct TVelTemplateElement {
  QString FullName;
  QString Caption;
  QString Group;
};

class TVelReportTemplate {
public:
  // Elements: the ticked ones, in element order.
  static QStringList Expand(const QStringList& Lines, const std::vector<TVelTemplateElement>& Elements);
  // The lines of a template file's text (LF or CR LF).
  static QStringList SplitLines(const QString& Text);
};
