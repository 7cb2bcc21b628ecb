#pragma once
// "4.11.01" to "4.31.02". A 4.11.01 script carried its data objects, forms,
// grids and logic rules itself; from 4.31.01 on they belong to a data design
// of their own. This step rewrites the script so it refers to "$MasterData"
// and builds the data design document, saved beside the script as
// "数据设计-" + data name + ".txt" in the save folder.
//
// TVel41101To43101ScriptUpdater is the table's step to "4.31.01": the same
// reading, with forms and grids rewritten inside the script and the data
// objects saved one side file each.
#include "definitions/VelScriptUpdater.h"

#include <vector>

class TVel41101To43102ScriptUpdater : public TVelScriptUpdater {
public:
  TVel41101To43102ScriptUpdater() { FCopyUnprocessedNode = true; }

  // The side files written by the last Update, in order.
  const QStringList& SavedFiles() const { return FSavedFiles; }

protected:
  void PrepareUpdate() override;
  void FinishUpdate() override;
  void RegisterUpdateProcs() override;
  void RegisterSectionProcs(bool WithLogics);

  virtual QString Expand(const QString& Text) const;
  virtual void UpdateDatas(const QDomElement& XmlNode);
  virtual void UpdateSessions(const QDomElement& XmlNode);
  virtual void UpdateGrids(const QDomElement& XmlNode);
  void UpdateLogics(const QDomElement& XmlNode);
  void UpdateWildcards(const QDomElement& XmlNode);
  void UpdateAttribute(const QDomElement& XmlNode);
  void UpdateButtons(const QDomElement& XmlNode);
  void UpdateNodes(const QDomElement& XmlNode);

  void ReadOldAttribute();
  // The elements of the first Data completed from the old forms, grids and
  // statistics.
  void UpdateElements(QDomElement Datas);
  // A data design document with Wildcards, Attribute, Elements (and
  // SqlStrings when the data has a query text).
  QDomDocument NewDataDocument(const QDomElement& Data);
  void BuildDocumentFromScript();
  // Adds the data-selection interfere of a form item with a Lookup child
  // under Root (once per field).
  void AddDataSelect(QDomElement Root, const QDomElement& Item);
  // Writes Doc to SavePath + "数据设计-" + Name + ".txt".
  void SaveDataDocument(const QDomDocument& Doc, const QString& Name);
  static QString GridName(const QDomElement& Grid);

  TVelKeyValues FWildcards;
  QString FSystemName;
  QString FFunctionName;
  QString FFunctionGroup;
  QString FDataName;
  QString FDataKind;
  // The data design of the master data; null until built.
  QDomDocument FDataXml;
  // Designs of further data objects of a function script, by name.
  std::vector<std::pair<QString, QDomDocument>> FOtherDataXml;
  // Sections met before the design exists; kept in the script when no
  // design is made, so nothing is lost.
  QList<QDomElement> FPending;
  QStringList FSavedFiles;
};

class TVel41101To43101ScriptUpdater : public TVel41101To43102ScriptUpdater {
protected:
  void PrepareUpdate() override;
  void FinishUpdate() override {}
  void RegisterUpdateProcs() override;
  QString Expand(const QString& Text) const override;
  void UpdateDatas(const QDomElement& XmlNode) override;
  void UpdateSessions(const QDomElement& XmlNode) override;
  void UpdateGrids(const QDomElement& XmlNode) override;
};
