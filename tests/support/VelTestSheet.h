#pragma once
// Reads back the first sheet of an .xlsx workbook in tests (cell texts by
// reference, "B2"), through the office layer's zip reader. Header only: a
// test executable that includes it links velmor_platform_office.
#include "platform/office/VelZipReader.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

// The first sheet of an .xlsx file as cell texts keyed by reference ("B2").
struct TSheet {
  QMap<QString, QString> Cells;
  QMap<QString, QString> Types;  // the cell's "t" attribute ("" for a number)
  QMap<QString, QString> Styles;
  QString Cell(const QString& ref) const { return Cells.value(ref); }
};

inline QString ReadText(QXmlStreamReader& x, const QString& endElement) {
  QString s;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"t") s += x.readElementText();
    if (x.isEndElement() && x.name() == endElement) break;
  }
  return s;
}

inline TSheet ReadFirstSheet(const QString& fileName) {
  TVelZipReader zip(fileName);
  QStringList shared;
  if (zip.Contains(QStringLiteral("xl/sharedStrings.xml"))) {
    QXmlStreamReader x(zip.Read(QStringLiteral("xl/sharedStrings.xml")));
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") shared << ReadText(x, QStringLiteral("si"));
  }
  const QByteArray sheetXml = zip.Read(QStringLiteral("xl/worksheets/sheet1.xml"));
  EXPECT_FALSE(sheetXml.isEmpty());
  TSheet sheet;
  QXmlStreamReader x(sheetXml);
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"c") continue;
    const QString ref = x.attributes().value("r").toString();
    const QString t = x.attributes().value("t").toString();
    sheet.Types[ref] = t;
    sheet.Styles[ref] = x.attributes().value("s").toString();
    QString v;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == u"v") v = x.readElementText();
      if (x.isStartElement() && x.name() == u"is") v = ReadText(x, QStringLiteral("is"));
      if (x.isEndElement() && x.name() == u"c") break;
    }
    sheet.Cells[ref] = (t == u"s") ? shared.value(v.toInt()) : v;
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return sheet;
}

// The merged ranges of the first sheet ("A1:B1").
inline QStringList ReadMergedRanges(const QString& fileName) {
  TVelZipReader zip(fileName);
  QStringList out;
  QXmlStreamReader x(zip.Read(QStringLiteral("xl/worksheets/sheet1.xml")));
  while (!x.atEnd())
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"mergeCell") out << x.attributes().value("ref").toString();
  return out;
}
