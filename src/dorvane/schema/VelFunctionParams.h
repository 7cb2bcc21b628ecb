#pragma once
// The parameters of a function (sys_function_param): filed from the
// Parameters of its definition script when the script is uploaded, read
// by the function window (LoadParam), and changed by administrators from
// the options dialog (SaveParam). Each row has a number (rid) in the order
// the script lists them.
#include <QString>
#include <QVector>

class TVelConnection;

struct TVelScriptParameter {
  QString Name;
  QString Value;
  QString Hint;  // filed as sDescr
  QString Type;  // "内部": not offered to the user
  QString Reference;
};

namespace VelFunctionParams {

// The Parameter elements of the script's Parameters (attributes Name,
// Value, Hint, Type, Reference); a text that is not XML gives none.
QVector<TVelScriptParameter> FromScript(const QString& xml);
// Files the script's parameters under the function and its system: new
// ones with the script's value, known ones keep the value already stored
// and take the script's description, type and reference.
void Store(TVelConnection& db, const QString& function, const QString& system, const QString& xml);
// Numbers the rows without a number (a suite made before they had one).
void NumberRows(TVelConnection& db);

}  // namespace VelFunctionParams
