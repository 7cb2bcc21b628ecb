/*
 * Rewrites old top-level nodes as sections of the newer script form, one handler per tag. The
 * classify and inquiry handlers put their entries into the Nodes section through AddTreeNode,
 * while dobefore and the click panels of inquiry become sessions through PanelToSession. The grid
 * handler is the one that reads a second file: it derives both the data elements and the grid
 * columns from the column list found there. Handlers read the old nodes and write through the
 * section helpers.
 */
#include "definitions/VelMinTo41101ScriptUpdater.h"

#include "core/VelConfiguration.h"
#include "core/VelDataTypes.h"

#include <QDir>

namespace VelMinTo41101Unit {
// Name is taken as Latin-1, so this suits plain ASCII tag names; Chinese texts are compared
// through QStringLiteral instead.
QString MinText(const QDomNode& Node, const char* Name) { return GetChildText(Node, QString::fromLatin1(Name)); }
// Collects the child elements in document order, passing over text and comments. A null Node gives
// an empty list, so callers can loop over an optional element without testing for it first.
QList<QDomElement> MinChildren(const QDomNode& Node) {
  QList<QDomElement> out;
  for (QDomElement c = Node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out << c;
  return out;
}
// Old grid files wrote "货币" for the currency type.
QString MinDataTypeText(const QDomElement& Column) {
  // Any other type text, the empty one included, passes through unchanged.
  const QString text = MinText(Column, "datatype");
  return text == QStringLiteral("货币") ? QStringLiteral("金额") : text;
}
// Only the exact text "真" counts as visible; a column with no visible element, or with any other
// text, becomes "否".
QString MinVisibleText(const QDomElement& Column) {
  return MinText(Column, "visible") == QStringLiteral("真") ? QStringLiteral("是") : QStringLiteral("否");
}
}  // namespace VelMinTo41101Unit

using namespace VelMinTo41101Unit;

// The keys are the old tags in small letters. Each handler captures this, so the registered
// procedures must not be called after the updater is gone.
void TVelMinTo41101ScriptUpdater::RegisterUpdateProcs() {
  AddUpdateProc(QStringLiteral("classify"), [this](const QDomElement& n) { UpdateClassify(n); });
  AddUpdateProc(QStringLiteral("dobefore"), [this](const QDomElement& n) { UpdateDoBefore(n); });
  AddUpdateProc(QStringLiteral("grid"), [this](const QDomElement& n) { UpdateGrid(n); });
  AddUpdateProc(QStringLiteral("inquiry"), [this](const QDomElement& n) { UpdateInquiry(n); });
}

// Builds the part that classification and inquiry entries have in common and returns the new node,
// to which the caller adds its Parameters. The caption and the default are read from attributes of
// the old nodes, but the hint from a child element.
QDomElement TVelMinTo41101ScriptUpdater::AddTreeNode(const QDomElement& Parent, const QDomElement& Child,
                                                     const QString& ClassName) {
  QDomElement node = AddElement(FindOrAddNewSection(QStringLiteral("Nodes")), QStringLiteral("Node"));
  const QString caption = QStringLiteral("caption");
  // The tree position is written as a path: a parent captioned "A" with a child captioned "B"
  // gives "A\B". When either caption is missing the node gets no Caption attribute at all.
  if (Parent.hasAttribute(caption) && Child.hasAttribute(caption))
    node.setAttribute(QStringLiteral("Caption"), Parent.attribute(caption) + QLatin1Char('\\') + Child.attribute(caption));
  node.setAttribute(QStringLiteral("Hint"), MinText(Child, "hint"));
  node.setAttribute(QStringLiteral("ClassName"), ClassName);
  node.setAttribute(QStringLiteral("CanBeRemind"), QStringLiteral("否"));
  // Copied only when present, so a node without a default stays distinguishable from one whose
  // default is empty.
  if (Child.hasAttribute(QStringLiteral("default")))
    node.setAttribute(QStringLiteral("Default"), Child.attribute(QStringLiteral("default")));
  node.setAttribute(QStringLiteral("Visible"), QStringLiteral("是"));
  return node;
}

// Each child element becomes one read-only classification node whose settings move from child
// elements into Parameters. TableName has no counterpart in what is read here and is written
// empty.
void TVelMinTo41101ScriptUpdater::UpdateClassify(const QDomElement& XmlNode) {
  for (const QDomElement& child : MinChildren(XmlNode)) {
    QDomElement node = AddTreeNode(XmlNode, child, QStringLiteral("TVelReadOnlyClassify"));
    QDomElement params = AddElement(node, QStringLiteral("Parameters"));
    AddTextElement(params, QStringLiteral("DataDicName"), MinText(child, "dicttype"));
    AddTextElement(params, QStringLiteral("TableName"), QString());
    AddTextElement(params, QStringLiteral("FieldName"), MinText(child, "fieldname"));
    AddTextElement(params, QStringLiteral("GridFieldName"), MinText(child, "gridfieldname"));
    AddTextElement(params, QStringLiteral("WhereStr"), MinText(child, "wherestr"));
    AddTextElement(params, QStringLiteral("appendwherestr"), MinText(child, "appendwherestr"));
  }
}

void TVelMinTo41101ScriptUpdater::UpdateDoBefore(const QDomElement& XmlNode) {
  // A dobefore holding no elements, perhaps only text, gives no session.
  if (XmlNode.firstChildElement().isNull()) return;
  PanelToSession(XmlNode, QStringLiteral("Before_Confirm"));
}

// Each child element becomes one query node. Unlike classify, its parameters are not a fixed list:
// whatever stands under parameters is copied.
void TVelMinTo41101ScriptUpdater::UpdateInquiry(const QDomElement& XmlNode) {
  for (const QDomElement& child : MinChildren(XmlNode)) {
    QDomElement node = AddTreeNode(XmlNode, child, QStringLiteral("TVelQuery"));
    QDomElement params = AddElement(node, QStringLiteral("Parameters"));
    // Tag names are kept exactly as the old script spelled them. Without a parameters element the
    // list is empty and the loop does nothing.
    for (const QDomElement& p : MinChildren(child.firstChildElement(QStringLiteral("parameters"))))
      AddTextElement(params, p.tagName(), p.text());
    const QDomElement click = child.firstChildElement(QStringLiteral("clicksession"));
    // An empty clicksession counts as none: neither the class name parameter nor a session is
    // written for it.
    if (!click.firstChildElement().isNull()) {
      AddTextElement(params, QStringLiteral("ClickSessionClassName"), QStringLiteral("Tfrm_sys_gbf"));
      PanelToSession(click, QStringLiteral("GBF"));
    }
  }
}

// Resolves the grid file, loads its columns and walks them twice, first for the data elements and
// then for the grid columns. The two outputs leave out different columns, which is why one loop
// does not serve for both.
void TVelMinTo41101ScriptUpdater::UpdateGrid(const QDomElement& XmlNode) {
  const QDomElement fileNode = XmlNode.firstChildElement(QStringLiteral("file"));
  // The file name stands either in a file child or directly as the text of the grid node.
  QString fileName = fileNode.isNull() ? XmlNode.text() : fileNode.text();
  // With funcode "ab01" in the old root, "$funcode.xml" becomes "ab01.xml". This has to happen
  // before the search below, which needs the real name.
  fileName.replace(QStringLiteral("$funcode"), MinText(FOldRootNode, "funcode"));
  const QString path = VelFindFileInFolder(FProgramFolder + QStringLiteral("Grid"), VelPlainScriptFileName(fileName));
  // Leaving here, before any section is touched, means that a grid file that is not found adds
  // neither data nor grid to the new script.
  if (path.isEmpty()) return;
  const QDomDocument gridDoc = VelLoadXmlFile(path);
  // A file without a columns element gives an empty list; the Data and Grid elements are then
  // still written, with nothing in them.
  const QList<QDomElement> columns = MinChildren(gridDoc.documentElement().firstChildElement(QStringLiteral("columns")));

  QDomElement data = AddElement(FindOrAddNewSection(QStringLiteral("Datas")), QStringLiteral("Data"));
  QDomElement elements = AddElement(data, QStringLiteral("Elements"));
  AddTextElement(data, QStringLiteral("SqlString"), QString());
  for (const QDomElement& column : columns) {
    const QString name = MinText(column, "name");
    // The sequence column is no data field and gets no element. A column named "selectcol" is kept
    // here, though the grid below leaves it out.
    if (name == QStringLiteral("sequence")) continue;
    QDomElement e = AddElement(elements, QStringLiteral("Element"));
    e.setAttribute(QStringLiteral("Caption"), MinText(column, "label"));
    e.setAttribute(QStringLiteral("Hint"), QString());
    e.setAttribute(QStringLiteral("AllowEmpty"), QStringLiteral("是"));
    e.setAttribute(QStringLiteral("Visible"), MinVisibleText(column));
    e.setAttribute(QStringLiteral("Enabled"), QStringLiteral("是"));
    e.setAttribute(QStringLiteral("Lock"), QStringLiteral("否"));
    e.setAttribute(QStringLiteral("TableName"), MinText(column, "table"));
    e.setAttribute(QStringLiteral("FieldName"), MinText(column, "field"));
    e.setAttribute(QStringLiteral("FullName"), name);
    e.setAttribute(QStringLiteral("DataType"), MinDataTypeText(column));
    e.setAttribute(QStringLiteral("MaxLength"), MinText(column, "length"));
    e.setAttribute(QStringLiteral("Precision"), MinText(column, "dispprecision"));
    // These have no source in the old column, but are written empty so that each element carries
    // the same set of attributes.
    for (const char* empty : {"Postfix", "Group", "Section", "Attribute", "Match", "Default", "DropDown", "SeqNo",
                              "Reference", "Plugin", "Range", "Formula", "Remark"})
      e.setAttribute(QString::fromLatin1(empty), QString());
  }

  QDomElement grid = AddElement(AddNewSection(QStringLiteral("Grids")), QStringLiteral("Grid"));
  QDomElement gridColumns = AddElement(grid, QStringLiteral("Columns"));
  for (const QDomElement& column : columns) {
    const QString name = MinText(column, "name");
    const QString lower = name.toLower();
    // The selection and sequence columns are left out of the grid whatever their capitals, since
    // the comparison uses the lowered name. The Name attribute below still gets the original
    // spelling.
    if (lower == QStringLiteral("selectcol") || lower == QStringLiteral("sequence")) continue;
    const QString typeName = MinDataTypeText(column);
    // The type is looked up from the translated name, so an old "货币" column is judged as "金额" for
    // the alignment and the total.
    const TVelDataType type = DataTypeFromName(typeName);
    QDomElement c = AddElement(gridColumns, QStringLiteral("Column"));
    c.setAttribute(QStringLiteral("Name"), name);
    c.setAttribute(QStringLiteral("Caption"), MinText(column, "label"));
    c.setAttribute(QStringLiteral("DataType"), typeName);
    c.setAttribute(QStringLiteral("Length"), MinText(column, "length"));
    c.setAttribute(QStringLiteral("Precision"), MinText(column, "dispprecision"));
    // Alignment follows the whole numeric family, whereas the total below is limited to three
    // types: a numeric column of another type is aligned right but gets no "合计".
    c.setAttribute(QStringLiteral("Alignment"), IsNumericDataType(type) ? QStringLiteral("右对齐") : QStringLiteral("左对齐"));
    c.setAttribute(QStringLiteral("SumType"),
                   type == dtInteger || type == dtQuantity || type == dtCurrency ? QStringLiteral("合计") : QString());
    c.setAttribute(QStringLiteral("Sort"), QString());
    c.setAttribute(QStringLiteral("Width"), 80);
    c.setAttribute(QStringLiteral("Visible"), MinVisibleText(column));
    c.setAttribute(QStringLiteral("MultiColumn"), QStringLiteral("否"));
    c.setAttribute(QStringLiteral("CanBeSave"), MinText(column, "canbesave"));
    for (const char* no : {"HideWhenZero", "BlueWhenPositive", "RedWhenNegative"})
      c.setAttribute(QString::fromLatin1(no), QStringLiteral("否"));
  }
}

// Walks panel, groups, components and turns each group into a Group and each component into an
// Item. The dobefore handler and the click sessions of inquiry share it and differ only in the
// session name.
void TVelMinTo41101ScriptUpdater::PanelToSession(const QDomElement& Element, const QString& SessionName) {
  // Looking for a child of a null element gives a null element again, so a missing panel, a
  // missing groups and an empty groups all end at the one test below, before a session is added.
  const QDomElement groups = Element.firstChildElement(QStringLiteral("panel")).firstChildElement(QStringLiteral("groups"));
  if (groups.firstChildElement().isNull()) return;
  QDomElement session = AddElement(FindOrAddNewSection(QStringLiteral("Sessions")), QStringLiteral("Session"));
  session.setAttribute(QStringLiteral("Name"), SessionName);
  for (const QDomElement& g : MinChildren(groups)) {
    const QString caption = MinText(g, "caption");
    // Groups with these two captions are dropped together with their components.
    if (caption == QStringLiteral("友情提醒") || caption == QStringLiteral("输入提示")) continue;
    QDomElement group = AddElement(session, QStringLiteral("Group"));
    group.setAttribute(QStringLiteral("Caption"), caption);
    for (const QDomElement& comp : MinChildren(g.firstChildElement(QStringLiteral("components")))) {
      QDomElement item = AddElement(group, QStringLiteral("Item"));
      const QString where = MinText(comp, "wherestr");
      // The table is the part of wherestr before its first dot: in "t1.code" the dot is at 2, so
      // the table is "t1". Without a dot the table name is left empty. The field name comes from
      // the component's name, not from this text.
      const int dot = where.indexOf(QLatin1Char('.'));
      item.setAttribute(QStringLiteral("Caption"), MinText(comp, "caption"));
      item.setAttribute(QStringLiteral("Hint"), MinText(comp, "hint"));
      item.setAttribute(QStringLiteral("TableName"), dot < 0 ? QString() : where.left(dot));
      item.setAttribute(QStringLiteral("FieldName"), MinText(comp, "name"));
      item.setAttribute(QStringLiteral("Match"), QStringLiteral("模糊"));
      item.setAttribute(QStringLiteral("ColSpan"), 1);
      item.setAttribute(QStringLiteral("RowSpan"), 1);
      item.setAttribute(QStringLiteral("AllowEmpty"), MinText(comp, "empty"));
      item.setAttribute(QStringLiteral("Enabled"), MinText(comp, "enabled"));
      item.setAttribute(QStringLiteral("Visible"), MinText(comp, "visible"));
      item.setAttribute(QStringLiteral("Default"), MinText(comp, "default"));
      item.setAttribute(QStringLiteral("Formula"), MinText(comp, "formula"));
      item.setAttribute(QStringLiteral("Postfix"), QString());
      item.setAttribute(QStringLiteral("MaxLength"), MinText(comp, "length"));
      item.setAttribute(QStringLiteral("Precision"), 0);
      // Every item is written as a string field with precision 0, whatever the old component was.
      item.setAttribute(QStringLiteral("DataType"), QStringLiteral("字符串"));
      item.setAttribute(QStringLiteral("EditClassName"), QString());
      const QString reference = MinText(comp, "reference");
      const QString prefix = QStringLiteral("数据字典:");
      // Only a reference naming a data dictionary is carried over. For "数据字典:部门" the prefix is
      // found at 0 and is 5 characters long, so "部门" remains. Text before the prefix is dropped,
      // and without the prefix no DataDicName is written.
      const int at = reference.indexOf(prefix);
      if (at >= 0) item.setAttribute(QStringLiteral("DataDicName"), reference.mid(at + prefix.size()));
    }
  }
}
