/*
 * Converts 4.11.01 scripts, held as XML, to 4.31.02 or 4.31.01 and moves their data description
 * into separate design documents. For 4.31.02, PrepareUpdate reads names and wildcards first; a
 * "功能" script gets its design in UpdateDatas, other scripts get it at once from their first grid
 * and query form. Sessions, grids and logics belong in that design, so those met before it exists
 * wait in FPending until UpdateDatas replays them or FinishUpdate copies them to the script. The
 * 4.31.01 updater shares the helpers but keeps sessions and grids in the script.
 */
#include "definitions/Vel41101To43102ScriptUpdater.h"

#include "core/VelConfiguration.h"
#include "core/VelTableSchema.h"
#include "definitions/VelScriptUtils.h"

#include <QDir>

namespace Vel41101To43102Unit {
// Written unexpanded into the output. It resolves through the "MasterData" wildcard that
// PrepareUpdate adds, so the two names have to stay in step.
const QString kUpMasterData = QStringLiteral("$MasterData");

// The list is a snapshot of the child elements, so callers may add or remove children while
// looping over it. A null node gives an empty list, which lets lookups of absent sections be
// chained without checks.
QList<QDomElement> UpChildren(const QDomNode& Node) {
  QList<QDomElement> out;
  for (QDomElement c = Node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out << c;
  return out;
}
QString UpAttr(const QDomElement& e, const char* name, const QString& def = QString()) {
  return GetAttributeDef(e, QString::fromLatin1(name), def);
}
int UpInt(const QDomElement& e, const char* name, int def) { return GetIntAttributeDef(e, QString::fromLatin1(name), def); }
bool UpFlag(const QDomElement& e, const char* name, bool def) { return GetBoolAttributeDef(e, QString::fromLatin1(name), def); }
// A QDomElement is a handle to a shared node, so the element passed by value is still the one in
// the document that gets changed.
void UpSet(QDomElement e, const char* name, const QString& value) { e.setAttribute(QString::fromLatin1(name), value); }
void UpSetEmpty(QDomElement e, std::initializer_list<const char*> names) {
  for (const char* n : names) e.setAttribute(QString::fromLatin1(n), QString());
}
bool UpSame(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }
QDomElement UpAddChild(QDomNode parent, const char* name) {
  QDomElement e = parent.ownerDocument().createElement(QString::fromLatin1(name));
  parent.appendChild(e);
  return e;
}
// The first child of Parent whose attribute equals Value (capitals ignored).
QDomElement UpFindByAttr(const QDomElement& Parent, const char* Name, const QString& Value) {
  for (const QDomElement& c : UpChildren(Parent))
    if (UpSame(UpAttr(c, Name), Value)) return c;
  // UpChildren turns this null element into an empty list, so a script without the wanted session
  // just adds nothing.
  return QDomElement();
}
}  // namespace Vel41101To43102Unit

using namespace Vel41101To43102Unit;

void TVel41101To43102ScriptUpdater::RegisterUpdateProcs() { RegisterSectionProcs(true); }

// Each handler is registered under the tag name of its section. UpdateDatas finds the handlers
// again by that name when it replays waiting sections, so a section that can be queued has to be
// registered here.
void TVel41101To43102ScriptUpdater::RegisterSectionProcs(bool WithLogics) {
  AddUpdateProc(QStringLiteral("Wildcards"), [this](const QDomElement& n) { UpdateWildcards(n); });
  AddUpdateProc(QStringLiteral("Attribute"), [this](const QDomElement& n) { UpdateAttribute(n); });
  AddUpdateProc(QStringLiteral("Datas"), [this](const QDomElement& n) { UpdateDatas(n); });
  AddUpdateProc(QStringLiteral("Buttons"), [this](const QDomElement& n) { UpdateButtons(n); });
  AddUpdateProc(QStringLiteral("Nodes"), [this](const QDomElement& n) { UpdateNodes(n); });
  AddUpdateProc(QStringLiteral("Sessions"), [this](const QDomElement& n) { UpdateSessions(n); });
  AddUpdateProc(QStringLiteral("Grids"), [this](const QDomElement& n) { UpdateGrids(n); });
  // UpdateElements takes the groupings and results straight from the old root, so it does not
  // depend on what happens to this section here.
  AddUpdateProc(QStringLiteral("Statistics"), [this](const QDomElement& n) { SkipNode(n); });
  if (WithLogics) AddUpdateProc(QStringLiteral("Logics"), [this](const QDomElement& n) { UpdateLogics(n); });
}

QString TVel41101To43102ScriptUpdater::Expand(const QString& Text) const {
  return VelReplaceScriptWildcards(Text, FWildcards);
}

void TVel41101To43102ScriptUpdater::ReadOldAttribute() {
  // Everything gathered from an earlier script is dropped first, so that one updater object can
  // convert several scripts without mixing their wildcards, designs or waiting sections.
  FWildcards.Clear();
  FDataXml = QDomDocument();
  FOtherDataXml.clear();
  FPending.clear();
  FSavedFiles.clear();
  FDataName.clear();
  FDataKind.clear();
  // Wildcards are loaded ahead of the sections because Expand needs them for comparing names,
  // wherever their section stands in the script.
  for (const QDomElement& w : UpChildren(FOldRootNode.firstChildElement(QStringLiteral("Wildcards"))))
    FWildcards.Add(UpAttr(w, "Name"), UpAttr(w, "Value"));
  const QDomElement a = FOldRootNode.firstChildElement(QStringLiteral("Attribute"));
  FSystemName = GetChildText(a, QStringLiteral("System"));
  FFunctionName = GetChildText(a, QStringLiteral("Function"));
  FFunctionGroup = GetChildText(a, QStringLiteral("Group"));
}

// Settles the data name and the "MasterData" wildcard. A "功能" script takes the name from its first
// data object and leaves the design to UpdateDatas; without a data object it gets no name and no
// wildcard. Other scripts take the function name and have their design built here, so their later
// sections need not wait.
void TVel41101To43102ScriptUpdater::PrepareUpdate() {
  ReadOldAttribute();
  if (FFunctionGroup == QStringLiteral("功能")) {
    const QDomElement first = FOldRootNode.firstChildElement(QStringLiteral("Datas")).firstChildElement();
    if (!first.isNull()) {
      FDataName = UpAttr(first, "Name");
      FDataKind = UpAttr(first, "Kind");
      FWildcards.Add(QStringLiteral("MasterData"), FDataName);
    }
    return;
  }
  FDataName = FFunctionName;
  // "销售-订单" becomes "销售_订单", which names the design file and gives NewDataDocument the caption
  // "订单".
  FDataName.replace(QLatin1Char('-'), QLatin1Char('_'));
  FDataKind = FFunctionGroup;
  // The wildcard has to be in the list before the design is built, because NewDataDocument writes
  // the list into it.
  FWildcards.Add(QStringLiteral("MasterData"), FDataName);
  BuildDocumentFromScript();
}

void TVel41101To43102ScriptUpdater::FinishUpdate() {
  // No design was made (a function script without a save folder): the
  // sections waiting for it stay in the script.
  for (const QDomElement& node : FPending) CopyNode(node);
  FPending.clear();
  // The main design is saved here, after the section handlers have added their sessions, grids and
  // logics to it. Saving it when it was created would lose them.
  if (!FDataXml.isNull()) SaveDataDocument(FDataXml, FDataName);
  for (const auto& [name, doc] : FOtherDataXml) SaveDataDocument(doc, name);
}

void TVel41101To43102ScriptUpdater::SaveDataDocument(const QDomDocument& Doc, const QString& Name) {
  // Without a save folder nothing is written and no path is added to FSavedFiles.
  if (FSavePath.isEmpty()) return;
  const QString fileName = VelPlainScriptFileName(QStringLiteral("数据设计-") + Name + QStringLiteral(".txt"));
  const QString path = QDir(FSavePath).filePath(fileName);
  VelSaveXmlFile(Doc, path);
  FSavedFiles << path;
}

// ---- script sections -------------------------------------------------------

void TVel41101To43102ScriptUpdater::UpdateWildcards(const QDomElement& XmlNode) {
  // The section is written from FWildcards and not from the old node, so that it also holds the
  // "MasterData" entry added by PrepareUpdate.
  Q_UNUSED(XmlNode);
  QDomElement section = AddNewSection(QStringLiteral("Wildcards"));
  for (int i = 0; i < FWildcards.Count(); ++i) {
    QDomElement w = UpAddChild(section, "Wildcard");
    UpSet(w, "Name", FWildcards.GetKey(i));
    UpSet(w, "Value", FWildcards.GetValueAt(i));
  }
}

void TVel41101To43102ScriptUpdater::UpdateAttribute(const QDomElement& XmlNode) {
  // The node belongs to the old document, so it is imported as a deep copy before it joins the new
  // one. The other handlers that keep a section do the same.
  QDomNode copy = FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true));
  AddTextElement(copy.toElement(), QStringLiteral("DataName"), kUpMasterData);
}

