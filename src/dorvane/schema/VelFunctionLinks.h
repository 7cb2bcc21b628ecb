#pragma once
// What a function's definition names besides its own data: the data of its
// sheets, lookups and data minings, and the functions it opens (sub,
// related, lookup and sheet functions). Taken from the definition script
// when it is filed (UploadFunction) and kept in sys_function_link, so the
// business server can tell which data a call of that function may read
// and which other definitions its window needs.
#include <QSet>
#include <QString>

class TVelConnection;

struct TVelFunctionLinks {
  QSet<QString> DataNames;  // as written (capitals kept)
  QSet<QString> Functions;
};

namespace VelFunctionLinks {

inline const char* const KindData = "数据";
inline const char* const KindFunction = "功能";

// The names a definition script (XML) gives: attributes and text-only
// elements whose name ends with "DataName" or "Function", wildcards
// ("$Name" of the script's Wildcards) filled in; the function's own name
// is left out. A script that is not XML names nothing.
TVelFunctionLinks FromScript(const QString& function, const QString& xml);
// Replaces the stored links of a function by those of its script.
void Store(TVelConnection& db, const QString& function, const QString& xml);
// Fills the links of every function whose script is stored (a suite made
// before links were kept).
void StoreAll(TVelConnection& db);

}  // namespace VelFunctionLinks
