/*
 * A link address is split once, on construction, into protocol, domain and query items.
 */
#include "statements/VelUrl.h"

TVelUrlParser::TVelUrlParser(const QString& AUrl) : FUrl(AUrl) { Parse(); }

void TVelUrlParser::Parse() {
  QString rest = FUrl;
  const qsizetype colon = FUrl.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    FProtocal = FUrl.left(colon).compare(QLatin1String("form"), Qt::CaseInsensitive) == 0 ? upForm : upHttp;
    rest = FUrl.mid(colon + 1);
    if (rest.startsWith(QLatin1String("//"))) rest.remove(0, 2);
  }
  const qsizetype question = rest.indexOf(QLatin1Char('?'));
  if (question < 0) {
    FDomain = rest;
  } else {
    FDomain = rest.left(question);
    QString query = rest.mid(question + 1);
    query.remove(QLatin1Char('?'));
    FQueryStrings.Add(query, QLatin1Char('&'));
  }
  if (FDomain.endsWith(QLatin1Char('/'))) FDomain.chop(1);
}