void TVel41101To43102ScriptUpdater::UpdateButtons(const QDomElement& XmlNode) {
  QDomElement copy = FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true)).toElement();
  const QList<QDomElement> buttons = UpChildren(copy);
  for (QDomElement b : buttons) {
    // setAttribute also creates what is absent, so each button ends up with all four attributes,
    // empty, whatever the old script held.
    UpSetEmpty(b, {"Convention", "Session", "Logic", "Filter"});
    const QString className = UpAttr(b, "ClassName");
    if (UpSame(className, QStringLiteral("TVelLoadFromExcel"))) UpSet(b, "Caption", QStringLiteral("导入"));
    if (UpSame(className, QStringLiteral("TVelSaveToExcel"))) UpSet(b, "Caption", QStringLiteral("导出"));
  }
  // The statistics and analysis buttons are dropped from the copy. The loop runs over the snapshot
  // in buttons, so removing a child does not disturb it.
  for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
    const QString className = UpAttr(buttons[i], "ClassName");
    if (UpSame(className, QStringLiteral("TVelStatistics")) || UpSame(className, QStringLiteral("TVelAnalyse")))
      copy.removeChild(buttons[i]);
  }
}

void TVel41101To43102ScriptUpdater::UpdateNodes(const QDomElement& XmlNode) {
  QDomElement copy = FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true)).toElement();
  // Nodes get the same four empty attributes as buttons, while their other attributes and children
  // stay as copied.
  for (QDomElement n : UpChildren(copy)) UpSetEmpty(n, {"Convention", "Session", "Logic", "Filter"});
}

