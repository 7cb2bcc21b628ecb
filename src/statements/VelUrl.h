#pragma once
// Addresses of the links in rendered pages: "form://<function>/?a=1&b=2"
// opens a function of the system with those values; anything else is a
// web address.
#include "core/VelCollections.h"

#include <QString>

enum TVelUrlProtocal { upHttp, upForm };

class TVelUrlParser {
public:
  explicit TVelUrlParser(const QString& AUrl);

  const QString& Url() const { return FUrl; }
  TVelUrlProtocal Protocal() const { return FProtocal; }
  // The text between the scheme and "?", without one trailing "/".
  const QString& Domain() const { return FDomain; }
  // The "name=value" items after "?" (split at "&"); no percent-decoding.
  const TVelKeyValues& QueryStrings() const { return FQueryStrings; }

private:
  void Parse();

  QString FUrl;
  TVelUrlProtocal FProtocal = upHttp;
  QString FDomain;
  TVelKeyValues FQueryStrings;
};
