/*
 * Finds which data and functions a definition script names and files them as rows of
 * sys_function_link. FromScript reads the XML twice, first for the wildcards and then for the
 * names, passing each candidate through Fill and Add. Store replaces one function's rows with that
 * result, and StoreAll repeats this for each stored script. A script that cannot be read yields
 * empty sets, so storing it clears the function's links.
 */
#include "dorvane/schema/VelFunctionLinks.h"

#include "base/VelXmlBounds.h"
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace VelFunctionLinksImpl {

bool EndsWith(const QStringView name, const char* suffix) {
  return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Replaces known wildcards in one pass; filled-in text is not searched again. With Kind = Sale,
// "$Kind;$Other" becomes "Sale;$Other". The longest run of letters, digits and underscores counts
// as the name, so "$KindList" looks up "kindlist", not "kind".
QString Fill(QString value, const QHash<QString, QString>& wildcards) {
  static const QRegularExpression re(QStringLiteral("\\$([\\p{L}\\p{N}_]+)"));
  QString out;
  int last = 0;
  auto it = re.globalMatch(value);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    auto w = wildcards.constFind(m.captured(1).toLower());
    // Leaving last where it is keeps the unknown placeholder in the text copied next; Add then
    // drops the name that holds it.
    if (w == wildcards.constEnd()) continue;
    out += value.mid(last, m.capturedStart() - last) + w.value();
    last = m.capturedEnd();
  }
  return out + value.mid(last);
}

// A value may list several names: " A ;;$x;B" adds A and B. The set tells capitals apart, so
// "Order" and "order" are both kept.
void Add(QSet<QString>& into, const QString& value, const QString& own) {
  for (QString v : value.split(QLatin1Char(';'))) {
    v = v.trimmed();
    // Names only: a value with a placeholder left or a path names nothing here.
    if (v.isEmpty() || v.size() > 80 || v.contains(QLatin1Char('$')) || v.compare(own, Qt::CaseInsensitive) == 0) continue;
    into.insert(v);
  }
}

}  // namespace VelFunctionLinksImpl

namespace VelFunctionLinks {

TVelFunctionLinks FromScript(const QString& function, const QString& xml) {
  using namespace VelFunctionLinksImpl;
  TVelFunctionLinks links;
  // A script beyond the XML bounds links to nothing (uploads refuse it).
  if (!VelXmlBoundsError(xml).isNull()) return links;
  QHash<QString, QString> wildcards;
  {
    // A pass of its own, so that a wildcard defined after its first use is filled in too. A name
    // defined twice takes the later value.
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
      if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("Wildcard")) continue;
      wildcards.insert(r.attributes().value(QLatin1String("Name")).toString().toLower(),
                       r.attributes().value(QLatin1String("Value")).toString());
    }
    if (r.hasError()) return links;
  }
  QXmlStreamReader r(xml);
  // The open elements, each with its text so far and whether it has children.
  struct TOpen {
    QString Name;
    QString Text;
    bool Children = false;
  };
  QVector<TOpen> open;
  // A trace queries its function under that function's own name and
  // rights: it opens no data to this one.
  auto inTraces = [&] {
    for (const TOpen& e : open)
      if (e.Name == QLatin1String("Traces")) return true;
    return false;
  };
  auto note = [&](QStringView name, const QString& value) {
    if (inTraces()) return;
    // Data names pass an empty own name, so data called the same as the function is kept; only a
    // function's link to itself is dropped.
    if (EndsWith(name, "DataName")) Add(links.DataNames, Fill(value, wildcards), QString());
    else if (EndsWith(name, "Function")) Add(links.Functions, Fill(value, wildcards), function);
  };
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement:
        // Marks the parent as having children, so that its own text, often just indentation, is
        // not taken for a name at its end.
        if (!open.isEmpty()) open.back().Children = true;
        open.push_back({r.name().toString(), {}, false});
        // Runs after the push, so the attributes of a Traces element itself are left out as well.
        for (const QXmlStreamAttribute& a : r.attributes()) note(a.name(), a.value().toString());
        break;
      case QXmlStreamReader::Characters:
        // The reader may deliver one element's text in several pieces, around a comment for
        // instance, so they are joined.
        if (!open.isEmpty()) open.back().Text += r.text();
        break;
      case QXmlStreamReader::EndElement:
        if (!open.isEmpty()) {
          const TOpen e = open.back();
          if (!e.Children) note(e.Name, e.Text);
          open.pop_back();
        }
        break;
      default: break;
    }
  }
  // Names found before the error are discarded, not returned as a partial list.
  if (r.hasError()) return {};
  return links;
}

void Store(TVelConnection& db, const QString& function, const QString& xml) {
  const TVelFunctionLinks links = FromScript(function, xml);
  // Capitals are ignored, so rows filed under another spelling of the function are replaced too.
  db.ExecuteNative(QStringLiteral("DELETE FROM sys_function_link WHERE lower(sFunction) = lower(?)"), {function});
  const QString insert = QStringLiteral("INSERT INTO sys_function_link (sFunction, sKind, sName) VALUES (?, ?, ?)");
  for (const QString& d : links.DataNames) db.ExecuteNative(insert, {function, QString::fromUtf8(KindData), d});
  for (const QString& f : links.Functions) db.ExecuteNative(insert, {function, QString::fromUtf8(KindFunction), f});
}

void StoreAll(TVelConnection& db) {
  const TVelRecordsetPtr rs = db.QueryNative(QStringLiteral("SELECT sFunction, sXml FROM sys_function WHERE sXml IS NOT NULL"));
  for (rs->First(); !rs->Eof(); rs->Next()) Store(db, rs->AsString(0), rs->AsString(1));
}

}  // namespace VelFunctionLinks
