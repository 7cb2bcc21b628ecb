#pragma once
// "4.11.00" to "4.11.01": the oldest scripts (tags in small letters) kept
// their classification and inquiry trees, the confirmation panel and the
// grid in separate forms. Only classify, dobefore, grid and inquiry give
// output; every other top-level node is dropped.
#include "definitions/VelScriptUpdater.h"

class TVelMinTo41101ScriptUpdater : public TVelScriptUpdater {
protected:
  void RegisterUpdateProcs() override;

private:
  void UpdateClassify(const QDomElement& XmlNode);
  void UpdateDoBefore(const QDomElement& XmlNode);
  void UpdateGrid(const QDomElement& XmlNode);
  void UpdateInquiry(const QDomElement& XmlNode);
  // A Node of the Nodes section for one child of classify or inquiry.
  QDomElement AddTreeNode(const QDomElement& Parent, const QDomElement& Child, const QString& ClassName);
  // The panel of Element becomes the session SessionName.
  void PanelToSession(const QDomElement& Element, const QString& SessionName);
};