// The grid "Head", in any capitals, is renamed "VoucherHeader"; other names pass through. Both
// updaters name their grids through this method, so the rule is kept in one place.
QString TVel41101To43102ScriptUpdater::GridName(const QDomElement& Grid) {
  const QString name = UpAttr(Grid, "Name");
  return UpSame(name, QStringLiteral("Head")) ? QStringLiteral("VoucherHeader") : name;
}

void TVel41101To43102ScriptUpdater::UpdateSessions(const QDomElement& XmlNode) {
  // Without a design there is nowhere to put the sessions, so the old node is queued. UpdateDatas
  // calls this method again with the same node once the design exists.
  if (FDataXml.isNull()) {
    FPending << XmlNode;
    return;
  }
  QDomElement root = FDataXml.documentElement();
  QDomElement sessions = UpAddChild(root, "Sessions");
  for (const QDomElement& old : UpChildren(XmlNode)) {
    QDomElement s = UpAddChild(sessions, "Session");
    // The session "GBF" becomes "$MasterData.GBF". Its groups and edits are not copied, since the
    // fields are described by the design's elements; edits with a Lookup do leave a data selection
    // behind.
    UpSet(s, "SessionName", kUpMasterData + QLatin1Char('.') + UpAttr(old, "Name"));
    UpSet(s, "SourceType", QStringLiteral("数据元素"));
    UpSet(s, "SourceName", kUpMasterData);
    for (const QDomElement& group : UpChildren(old))
      for (const QDomElement& item : UpChildren(group))
        if (!item.firstChildElement(QStringLiteral("Lookup")).isNull()) AddDataSelect(root, item);
  }
}

void TVel41101To43102ScriptUpdater::AddDataSelect(QDomElement Root, const QDomElement& Item) {
  const QString fullName = QStringLiteral("$MasterTable_") + UpAttr(Item, "FieldName");
  QDomElement interferes = Root.firstChildElement(QStringLiteral("Interferes"));
  if (interferes.isNull()) interferes = UpAddChild(Root, "Interferes");
  // The same field often sits in several sessions, for example in both the record form and the
  // query form. The first edit found defines the selection and later ones with the same FullName
  // are ignored, whatever their caption or source function.
  for (const QDomElement& i : UpChildren(interferes))
    if (UpSame(UpAttr(i, "Kind"), QStringLiteral("数据选择")) && UpSame(UpAttr(i, "FullName"), fullName)) return;
  QDomElement i = UpAddChild(interferes, "Interfere");
  UpSet(i, "Kind", QStringLiteral("数据选择"));
  UpSet(i, "Caption", UpAttr(Item, "Caption") + QStringLiteral("选择"));
  UpSet(i, "FullName", fullName);
  UpSet(i, "ClassName", QStringLiteral("TVelDataSelect"));
  UpSet(i, "Hint", QString());
  // The function that the old Lookup named as its source becomes the session of the selection.
  UpSet(i, "Session", GetChildText(Item.firstChildElement(QStringLiteral("Lookup")), QStringLiteral("SrcFunction")));
  UpSetEmpty(i, {"Relation", "Logic", "Filter"});
  UpSet(i, "Enabled", QStringLiteral("是"));
  AddTextElement(i, QStringLiteral("Parameters"), QString());
}

void TVel41101To43102ScriptUpdater::UpdateGrids(const QDomElement& XmlNode) {
  if (FDataXml.isNull()) {
    FPending << XmlNode;
    return;
  }
  QDomElement grids = UpAddChild(FDataXml.documentElement(), "Grids");
  for (const QDomElement& old : UpChildren(XmlNode)) {
    QDomElement g = UpAddChild(grids, "Grid");
    // "Head" turns into "$MasterData.VoucherHeader". The columns are left out here because
    // UpdateElements and BuildDocumentFromScript carry their settings over to the elements.
    UpSet(g, "GridName", kUpMasterData + QLatin1Char('.') + GridName(old));
    UpSet(g, "SourceType", QStringLiteral("数据元素"));
    UpSet(g, "SourceName", kUpMasterData);
  }
}

