#pragma once
// The business-clause object (Tcio_sys_article): clause kinds with their
// items (sys_article_item) and the versions of each clause, one content
// row per item under a clause code (sys_article).
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysArticle {
public:
  static QVector<TVelMethodDef> Methods();
};

// rstno of CheckReference when rows of the referring field hold the code.
constexpr int VelArticleReferenced = 360;
