#pragma once
// The web search engines behind the search button of a text edit and the
// search-engine toolbar action: a caption and an address template per
// engine, "$searchvalue" standing for the searched text.
#include "core/VelCollections.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct TVelSearchEngineDef {
  const char* Caption;  // UTF-8
  const char* Template;
};

// The engines in menu order. Every address is https; the searched text
// goes into the query, percent-encoded.
inline constexpr TVelSearchEngineDef VelSearchEngineTable[] = {
    {"Google", "https://www.google.com/search?q=$searchvalue"},
    {"百度", "https://www.baidu.com/s?wd=$searchvalue"},
    {"雅虎", "https://tw.search.yahoo.com/search?p=$searchvalue"},
};

class TVelSearchEngines {
public:
  TVelSearchEngines();
  // Other engines than the fixed ones, as caption and template pairs.
  explicit TVelSearchEngines(const QList<QPair<QString, QString>>& Engines);

  int Count() const { return FItems.Count(); }
  QString Caption(int Index) const { return FItems.GetKey(Index); }
  // The address that searches SearchValue with engine Index.
  QUrl SearchUrl(int Index, const QString& SearchValue) const;
  // Opens that address in the user's browser (through the dialogs seam);
  // false when nothing was opened.
  bool Search(int Index, const QString& SearchValue) const;
  // The engine whose caption is Name (capitals ignored); an unknown name
  // raises "未发现名称为 Name 的搜索引擎。".
  bool Search(const QString& Name, const QString& SearchValue) const;

private:
  TVelKeyValues FItems;
};
