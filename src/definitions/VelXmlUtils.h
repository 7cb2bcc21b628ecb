#pragma once
// A handler of one section of an XML document: the section's element name
// and the procedures that read and write it.
#include <QDomElement>
#include <QString>
#include <functional>

using TVelXmlNodeHandleProc = std::function<void(const QDomElement& XmlNode)>;

class TVelXmlNodeHandler {
public:
  QString TagName;
  TVelXmlNodeHandleProc Reader;
  TVelXmlNodeHandleProc Writer;
};
