#pragma once
// Rows a seed asks to be generated rather than listing them: a seed's
// "generated" object names a designed table and how to fill it, e.g.
//   "generated": {"ana_sales": {"generator": "销售流水", "rows": 3000,
//                               "seed": 54, "daysBack": 1095, "daysAhead": 30}}
// The rows come from a fixed pseudo-random sequence of that seed, so every
// build makes the same rows; dates are relative to the build day.
#include <QJsonObject>
#include <QString>

class TVelConnection;

namespace VelSeedGenerator {

// Fills the table (made from its design first). Raises EVelError for an
// unknown generator or a table without a design.
void Generate(TVelConnection& connection, const QString& table, const QJsonObject& spec);

}  // namespace VelSeedGenerator
