/*
 * Runs LocateRecord over a three-row record set and checks both its answer and where it leaves the
 * cursor. A match needs each listed field to equal its value with case counted, and a failed
 * search must not move the cursor.
 */
#include "core/VelDataSetUtils.h"

#include <gtest/gtest.h>

TEST(LocateRecord, FindsByOneOrSeveralKeysWithCapitalsCounted) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_sNo"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_iLine"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_sName"), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({QStringLiteral("BJ-1"), 1, QStringLiteral("甲")});
  // This row and the next differ only in case, so a forward search that ignored case would stop at
  // 乙 when asked for BJ-2.
  rs->AppendRecord({QStringLiteral("bj-2"), 2, QStringLiteral("乙")});
  rs->AppendRecord({QStringLiteral("BJ-2"), 2, QStringLiteral("丙")});
  struct TCase {
    const char* Name;
    QStringList Fields;
    QVariantList Values;
    bool Found;
    QString Row;  // t_sName of the row made current
  };
  const TCase cases[] = {
      {"one key", {"t_sNo"}, {"BJ-2"}, true, QStringLiteral("丙")},
      {"capitals differ", {"t_sNo"}, {"Bj-1"}, false, {}},
      {"two keys", {"t_sNo", "t_iLine"}, {"bj-2", 2}, true, QStringLiteral("乙")},
      {"two keys, no row", {"t_sNo", "t_iLine"}, {"BJ-1", 2}, false, {}},
      {"names and values unpaired", {"t_sNo", "t_iLine"}, {"BJ-1"}, false, {}},
      {"no values", {"t_sNo"}, {}, false, {}},
      {"missing field", {"t_sCode"}, {"BJ-1"}, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starting on 甲 each time makes a moved cursor visible after a failed search.
    rs->First();
    EXPECT_EQ(LocateRecord(*rs, c.Fields, c.Values), c.Found);
    EXPECT_EQ(rs->AsString("t_sName"), c.Found ? c.Row : QStringLiteral("甲")) << "the cursor stays when nothing is found";
  }
  auto empty = rs->CloneStructure();
  EXPECT_FALSE(LocateRecord(*empty, {QStringLiteral("t_sNo")}, {QStringLiteral("BJ-1")}));
}
