/*
 * Reads a function's parameters from its definition script and files them in sys_function_param.
 * FromScript gives them in script order, and Store inserts or updates each by function, system and
 * name. NextRid supplies the numbers both to Store and to NumberRows, which handles rows that have
 * none.
 */
#include "dorvane/schema/VelFunctionParams.h"

#include "base/VelXmlBounds.h"
#include "platform/ado/VelConnection.h"

#include <QXmlStreamReader>

namespace VelFunctionParams {

QVector<TVelScriptParameter> FromScript(const QString& xml) {
  QVector<TVelScriptParameter> params;
  if (!VelXmlBoundsError(xml).isNull()) return params;
  QXmlStreamReader r(xml);
  // Only the function's own Parameters (a child of the root): buttons and
  // nodes have parameter lists of their own.
  int depth = 0;
  bool inParameters = false;
  while (!r.atEnd()) {
    const QXmlStreamReader::TokenType token = r.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      // The root is depth 1, its Parameters depth 2 and the entries depth 3. A Parameters list
      // inside a button lies deeper and never sets the flag.
      if (depth == 2 && r.name() == QLatin1String("Parameters")) inParameters = true;
      if (inParameters && depth == 3) {
        const QXmlStreamAttributes a = r.attributes();
        // Name, Type and Reference are trimmed, but Value and Hint keep their spaces as written.
        // The element's own name is not checked.
        TVelScriptParameter p{a.value(QLatin1String("Name")).toString().trimmed(), a.value(QLatin1String("Value")).toString(),
                              a.value(QLatin1String("Hint")).toString(), a.value(QLatin1String("Type")).toString().trimmed(),
                              a.value(QLatin1String("Reference")).toString().trimmed()};
        if (!p.Name.isEmpty()) params << p;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      // Tested before the depth drops, while it is still that of the closing element. Otherwise
      // the children of the next section would be read as parameters.
      if (depth == 2) inParameters = false;
      --depth;
    }
  }
  if (r.hasError()) return {};
  return params;
}

namespace {

// The highest number plus one, or 1 for an empty table.
qint64 NextRid(TVelConnection& db) {
  const TVelRecordsetPtr rs = db.QueryNative(QStringLiteral("SELECT COALESCE(MAX(rid), 0) FROM sys_function_param"));
  rs->First();
  return rs->AsInteger(0) + 1;
}

}  // namespace

// Parameters that have gone from the script keep their rows. A name listed twice is inserted once
// and then updated, so the first value stays.
void Store(TVelConnection& db, const QString& function, const QString& system, const QString& xml) {
  for (const TVelScriptParameter& p : FromScript(xml)) {
    const QVariantList key{function, system, p.Name};
    const TVelRecordsetPtr stored = db.QueryNative(
        QStringLiteral("SELECT rid FROM sys_function_param WHERE lower(sFunction) = lower(?) AND lower(sSystem) = lower(?) "
                       "AND lower(sName) = lower(?)"),
        key);
    if (stored->IsEmpty()) {
      // NextRid is asked again for each insert, after the previous row is stored, so new numbers
      // rise in script order.
      db.ExecuteNative(QStringLiteral("INSERT INTO sys_function_param (rid, sFunction, sSystem, sName, sValue, sHint, sType, "
                                      "sDescr, sReference) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {NextRid(db), function, system, p.Name, p.Value, p.Hint, p.Type, p.Hint, p.Reference});
      continue;
    }
    // sValue is left out on purpose of the rule that stored values survive an upload. The key is
    // appended last because its three marks end the statement.
    db.ExecuteNative(QStringLiteral("UPDATE sys_function_param SET sHint = ?, sType = ?, sDescr = ?, sReference = ? "
                                    "WHERE lower(sFunction) = lower(?) AND lower(sSystem) = lower(?) AND lower(sName) = lower(?)"),
                     QVariantList{p.Hint, p.Type, p.Hint, p.Reference} + key);
  }
}

void NumberRows(TVelConnection& db) {
  const TVelRecordsetPtr rows = db.QueryNative(
      QStringLiteral("SELECT sFunction, sSystem, sName FROM sys_function_param WHERE rid IS NULL OR rid = 0 "
                     "ORDER BY sFunction, sSystem, sName"));
  // Read once and counted up: with 12 as the highest number, the rows get 13, 14 and so on, by
  // function, system and name.
  qint64 next = NextRid(db);
  for (rows->First(); !rows->Eof(); rows->Next())
    db.ExecuteNative(QStringLiteral("UPDATE sys_function_param SET rid = ? WHERE sFunction = ? AND sSystem = ? AND sName = ?"),
                     {next++, rows->AsString(0), rows->AsString(1), rows->AsString(2)});
}

}  // namespace VelFunctionParams
