#pragma once
// Small reports and recordsets the report tests build on.
#include "platform/report/VelRptEngine.h"
#include "platform/report/VelRptModel.h"

#include <QStringList>

#include <ostream>

namespace VelRptTest {

// Rows of 编号 (1..n), 类别 (groups of `perGroup`, "A", "B", ...), 金额
// (编号 × 10) and 名称 ("商品n").
inline TVelRecordsetPtr SalesRows(int n, int perGroup = 1000000) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("编号"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("类别"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("金额"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("名称"), TVelFieldType::ftWideString, 50);
  for (int i = 1; i <= n; ++i)
    rs->AppendRecord({i, QString(QChar(u'A' + (i - 1) / perGroup)), i * 10.0, QStringLiteral("商品%1").arg(i)});
  rs->First();
  return rs;
}

inline TVelRptPage* AddPage(TVelRptReport& r, const QString& name = QStringLiteral("Page1")) {
  return r.Add<TVelRptPage>(name);
}

inline TVelRptBand* AddBand(TVelRptPage* page, const QString& name, TVelRptBandType type, double top, double height,
                            const QString& dataSet = QString()) {
  auto* b = page->Add<TVelRptBand>(name);
  b->BandType = type;
  b->Top = top;
  b->Height = height;
  b->DataSet = dataSet;
  return b;
}

inline TVelRptMemo* AddMemo(TVelRptBand* band, const QString& name, const QString& text, double left = 0,
                            double width = 300, double height = 20) {
  auto* m = band->Add<TVelRptMemo>(name);
  m->Text = text;
  m->Left = left;
  m->Width = width;
  m->Height = height;
  return m;
}

// Every text of every page, page by page.
inline QStringList AllTexts(const TVelRptPreparedPages& pages) {
  QStringList out;
  for (int i = 0; i < pages.Count(); ++i) out << pages.PageText(i).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return out;
}

// The names of the bands printed on a page, in order.
inline QStringList BandsOf(const TVelRptPreparedPages& pages, int page) {
  QStringList out;
  for (const auto& b : pages.Pages[size_t(page)].Bands) out << b.Band;
  return out;
}

}  // namespace VelRptTest

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