void TVel41101To43102ScriptUpdater::UpdateLogics(const QDomElement& XmlNode) {
  if (FDataXml.isNull()) {
    FPending << XmlNode;
    return;
  }
  QDomElement logics = UpAddChild(FDataXml.documentElement(), "Logics");
  for (const QDomElement& old : UpChildren(XmlNode)) {
    QDomElement logic = UpAddChild(logics, "Logic");
    UpSet(logic, "LogicName", kUpMasterData + QLatin1Char('.') + UpAttr(old, "Name"));
    for (const QDomElement& oldStep : UpChildren(old)) {
      QDomElement step = UpAddChild(logic, "Step");
      UpSet(step, "Type", UpAttr(oldStep, "Type"));
      step.setAttribute(QStringLiteral("Level"), 6);
      // A step without an Enabled attribute counts as enabled, so the default is written out as
      // "是".
      UpSet(step, "Enabled", UpAttr(oldStep, "Enabled", QStringLiteral("是")));
      AddTextElement(step, QStringLiteral("If"), GetChildText(oldStep, QStringLiteral("If")));
      AddTextElement(step, QStringLiteral("Parameter"), GetChildText(oldStep, QStringLiteral("Parameter")));
      AddTextElement(step, QStringLiteral("ErrorCode"), QString());
      AddTextElement(step, QStringLiteral("Message"), GetChildText(oldStep, QStringLiteral("Message")));
    }
  }
}

// ---- data objects ------------------------------------------------------------

void TVel41101To43102ScriptUpdater::UpdateDatas(const QDomElement& XmlNode) {
  // For other scripts PrepareUpdate has already built the design, including the SQL text of the
  // first data object, so the section is not carried over.
  if (FFunctionGroup != QStringLiteral("功能")) return;
  QDomElement copy = FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true)).toElement();
  const QDomElement first = copy.firstChildElement();
  // With no data object, or a first one without Elements, there is nothing to make a design from.
  // The copied section then stays in the script as it was.
  if (first.isNull() || first.firstChildElement(QStringLiteral("Elements")).isNull()) return;
  // The elements are completed before the designs are made, because NewDataDocument copies them as
  // they stand. Just the first data object is completed; the others go into their designs
  // unchanged.
  UpdateElements(copy);
  // Without an existing save folder the completed data objects stay in the script, no design is
  // made, and the sections in FPending are left for FinishUpdate.
  if (FSavePath.isEmpty() || !QDir(FSavePath).exists()) return;
  for (const QDomElement& data : UpChildren(copy)) {
    // The first data object becomes the main design, which receives sessions, grids and logics.
    // Each further one gets a design of its own, saved under its own name.
    if (FDataXml.isNull())
      FDataXml = NewDataDocument(data);
    else
      FOtherDataXml.emplace_back(UpAttr(data, "Name"), NewDataDocument(data));
  }
  FNewRootNode.removeChild(copy);
  // Sections that came before the data objects now go to the design.
  const QList<QDomElement> pending = FPending;
  // The queue is emptied and a copy of it is looped over, so a handler that queued again could not
  // disturb the loop, and FinishUpdate does not copy these sections into the script as well.
  FPending.clear();
  for (const QDomElement& node : pending) FindUpdateProc(node.tagName())->Update(node);
}

