// Every production class the runtime registers is reachable from the demo
// company: a function or an edit button (data/demo/company.json,
// sys_function.sClassName, sys_data_interfere.sClassName), a node or button
// of a demo function script (data/demo/Script) names it, or
// it is the window a named class opens. A class left out on purpose is named
// below with why; a class kept out must not be named meanwhile, so the list
// shrinks as the demo grows.
#include "core/VelClassRegistry.h"
#include "modules/production/widgets/VelProductionClasses.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString SourceText(const QString& path) {
  QFile f(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR)).filePath(path));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The classes the production module registers, in the order it does.
QStringList RegisteredProductionClasses() {
  const QString source = SourceText(QStringLiteral("src/modules/production/widgets/VelProductionClasses.cpp"));
  QStringList names;
  static const QRegularExpression re(QStringLiteral(R"(RegisterClass<(\w+)>)"));
  for (auto it = re.globalMatch(source); it.hasNext();) names << it.next().captured(1);
  return names;
}

// The class names of the demo's functions and of their scripts' nodes and
// buttons, in lower case (the registry ignores capitals).
QSet<QString> DemoClassNames() {
  QSet<QString> names;
  const QJsonObject tables =
      QJsonDocument::fromJson(SourceText(QStringLiteral("data/demo/company.json")).toUtf8()).object().value(QStringLiteral("tables")).toObject();
  // The functions' windows and the actions of their edit buttons.
  for (const char* table : {"sys_function", "sys_data_interfere"})
    for (const QJsonValue& row : tables.value(QLatin1String(table)).toArray())
      names << row.toObject().value(QStringLiteral("sClassName")).toString().toLower();
  static const QRegularExpression re(QStringLiteral(R"(ClassName(?:="|>)\s*(\w+))"));
  const QDir scripts(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR)).filePath(QStringLiteral("data/demo/Script")));
  for (const QString& file : scripts.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
    QFile f(scripts.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    for (auto it = re.globalMatch(text); it.hasNext();) names << it.next().captured(1).toLower();
  }
  names.remove(QString());
  return names;
}

// Windows no function names: the button or window that opens each.
const QMap<QString, QString>& OpenedBy() {
  static const QMap<QString, QString> map{
      {QStringLiteral("Tfrm_mcs_bom_trace"), QStringLiteral("Tmcs_bom_trace")},
      {QStringLiteral("Tfrm_mrp_bom_trace"), QStringLiteral("Tmrp_bom_trace")},
      {QStringLiteral("Tfrm_pdm_bom_trace"), QStringLiteral("Tpdm_bom_trace")},
      {QStringLiteral("Tfrm_pdm_bom_compare"), QStringLiteral("Tpdm_bom_compare")},
      {QStringLiteral("Tfrm_mps_plan_mrp_manual"), QStringLiteral("TfrmMpsPlanMRPManual")},
      {QStringLiteral("Tfrm_aps_schedule_chart"), QStringLiteral("TApsScheduleChart")},
      {QStringLiteral("Tfrm_mps_schedule_chart"), QStringLiteral("TMpsScheduleChart")},
      {QStringLiteral("Tfrm_aps_schedule_aps"), QStringLiteral("Taps_schedule_aps")},
      {QStringLiteral("Tfrm_mrp_calc_preview"), QStringLiteral("TfrmMrpPlanMRPCalc")},
  };
  return map;
}

// Classes no demo function reaches, each with why.
const QMap<QString, QString>& KeptOut() {
  static const QMap<QString, QString> map{
      {QStringLiteral("TVelIdListPrintExecutor"), QStringLiteral("the base of the two list prints; it names no report of its own")},
  };
  return map;
}

TEST(DemoProductionClasses, EveryRegisteredClassIsNamedByTheDemoOrKeptOutWithAReason) {
  RegisterProductionClasses();
  const QStringList registered = RegisteredProductionClasses();
  ASSERT_GT(registered.size(), 40);
  const QSet<QString> demo = DemoClassNames();
  ASSERT_TRUE(demo.contains(QStringLiteral("tfrm_sys_voucher_maintain")));

  QStringList unreached;
  for (const QString& name : registered) {
    EXPECT_TRUE(VelClassRegistry().IsRegistered(name)) << name.toStdString();
    const bool named = demo.contains(name.toLower());
    if (KeptOut().contains(name)) {
      EXPECT_FALSE(named) << name.toStdString() << " is in the demo now: take it off the kept-out list";
      EXPECT_FALSE(KeptOut().value(name).isEmpty()) << name.toStdString();
    } else if (OpenedBy().contains(name)) {
      EXPECT_TRUE(demo.contains(OpenedBy().value(name).toLower()))
          << name.toStdString() << " is opened by " << OpenedBy().value(name).toStdString() << ", which no demo function names";
    } else if (!named) {
      unreached << name;
    }
  }
  EXPECT_TRUE(unreached.isEmpty()) << "no demo function reaches " << unreached.join(QStringLiteral(", ")).toStdString();
  // The lists name registered classes only.
  for (const QString& name : KeptOut().keys() + OpenedBy().keys()) EXPECT_TRUE(registered.contains(name)) << name.toStdString();
}

// The production hand-over forms register the capture form as their parent;
// the workflow classes registered after them are all there still (the tree
// nodes' hand-over action among them), as when a walk opens the main window
// after this test.
TEST(DemoProductionClasses, TheWorkflowClassesFollowTheProductionOnes) {
  RegisterProductionClasses();
  RegisterWorkflowClasses();
  for (const char* name : {"Tfrm_sys_capture", "TVelCapture", "TVelSlaveSync"}) EXPECT_TRUE(VelClassRegistry().IsRegistered(QString::fromLatin1(name))) << name;
}

}  // namespace
