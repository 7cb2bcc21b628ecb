// The BOM graph on its own: low-level codes, the explosion order and loops.
#include "dorvane/modules/production/VelBomGraph.h"

#include "base/VelError.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace VelBomGraphTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// Items "CODE=名称;…" (a code without "=" has no name), lines "P>C*qty;…".
TVelBomGraph Build(const char* items, const char* lines) {
  TVelBomGraph g;
  // Items are added before the edges, so the items string fixes the interning order that LowLevels
  // prints. A child named only in a line is interned later: "A=文件柜" with "A>X*2" reads "A:0 X:1".
  for (const QString& s : U(items).split(u';', Qt::SkipEmptyParts)) {
    TVelBomItem item;
    item.Code = s.section(u'=', 0, 0);
    item.Name = s.section(u'=', 1);
    g.AddItem(item);
  }
  for (const QString& s : U(lines).split(u';', Qt::SkipEmptyParts)) {
    // "WJG>CT*3" is cut at ">" into the parent WJG and the rest "CT*3", which is cut at "*" into
    // the child CT and the quantity 3.
    const QString parent = s.section(u'>', 0, 0);
    const QString rest = s.section(u'>', 1);
    g.AddEdge(parent, rest.section(u'*', 0, 0), rest.section(u'*', 1).toDouble());
  }
  return g;
}

// "CODE:llc …" in the order the items were interned.
QString LowLevels(const TVelBomGraph& g) {
  QStringList out;
  for (int i = 0; i < g.Count(); ++i) out << QStringLiteral("%1:%2").arg(g.Item(i).Code).arg(g.LowLevel(i));
  return out.join(u' ');
}

// "level:CODE*qty …", or the error text.
QString Explosion(const TVelBomGraph& g, const char* root, qint64 maxRows) {
  try {
    QStringList out;
    // Quantities are per one parent and are not multiplied down the tree: with CT*3 and HG*2 below
    // it, the row reads "2:HG*2", not 6.
    for (const TVelBomRow& r : g.Explode(U(root), maxRows))
      out << QStringLiteral("%1:%2*%3").arg(r.Level).arg(g.Item(r.Item).Code).arg(r.Qty);
    return out.join(u' ');
  } catch (const EVelError& e) {
    // A loop and an exceeded row bound both arrive as EVelError, so one expected string per case
    // covers rows and errors alike.
    return e.Message();
  }
}

TEST(BomGraph, LowLevelsExplosionAndLoops) {
  struct TCase {
    const char* Name;
    const char* Items;
    const char* Lines;
    const char* LowLevels;  // or the loop message
    const char* Root;
    qint64 MaxRows;
    const char* Explosion;  // or the error
    int Depth;              // levels below the root, -1 below a loop
  };
  const char* cabinet = "WJG=文件柜;GT=柜体组件;CT=抽屉组件;MB=抽屉面板;GB=冷轧钢板;HG=滑轨";
  // In the shared sub-assembly case GB hangs below GT at level 2 and below MB at level 3. Its
  // low-level code is the deeper one, 3, while the explosion still lists it at both places.
  const TCase cases[] = {
      {"tree", cabinet, "WJG>GT*1;WJG>CT*3;GT>GB*2;CT>MB*1;CT>HG*2", "WJG:0 GT:1 CT:1 MB:2 GB:2 HG:2", "WJG", 100,
       "1:GT*1 2:GB*2 1:CT*3 2:MB*1 2:HG*2", 2},
      {"shared sub-assembly takes its deepest level", cabinet, "WJG>GT*1;WJG>CT*3;GT>GB*2;CT>MB*1;MB>GB*0.5;CT>HG*2",
       "WJG:0 GT:1 CT:1 MB:2 GB:3 HG:2", "WJG", 100, "1:GT*1 2:GB*2 1:CT*3 2:MB*1 3:GB*0.5 2:HG*2", 3},
      {"explosion of a sub-assembly", cabinet, "WJG>GT*1;WJG>CT*3;GT>GB*2;CT>MB*1;MB>GB*0.5;CT>HG*2",
       "WJG:0 GT:1 CT:1 MB:2 GB:3 HG:2", "CT", 100, "1:MB*1 2:GB*0.5 1:HG*2", 2},
      {"diamond", "A;B;C;D", "A>B*1;A>C*2;B>D*3;C>D*4", "A:0 B:1 C:1 D:2", "A", 100, "1:B*1 2:D*3 1:C*2 2:D*4", 2},
      {"self-loop", "A=文件柜;B=抽屉面板", "A>B*1;B>B*1", "料单存在循环引用：抽屉面板 → 抽屉面板。", "A", 100,
       "料单存在循环引用：抽屉面板 → 抽屉面板。", -1},
      // 冷轧钢板 comes first and hangs below the loop: the walk starts there
      // yet the loop is named from its own first item.
      {"loop of three", "GB=冷轧钢板;WJG=文件柜;CT=抽屉组件;MB=抽屉面板", "WJG>CT*3;CT>MB*1;MB>GB*1;MB>WJG*1",
       "料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。", "WJG", 100,
       "料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。", -1},
      {"loop met below the exploded item", "GB=冷轧钢板;WJG=文件柜;CT=抽屉组件;MB=抽屉面板", "GB>WJG*1;WJG>CT*3;CT>MB*1;MB>WJG*1",
       "料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。", "GB", 100,
       "料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。", -1},
      {"a loop elsewhere does not stop an explosion", "A;B;X;Y", "A>B*1;X>Y*1;Y>X*1", "料单存在循环引用：X → Y → X。", "A", 100,
       "1:B*1", 1},
      {"a child without an item row is named by its code", "A=文件柜", "A>X*2;X>A*1", "料单存在循环引用：文件柜 → X → 文件柜。", "X",
       100, "料单存在循环引用：X → 文件柜 → X。", -1},
      {"a child without an item row", "A=文件柜", "A>X*2", "A:0 X:1", "A", 100, "1:X*2", 1},
      {"an item without a BOM", "A=文件柜", "", "A:0", "A", 100, "", 0},
      {"empty BOM", "", "", "", "WJG", 100, "", 0},
      {"more rows than allowed", cabinet, "WJG>GT*1;WJG>CT*3;GT>GB*2;CT>MB*1;CT>HG*2", "WJG:0 GT:1 CT:1 MB:2 GB:2 HG:2", "WJG", 4,
       "查询结果超过 4 行，请缩小查询范围。", 2},
      {"exactly as many rows as allowed", cabinet, "WJG>GT*1;WJG>CT*3;GT>GB*2;CT>MB*1;CT>HG*2", "WJG:0 GT:1 CT:1 MB:2 GB:2 HG:2", "WJG",
       5, "1:GT*1 2:GB*2 1:CT*3 2:MB*1 2:HG*2", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVelBomGraph g = Build(c.Items, c.Lines);
    QString loop;
    const bool ok = g.ComputeLowLevels(&loop);
    // The low levels are read only when the computation succeeded; after a failure the loop text
    // is compared instead.
    EXPECT_EQ(ok ? LowLevels(g) : loop, U(c.LowLevels));
    // The explosion runs even after ComputeLowLevels failed. It reports only loops reachable from
    // its root: A explodes to "1:B*1" although X and Y form a loop elsewhere.
    EXPECT_EQ(Explosion(g, c.Root, c.MaxRows), U(c.Explosion));
    // Depth takes no row bound, so it is still 2 in the case where four rows are allowed and five
    // are needed. A root that the graph does not hold gives 0.
    EXPECT_EQ(g.Depth(U(c.Root)), c.Depth);
  }
}

}  // namespace VelBomGraphTest