void TVel41101To43102ScriptUpdater::UpdateElements(QDomElement Datas) {
  // Edits, columns and statistics are read from the old root, since the converted sections no
  // longer hold them and the order of sections should not matter.
  const QDomElement oldSessions = FOldRootNode.firstChildElement(QStringLiteral("Sessions"));
  const QDomElement oldGrids = FOldRootNode.firstChildElement(QStringLiteral("Grids"));
  const QDomElement oldStatistics = FOldRootNode.firstChildElement(QStringLiteral("Statistics"));
  for (QDomElement e : UpChildren(Datas.firstChildElement().firstChildElement(QStringLiteral("Elements")))) {
    // Names may be written with wildcards in one section and in full in another, so both sides are
    // expanded before they are compared.
    const QString table = Expand(UpAttr(e, "TableName"));
    const QString field = UpAttr(e, "FieldName");
    const QString fullName = Expand(UpAttr(e, "FullName"));
    for (const char* gone : {"DropDown", "SeqNo", "Reference", "Plugin", "Range"})
      e.removeAttribute(QString::fromLatin1(gone));
    UpSet(e, "Content", QString());

    // The edit of the record form "GAF".
    QDomElement item;
    QString groupCaption;
    // The first edit with the same table and field wins. A break leaves just one loop, so item is
    // tested again after each inner loop to get out of all three.
    for (const QDomElement& session : UpChildren(oldSessions)) {
      if (!UpSame(UpAttr(session, "Name"), QStringLiteral("GAF"))) continue;
      for (const QDomElement& group : UpChildren(session)) {
        for (const QDomElement& it : UpChildren(group))
          if (UpSame(Expand(UpAttr(it, "TableName")), table) && UpSame(UpAttr(it, "FieldName"), field)) {
            item = it;
            groupCaption = UpAttr(group, "Caption");
            break;
          }
        if (!item.isNull()) break;
      }
      if (!item.isNull()) break;
    }
    // With no matching edit, item is still null and the defaults named in these calls are asked
    // for: spans of 1, may be empty, enabled, visible and locked.
    e.setAttribute(QStringLiteral("ColSpan"), UpInt(item, "ColSpan", 1));
    e.setAttribute(QStringLiteral("RowSpan"), UpInt(item, "RowSpan", 1));
    UpSet(e, "AllowEmpty", UpAttr(item, "AllowEmpty", QStringLiteral("是")));
    UpSet(e, "Enabled", UpAttr(item, "Enabled", QStringLiteral("是")));
    UpSet(e, "Interactive", UpFlag(item, "Visible", true) ? QStringLiteral("交互") : QStringLiteral("隐藏"));
    UpSet(e, "Postfix", UpAttr(item, "Postfix"));
    UpSet(e, "Lock", UpAttr(item, "Lock", QStringLiteral("是")));
    UpSet(e, "Formula", UpAttr(item, "Formula"));
    UpSet(e, "Hint", UpAttr(item, "Hint"));
    UpSet(e, "Reference", QString());
    UpSet(e, "DataDicName", UpAttr(item, "DataDicName"));
    UpSet(e, "SequenceNo", UpAttr(item, "SequenceNo"));
    // An edit in a group without a caption, or no edit at all, leaves the element's own group in
    // place.
    if (!groupCaption.isEmpty()) UpSet(e, "Group", groupCaption);

    // The grid column of the same full name.
    QDomElement column;
    for (const QDomElement& grid : UpChildren(oldGrids)) {
      for (const QDomElement& c : UpChildren(grid.firstChildElement(QStringLiteral("Columns"))))
        if (UpSame(Expand(UpAttr(c, "Name")), fullName)) {
          column = c;
          break;
        }
      if (!column.isNull()) break;
    }
    // Without a matching column, width, sum type, precision and multi-column setting stay as the
    // element had them.
    if (!column.isNull()) {
      e.setAttribute(QStringLiteral("Width"), UpInt(column, "Width", 0));
      UpSet(e, "SumType", UpAttr(column, "SumType"));
      e.setAttribute(QStringLiteral("DisplayPrecision"), UpInt(column, "Precision", 0));
      UpSet(e, "MultiColumn", UpAttr(column, "MultiColumn", QStringLiteral("否")));
    }

    // A value already on the element is kept. Otherwise a grouping goes before a result: a name
    // listed under both gets "分组", and the sum type is looked up just for names that are not
    // grouped.
    if (UpAttr(e, "Statistics").isEmpty()) {
      QString statistics;
      for (const QDomElement& g : UpChildren(oldStatistics.firstChildElement(QStringLiteral("GroupBys"))))
        if (UpSame(Expand(UpAttr(g, "Name")), fullName)) statistics = QStringLiteral("分组");
      if (statistics.isEmpty())
        for (const QDomElement& r : UpChildren(oldStatistics.firstChildElement(QStringLiteral("Results"))))
          if (UpSame(Expand(UpAttr(r, "Name")), fullName)) {
            statistics = UpAttr(r, "SumType");
            break;
          }
      UpSet(e, "Statistics", statistics);
    }
    // This comes last so that it overrides the visibility taken from the edit: an internal field
    // stays hidden even if the form showed it.
    if (UpAttr(e, "Section") == QStringLiteral("内部")) UpSet(e, "Interactive", QStringLiteral("隐藏"));
  }
}

