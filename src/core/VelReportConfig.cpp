/*
 * Turns the report settings into an XML block and back, and offers helpers to empty a recordset or
 * to save and restore its view. Xml and SetXml must agree on element names and on the texts for
 * the Requery flag, as nothing else ties the two together. SaveDataSetState fills the structure
 * that RestoreDataSetState later applies.
 */
#include "core/VelReportConfig.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"

#include <QDomDocument>
#include <QDomElement>

namespace VelReportConfigImpl {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Text nodes are escaped on output, so a filter such as "a<5" is written as "a&lt;5" and comes
// back unchanged through text().
void AddText(QDomDocument& doc, QDomElement& parent, const char* name, const QString& text) {
  QDomElement e = doc.createElement(QString::fromLatin1(name));
  e.appendChild(doc.createTextNode(text));
  parent.appendChild(e);
}

QString ChildText(const QDomElement& parent, const char* name) {
  return parent.firstChildElement(QString::fromLatin1(name)).text();
}
}  // namespace VelReportConfigImpl

using namespace VelReportConfigImpl;

QString TVelReportConfig::Xml() const {
  QDomDocument doc;
  QDomElement root = doc.createElement(S("Config"));
  doc.appendChild(root);
  QDomElement sets = doc.createElement(S("DataSets"));
  root.appendChild(sets);
  QDomElement set = doc.createElement(S("DataSet"));
  set.setAttribute(S("Name"), S("Master"));
  sets.appendChild(set);
  AddText(doc, set, "Sort", Sort);
  AddText(doc, set, "Filter", Filter);
  AddText(doc, set, "Requery", Requery ? S("是") : S("否"));
  AddText(doc, set, "LogicName", LogicName);
  AddText(doc, set, "WhereStr", WhereStr);
  AddText(doc, set, "HavingStr", HavingStr);
  // Indents by one space per level, which the loop below turns into tabs: "Sort" lies three levels
  // below the root's start, so its three spaces become three tabs.
  const QString text = doc.toString(1);
  // One tab per level, under the house declaration (the block is text
  // inside a definition; its readers take any declared encoding).
  QString out = S("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n");
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    int spaces = 0;
    while (spaces < line.size() && line[spaces] == QLatin1Char(' ')) ++spaces;
    out += QString(spaces, QLatin1Char('\t')) + line.mid(spaces) + QLatin1Char('\n');
  }
  // The split leaves an empty last piece, which adds a surplus line end; trimming and adding one
  // back ends the block with exactly one.
  return out.trimmed() + QLatin1Char('\n');
}

void TVelReportConfig::SetXml(const QString& Text) {
  if (Text.trimmed().isEmpty()) return;
  QDomDocument doc;
  // Parsed from text: the declared encoding (GB18030, GB2312, UTF-8) does
  // not matter once the block is a string.
  QString message;
  int line = 0;
  VelRequireXmlBounds(Text, S("报表设置"));
  if (!doc.setContent(Text, &message, &line))
    throw EVelError(S("报表设置不是有效的 XML（第 %1 行）：%2").arg(line).arg(message));
  const QDomElement sets = doc.documentElement().firstChildElement(S("DataSets"));
  if (sets.isNull()) return;
  // Takes the first child element whatever its tag or Name attribute.
  const QDomElement set = sets.firstChildElement();
  if (set.isNull()) return;
  // Values are overwritten only from here on, so a parse error above leaves the old settings
  // whole.
  Sort = ChildText(set, "Sort");
  Filter = ChildText(set, "Filter");
  // Any text but "是", a missing element included, reads as false.
  Requery = ChildText(set, "Requery") == S("是");
  LogicName = ChildText(set, "LogicName");
  WhereStr = ChildText(set, "WhereStr");
  HavingStr = ChildText(set, "HavingStr");
}

// Collects all indices first (0, 1, 2 for three rows) and deletes them in one call, so no index
// shifts between deletions.
void ClearDataSet(TVelRecordset& DataSet) {
  if (DataSet.IsEmpty()) return;
  std::vector<int> rows;
  for (int i = 0; i < DataSet.RecordCount(); ++i) rows.push_back(i);
  DataSet.DeleteRows(rows);
}

void SaveDataSetState(const TVelRecordset& DataSet, TVelSavedDataSetState& State) {
  State.Sort = DataSet.Sort();
  State.Filter = DataSet.Filter();
  State.Bookmark = DataSet.Bookmark();
}

// The row comes last, after the sort and filter that decide the order and the visible rows. A
// bookmark of 0 means no row was saved. A raise in one step skips those after it.
void RestoreDataSetState(TVelRecordset& DataSet, const TVelSavedDataSetState& State) {
  try {
    DataSet.SetSort(State.Sort);
    DataSet.SetFilter(State.Filter);
    if (State.Bookmark != 0 && DataSet.BookmarkValid(State.Bookmark)) DataSet.GotoBookmark(State.Bookmark);
  } catch (...) {
    // A sort or filter that no longer fits the rows stays off.
  }
}
