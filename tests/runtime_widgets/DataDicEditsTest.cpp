// Drop-down inputs filled from a data dictionary served by a fake business
// server.
#include "VelTestFakeServer.h"
#include "controls/VelMemoryEdit.h"
#include "core/VelParameters.h"
#include "editors/VelDataDicManager.h"
#include "runtime/widgets/VelDataDicEdits.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Answers a request for dictionaries with one row per value. The names come from the session
// separated by \r\n, and a name other than 颜色 and 单位 adds no row.
TVelCallResult Dictionaries(const TVelFakeCall& call) {
  const QStringList names =
      TVelParameters(call.Session).GetValue(QStringLiteral("DataDicNames")).toString().split(QStringLiteral("\r\n"));
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sName", "sValue", "sAutoCreateFlag", "sTree", "sNew", "sReference"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  for (const QString& n : names) {
    if (n == QStringLiteral("颜色")) {
      // The 是 in sNew lets the user type new values, which gives the edit the style csDropDown;
      // the 否 of 单位 gives csDropDownList.
      rs->AppendRecord({n, QStringLiteral("红"), "", "", QStringLiteral("是"), ""});
      rs->AppendRecord({n, QStringLiteral("蓝"), "", "", QStringLiteral("是"), ""});
    }
    if (n == QStringLiteral("单位")) rs->AppendRecord({n, QStringLiteral("个"), "", "", QStringLiteral("否"), ""});
  }
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

TEST(DataDicEditsTest, DictionaryFillsTheEditAndPicksItsStyle) {
  TVelTestFakeServer fake;
  fake.Answer(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"), Dictionaries);
  QWidget form;
  TVelDataDicManager manager;
  // Declared after their parent, so they are destroyed first and the form does not try to delete
  // objects on the stack.
  TVelMemoryEdit colours(&form), units(&form);
  InitMemoryEdit(manager, QStringLiteral("颜色"), &colours);
  EXPECT_EQ(colours.Items()->ToStringList(), (QStringList{QStringLiteral("红"), QStringLiteral("蓝")}));
  EXPECT_TRUE(colours._CanNew());
  EXPECT_EQ(colours.Style(), csDropDown);
  // Takes the global parameters instead of the manager and makes a request of its own, the second
  // one counted below.
  LoadDataDicIntoMemoryEdit(manager.GlobalParamstr(), QStringLiteral("单位"), &units);
  EXPECT_EQ(units.Items()->ToStringList(), QStringList{QStringLiteral("个")});
  EXPECT_EQ(units.Style(), csDropDownList);
  EXPECT_EQ(fake.CallCount(), 2);
}

}  // namespace