// Builds the frame of a design: version, wildcards, attributes, elements and SQL. A null Data
// stands for a script without a described data object: the attributes then come from the names
// found by PrepareUpdate, and the elements start out empty.
QDomDocument TVel41101To43102ScriptUpdater::NewDataDocument(const QDomElement& Data) {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("Data"));
  doc.appendChild(root);
  UpSet(root, "Version", QStringLiteral("4.31.02"));
  QDomElement wildcards = UpAddChild(root, "Wildcards");
  for (int i = 0; i < FWildcards.Count(); ++i) {
    QDomElement w = UpAddChild(wildcards, "Wildcard");
    UpSet(w, "Name", FWildcards.GetKey(i));
    UpSet(w, "Value", FWildcards.GetValueAt(i));
  }
  QDomElement a = UpAddChild(root, "Attribute");
  AddTextElement(a, QStringLiteral("System"), FSystemName);
  if (Data.isNull()) {
    // The caption is the part after the last separator: "销售_订单" gives "订单". With no separator cut
    // is -1, and mid(0) keeps the whole name.
    const qsizetype cut = std::max(FDataName.lastIndexOf(QLatin1Char('-')), FDataName.lastIndexOf(QLatin1Char('_')));
    AddTextElement(a, QStringLiteral("Kind"), FDataKind);
    AddTextElement(a, QStringLiteral("Caption"), FDataName.mid(cut + 1));
    AddTextElement(a, QStringLiteral("DataName"), kUpMasterData);
    AddTextElement(a, QStringLiteral("TableName"), QString());
    AddTextElement(a, QStringLiteral("Sheet"), QString());
  } else {
    for (const char* name : {"Kind", "Caption"}) AddTextElement(a, QString::fromLatin1(name), UpAttr(Data, name));
    AddTextElement(a, QStringLiteral("DataName"), UpAttr(Data, "Name"));
    for (const char* name : {"TableName", "Sheet"}) AddTextElement(a, QString::fromLatin1(name), UpAttr(Data, name));
  }
  AddTextElement(a, QStringLiteral("Remark"), QString());
  const QDomElement elements = Data.firstChildElement(QStringLiteral("Elements"));
  // An Elements node is added even when there is nothing to copy, because BuildDocumentFromScript
  // looks it up and appends to it.
  root.appendChild(elements.isNull() ? doc.createElement(QStringLiteral("Elements")) : doc.importNode(elements, true));
  const QDomElement sql = Data.firstChildElement(QStringLiteral("SqlString"));
  if (!sql.isNull()) {
    QDomElement s = AddTextElement(UpAddChild(root, "SqlStrings"), QStringLiteral("SqlString"), sql.text());
    UpSet(s, "SqlName", QStringLiteral("查询"));
  }
  return doc;
}

