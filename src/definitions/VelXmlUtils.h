#pragma once
// A handler of one section of a definition script: the section's element name
// and the procedures that read and write it.
#include "definitions/VelScriptXml.h"

#include <QString>
#include <functional>

using TVelXmlNodeHandleProc = std::function<void(const TVelScriptElement& XmlNode)>;

class TVelXmlNodeHandler {
public:
  QString TagName;
  TVelXmlNodeHandleProc Reader;
  TVelXmlNodeHandleProc Writer;
};
