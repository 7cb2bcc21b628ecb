/*
 * Turns captions and address templates into search addresses and opens them in the browser. Both
 * constructors fill the same list, and a search by name only finds the index there, then continues
 * through the overload that takes an index.
 */
#include "editors/VelSearchEngines.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"

TVelSearchEngines::TVelSearchEngines() {
  for (const TVelSearchEngineDef& e : VelSearchEngineTable)
    FItems.Add(QString::fromUtf8(e.Caption), QString::fromUtf8(e.Template));
}

TVelSearchEngines::TVelSearchEngines(const QList<QPair<QString, QString>>& Engines) {
  for (const auto& [caption, address] : Engines) FItems.Add(caption, address);
}

QUrl TVelSearchEngines::SearchUrl(int Index, const QString& SearchValue) const {
  // Every character outside the unreserved set is encoded, so the text
  // can neither end the query value ("&", "#") nor change the address.
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(SearchValue));
  QString address = FItems.GetValueAt(Index);
  // A search for "a b&c" goes into the template as "a%20b%26c".
  address.replace(QStringLiteral("$searchvalue"), encoded);
  return QUrl(address, QUrl::StrictMode);
}

bool TVelSearchEngines::Search(int Index, const QString& SearchValue) const {
  const QUrl url = SearchUrl(Index, SearchValue);
  // The templates given to the second constructor are stored unchecked, so an http one is only
  // stopped here.
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
  return VelDialogs::OpenUrl(url);
}

bool TVelSearchEngines::Search(const QString& Name, const QString& SearchValue) const {
  for (int i = 0; i < FItems.Count(); ++i)
    if (FItems.GetKey(i).compare(Name, Qt::CaseInsensitive) == 0) return Search(i, SearchValue);
  throw EVelError(QStringLiteral("未发现名称为 %1 的搜索引擎。").arg(Name));
}