// The design of a script that is no function script: elements from its
// first grid, completed by its query form "GBF".
void TVel41101To43102ScriptUpdater::BuildDocumentFromScript() {
  FDataXml = NewDataDocument(QDomElement());
  QDomElement root = FDataXml.documentElement();
  QDomElement elements = root.firstChildElement(QStringLiteral("Elements"));
  // Just the first grid describes the data. Columns that appear only in later grids do not become
  // elements.
  const QDomElement firstGrid = FOldRootNode.firstChildElement(QStringLiteral("Grids")).firstChildElement();
  for (const QDomElement& c : UpChildren(firstGrid.firstChildElement(QStringLiteral("Columns")))) {
    const QString name = UpAttr(c, "Name");
    // The last underscore divides table from field: "$MasterTable_Code" gives "$MasterTable" and
    // "Code". A name without one gives an empty table and is the field as a whole.
    const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
    const QString field = name.mid(cut + 1);
    // System fields are kept but go to the internal section and group, and they are hidden even if
    // the column was visible.
    const bool system = SystemFields().IsSystemField(field);
    QDomElement e = UpAddChild(elements, "Element");
    UpSet(e, "Caption", UpAttr(c, "Caption"));
    UpSet(e, "FullName", name);
    UpSet(e, "TableName", cut < 0 ? QString() : name.left(cut));
    UpSet(e, "FieldName", field);
    UpSet(e, "DataType", UpAttr(c, "DataType", QStringLiteral("字符串")));
    e.setAttribute(QStringLiteral("MaxLength"), UpInt(c, "Length", 0));
    UpSet(e, "IsAK", QStringLiteral("否"));
    UpSet(e, "IsIndex", QStringLiteral("否"));
    UpSet(e, "Section", system ? QStringLiteral("内部") : QStringLiteral("基本"));
    UpSet(e, "sAttribute", system ? QStringLiteral("缺省") : QStringLiteral("交互"));
    UpSet(e, "Interactive", system || !UpFlag(c, "Visible", true) ? QStringLiteral("隐藏") : QStringLiteral("交互"));
    UpSetEmpty(e, {"Formula", "Reference", "SystemDepend", "ParamDepend"});
    UpSet(e, "Group", system ? QStringLiteral("内部信息") : QStringLiteral("基本信息"));
    e.setAttribute(QStringLiteral("ColSpan"), 1);
    e.setAttribute(QStringLiteral("RowSpan"), 1);
    UpSetEmpty(e, {"Postfix", "Default", "DataDicName", "SequenceNo", "Content"});
    UpSet(e, "AllowEmpty", QStringLiteral("是"));
    UpSet(e, "Lock", QStringLiteral("否"));
    UpSetEmpty(e, {"Hint", "Match"});
    UpSet(e, "Enabled", QStringLiteral("是"));
    e.setAttribute(QStringLiteral("Width"), UpInt(c, "Width", 80));
    // The column's DispPrecision is preferred, then its Precision, then 0.
    e.setAttribute(QStringLiteral("DispPrecision"), UpInt(c, "DispPrecision", UpInt(c, "Precision", 0)));
    UpSet(e, "SumType", UpAttr(c, "SumType"));
    UpSetEmpty(e, {"IsClassify", "IsPivot"});
    UpSet(e, "MultiColumn", UpAttr(c, "MultiColumn", QStringLiteral("否")));
    UpSet(e, "Statistics", QStringLiteral("普通"));
    UpSetEmpty(e, {"PercentBy", "YoYBy", "QoQBy", "Remark"});
  }

  const QDomElement gbf =
      UpFindByAttr(FOldRootNode.firstChildElement(QStringLiteral("Sessions")), "Name", QStringLiteral("GBF"));
  for (const QDomElement& group : UpChildren(gbf))
    for (const QDomElement& item : UpChildren(group)) {
      const QString table = UpAttr(item, "TableName");
      const QString field = UpAttr(item, "FieldName");
      const QString expanded = Expand(table);
      // The key is put together the way a column's FullName is written, with the wildcard in the
      // table expanded: if MasterTable stands for T_Order, "$MasterTable" and "Code" give
      // "T_Order_Code". An empty table adds no underscore.
      const QString key = expanded + (expanded.isEmpty() ? QString() : QStringLiteral("_")) + field;
      const bool visible = UpFlag(item, "Visible", true);
      QDomElement e;
      // The elements are listed anew for each query field, so a field that occurs twice in the
      // form finds the element added the first time and does not add a second one.
      for (const QDomElement& candidate : UpChildren(elements))
        if (UpSame(Expand(UpAttr(candidate, "FullName")), key)) {
          e = candidate;
          break;
        }
      if (e.isNull()) {
        e = UpAddChild(elements, "Element");
        UpSet(e, "FullName", table + (table.isEmpty() ? QString() : QStringLiteral("_")) + field);
        // A field known from the query form alone is marked "输入" when visible, which sets it apart
        // from the "交互" of a visible grid column.
        UpSet(e, "Interactive", visible ? QStringLiteral("输入") : QStringLiteral("隐藏"));
      } else if (UpAttr(e, "Interactive") == QStringLiteral("隐藏") && visible) {
        // A hidden column that can be queried is raised to "输入". A visible column keeps "交互", and
        // a hidden query field does not hide it.
        UpSet(e, "Interactive", QStringLiteral("输入"));
      }
      // From here on the query form overrides what the grid gave, including caption, type, section
      // and group.
      UpSet(e, "Caption", UpAttr(item, "Caption"));
      UpSet(e, "TableName", table);
      UpSet(e, "FieldName", field);
      UpSet(e, "DataType", UpAttr(item, "DataType", QStringLiteral("字符串")));
      e.setAttribute(QStringLiteral("MaxLength"), UpInt(item, "MaxLength", 0));
      UpSet(e, "IsAK", QStringLiteral("否"));
      UpSet(e, "IsIndex", QStringLiteral("否"));
      UpSet(e, "Section", QStringLiteral("基本"));
      UpSet(e, "sAttribute", QStringLiteral("交互"));
      UpSetEmpty(e, {"Formula", "Reference", "SystemDepend", "ParamDepend"});
      UpSet(e, "Group", UpAttr(group, "Caption"));
      e.setAttribute(QStringLiteral("ColSpan"), UpInt(item, "ColSpan", 1));
      e.setAttribute(QStringLiteral("RowSpan"), UpInt(item, "RowSpan", 1));
      for (const char* name : {"Postfix", "Default", "DataDicName", "Match"}) UpSet(e, name, UpAttr(item, name));
      UpSetEmpty(e, {"SequenceNo", "Content", "Hint"});
      UpSet(e, "AllowEmpty", UpAttr(item, "AllowEmpty", QStringLiteral("是")));
      UpSet(e, "Lock", QStringLiteral("否"));
      UpSet(e, "Enabled", UpAttr(item, "Enabled", QStringLiteral("是")));
      // Width, precision, sum type and multi-column setting are read back from the element itself,
      // so values from the grid survive and a newly added element gets the defaults, such as a
      // width of 80.
      e.setAttribute(QStringLiteral("Width"), UpInt(e, "Width", 80));
      e.setAttribute(QStringLiteral("DispPrecision"), UpInt(e, "DispPrecision", 0));
      UpSet(e, "SumType", UpAttr(e, "SumType"));
      UpSetEmpty(e, {"IsClassify", "IsPivot"});
      UpSet(e, "MultiColumn", UpAttr(e, "MultiColumn", QStringLiteral("否")));
      // Fields backed by a data dictionary are used for grouping in statistics; the rest are "普通".
      UpSet(e, "Statistics", UpAttr(item, "DataDicName").isEmpty() ? QStringLiteral("普通") : QStringLiteral("分组"));
      UpSetEmpty(e, {"PercentBy", "YoYBy", "QoQBy", "Remark"});
    }

  const QDomElement firstData = FOldRootNode.firstChildElement(QStringLiteral("Datas")).firstChildElement();
  // NewDataDocument was given no data object and so wrote no SQL. The text of the first old data
  // object is added here instead.
  const QDomElement sql = firstData.firstChildElement(QStringLiteral("SqlString"));
  if (!sql.isNull()) {
    QDomElement s = AddTextElement(UpAddChild(root, "SqlStrings"), QStringLiteral("SqlString"), sql.text());
    UpSet(s, "SqlName", QStringLiteral("查询"));
  }
}

