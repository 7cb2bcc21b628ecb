#pragma once
// Helpers shared by the maintain-window tests.
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"

#include <memory>

// The where text of the last query sent to the fake server ("<none>"
// without one).
inline QString VelLastSentWhere(const TVelTestFakeServer& Server) {
  for (auto calls = Server.Calls(); !calls.empty(); calls.pop_back())
    if (calls.back().Method == QStringLiteral("query") || calls.back().Method == QStringLiteral("QueryHead"))
      return TVelParameters(calls.back().Session).GetValue(QStringLiteral("wherestr")).toString();
  return QStringLiteral("<none>");
}

// A schema whose grid (by default "Default") shows the fields of table t
// named (t_rid a whole number, the others text).
inline std::shared_ptr<TVelFunctionSchema> VelTestGridSchema(std::initializer_list<const char*> Fields,
                                                             const QString& GridName = QStringLiteral("Default")) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(GridName);
  for (const char* name : Fields) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QString::fromLatin1(name));
    column->SetCaption(QString::fromLatin1(name));
    column->SetVisible(true);
    column->SetDataType(QString::fromLatin1(name) == QStringLiteral("t_rid") ? dtInteger : dtString);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  return schema;
}