// ---- "4.11.01" to "4.31.01" ----------------------------------------------------

void TVel41101To43101ScriptUpdater::RegisterUpdateProcs() {
  // Logics stay in a 4.31.01 script: copied unchanged.
  RegisterSectionProcs(false);
}

// Text and keys are put in lower case so that wildcards match in any capitals, while values go in
// as they are: with MasterTable as T_Order, "$MasterTable_Code" gives "T_Order_code". Results
// therefore have to be compared without regard to case, as UpSame does. Keys are applied in list
// order, each to the result of the one before.
QString TVel41101To43101ScriptUpdater::Expand(const QString& Text) const {
  QString result = Text.toLower();
  for (int i = 0; i < FWildcards.Count(); ++i)
    result.replace(QLatin1Char('$') + FWildcards.GetKey(i).toLower(), FWildcards.GetValueAt(i), Qt::CaseSensitive);
  return result;
}

void TVel41101To43101ScriptUpdater::PrepareUpdate() {
  ReadOldAttribute();
  const QDomElement first = FOldRootNode.firstChildElement(QStringLiteral("Datas")).firstChildElement();
  if (!first.isNull()) FDataName = UpAttr(first, "Name");
  // No design is built here, whatever the group. The wildcard is added even without a data object
  // and then has an empty value.
  FWildcards.Add(QStringLiteral("MasterData"), FDataName);
}

void TVel41101To43101ScriptUpdater::UpdateDatas(const QDomElement& XmlNode) {
  QDomElement copy = FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true)).toElement();
  const QDomElement first = copy.firstChildElement();
  // Elements are completed for scripts of any group here, whereas only "功能" scripts with an
  // existing save folder go on to have their data objects moved out.
  if (!first.isNull() && !first.firstChildElement(QStringLiteral("Elements")).isNull()) UpdateElements(copy);
  if (FFunctionGroup != QStringLiteral("功能") || FSavePath.isEmpty() || !QDir(FSavePath).exists()) return;
  for (const QDomElement& data : UpChildren(copy)) {
    QDomDocument doc = NewDataDocument(data);
    QDomElement root = doc.documentElement();
    // This format holds one SqlString directly under the root, so the SqlStrings list made by
    // NewDataDocument is replaced, with an empty node if the data object has no SQL.
    root.removeChild(root.firstChildElement(QStringLiteral("SqlStrings")));
    const QDomElement sql = data.firstChildElement(QStringLiteral("SqlString"));
    root.appendChild(sql.isNull() ? doc.createElement(QStringLiteral("SqlString")) : doc.importNode(sql, true));
    // Each design is complete at this point, since sessions and grids stay in the script. It is
    // saved at once, and FDataXml stays null, so FinishUpdate has no design to write.
    SaveDataDocument(doc, UpAttr(data, "Name"));
  }
  FNewRootNode.removeChild(copy);
}

void TVel41101To43101ScriptUpdater::UpdateSessions(const QDomElement& XmlNode) {
  QDomElement sessions = AddNewSection(QStringLiteral("Sessions"));
  for (const QDomElement& old : UpChildren(XmlNode)) {
    QDomElement s = UpAddChild(sessions, "Session");
    UpSet(s, "Name", UpAttr(old, "Name"));
    UpSet(s, "SourceType", QStringLiteral("Element"));
    UpSet(s, "SourceName", kUpMasterData);
    UpSet(s, "FormatName", QString());
    for (const QDomElement& group : UpChildren(old))
      for (const QDomElement& item : UpChildren(group))
        if (!item.firstChildElement(QStringLiteral("Lookup")).isNull()) {
          AddDataSelect(FNewRootNode, item);
          // AddDataSelect appends new entries at the end, so the last child is the one just made.
          // If the selection already existed, the last entry merely has its Convention emptied
          // again.
          UpSet(FNewRootNode.firstChildElement(QStringLiteral("Interferes")).lastChildElement(), "Convention", QString());
        }
  }
}

void TVel41101To43101ScriptUpdater::UpdateGrids(const QDomElement& XmlNode) {
  QDomElement grids = AddNewSection(QStringLiteral("Grids"));
  for (const QDomElement& old : UpChildren(XmlNode)) {
    QDomElement g = UpAddChild(grids, "Grid");
    // Within the script the grid keeps its plain name, without the "$MasterData." prefix that it
    // gets in a 4.31.02 design.
    UpSet(g, "Name", GridName(old));
    UpSet(g, "SourceType", QStringLiteral("Element"));
    UpSet(g, "SourceName", kUpMasterData);
    UpSet(g, "FormatName", QString());
  }
}
