// 业务特征 of a visit against the recording fake server: the unit's record
// found by its name (quotes doubled) opens in the dialog, a unit without
// one opens an empty record with its code and name, a failed query opens
// nothing.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "actions/widgets/sys_property_gaf_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/trade/widgets/HsmVisitProperty.h"
#include "platform/ado/VelRecordset.h"

#include <gtest/gtest.h>

namespace {

// Runs the visit's property action with a schema built in memory, a fake server for its queries
// and a handler in place of the dialog. The action first looks up the unit by name; the result
// decides whether the dialog opens on a found record, on a new one, or not at all. The handler
// copies what the dialog holds into local variables and cancels it, and the checks follow once
// Execute has returned. HU converts UTF-8 literals to QString.
QString HU(const char* utf8) { return QString::fromUtf8(utf8); }

// Replaces just the making of the schema, so the lookup and the choice of record are still those
// of the real action.
class TTestVisitProperty : public THsmVisitProperty {
protected:
  std::shared_ptr<TVelFunctionSchema> MakeSchema() const override {
    auto schema = std::make_shared<TVelFunctionSchema>();
    TVelParameters g;
    g.SetValue(HU("功能信息.功能名称"), HU("拜访管理-单位特征"));
    g.SetValue(HU("数据信息.表名"), QStringLiteral("hsm_unit_property"));
    schema->SetGlobalParamstr(g.Str());
    TVelDataInfo* data = schema->DefaultDataObject();
    data->SetName(QStringLiteral("hsm_unit_property"));
    data->SetTableName(QStringLiteral("hsm_unit_property"));
    // The data object has seven fields, of which the form below shows four. The full name is
    // table, underscore and field, the same pattern as the columns the fake query returns.
    for (const char* field : {"sUnitCode", "sUnitName", "sPropertyName", "sPropertyDescr", "sPropertyType", "sPropertyRule", "sPropertyValue"}) {
      auto e = std::make_unique<TVelElementInfo>();
      e->SetTableName(QStringLiteral("hsm_unit_property"));
      e->SetFieldName(QString::fromLatin1(field));
      e->SetFullName(QStringLiteral("hsm_unit_property_") + QString::fromLatin1(field));
      e->SetCaption(QString::fromLatin1(field));
      e->SetDataType(HU("字符串"));
      e->SetMaxLength(60);
      data->AddElement(std::move(e));
    }
    auto form = std::make_unique<TVelFormInfo>();
    form->SetName(QStringLiteral("GAF"));
    for (const char* field : {"sUnitCode", "sUnitName", "sPropertyName", "sPropertyValue"}) {
      // Looks at the second letter: sPropertyName has a P and goes to the detail group, sUnitCode
      // has a U and goes to the basic group.
      const bool line = field[1] == 'P';
      auto edit = std::make_unique<TVelEditInfo>();
      edit->SetName(QString::fromLatin1(field));
      edit->SetFieldName(QString::fromLatin1(field));
      edit->SetTableName(QStringLiteral("hsm_unit_property"));
      edit->SetFullName(QStringLiteral("hsm_unit_property_") + QString::fromLatin1(field));
      edit->SetCaption(QString::fromLatin1(field));
      edit->SetGroup(line ? HU("明细信息") : HU("基本信息"));
      edit->SetDataType(HU("字符串"));
      edit->SetVisible(true);
      form->AddEdit(std::move(edit));
    }
    schema->Forms().Add(QStringLiteral("GAF"), std::move(form));
    return schema;
  }
};

TEST(HsmVisitProperty, TheUnitsRecordOrANewOneWithItsCodeAndName) {
  // Result and Found steer the fake server, the rest is expected. A Vid of -1 means the dialog
  // opened on a new record, and the Session text is filled for that case alone.
  struct Case {
    const char* What;
    int Result;        // of the unit's query
    qint64 Found;      // the vid it answers; 0: no row
    int Dialogs;       // dialogs shown
    qint64 Vid;        // of the dialog
    QString Session;   // "sUnitCode sUnitName" of a new record
  } const cases[] = {
      {"a record", 1, 7, 1, 7, QString()},
      {"none yet", 1, 0, 1, -1, HU("U01 O'Brien 商行")},
      {"a failed query", 0, 0, 0, 0, QString()},
  };
  for (const Case& k : cases) {
    TVelTestFakeServer server;
    QStringList conditions;
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& c) {
      const QString where = TVelParameters(c.Session).GetValue(QStringLiteral("wherestr")).toString();
      conditions << where;
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("hsm_unit_property_vid"), TVelFieldType::ftInteger);
      rs->AddField(QStringLiteral("hsm_unit_property_sUnitName"), TVelFieldType::ftWideString, 60);
      TVelCallResult r;
      r.result = 1;
      // Tells the lookup by unit name from other queries. The lookup follows the case, so it may
      // fail or find no row; any other query succeeds with the row of the given vid.
      if (where.contains(QStringLiteral("sUnitName"))) {
        r.result = k.Result;
        if (k.Found) rs->AppendRecord({k.Found, HU("O'Brien 商行")});
      } else {
        rs->AppendRecord({k.Found, HU("O'Brien 商行")});
      }
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
    TVelDialogRecorder dialogs;
    qint64 vid = 0;
    QString session;
    dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_property_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), HU("业务特征"));
      vid = d->Vid();
      const TVelParameters s(d->SessionParamstr());
      // Read for a new record alone, so session stays empty in the other cases, as their expected
      // value demands.
      if (vid == -1) session = s.GetValue(QStringLiteral("sUnitCode")).toString() + u' ' + s.GetValue(QStringLiteral("sUnitName")).toString();
      return int(mrCancel);
    });
    TTestVisitProperty action;
    TVelParameters row;
    row.SetValue(QStringLiteral("sUnitCode"), QStringLiteral("U01"));
    row.SetValue(QStringLiteral("sUnitName"), HU("O'Brien 商行"));
    // The record parameters are where the action gets the unit's code and name, so they must be
    // set before Execute.
    action.SetRecordParamstr(row.Str());
    QVariant rec;
    // arTrue is expected in all three cases, even when the query failed or the dialog was
    // cancelled.
    EXPECT_EQ(action.Execute(rec), arTrue) << k.What;
    ASSERT_FALSE(conditions.isEmpty()) << k.What;
    // The lookup must be the first query. The apostrophe in the name is doubled so that it does
    // not end the SQL literal, and the two blanks after WHERE are part of the expected text.
    EXPECT_EQ(conditions[0], HU("WHERE  hsm_unit_property.sUnitName = 'O''Brien 商行'")) << k.What;
    EXPECT_EQ(dialogs.ModalCount(), k.Dialogs) << k.What;
    // After a failed query the queued handler is not run, so vid would still hold its starting
    // value and is not compared.
    if (k.Dialogs) { EXPECT_EQ(vid, k.Vid) << k.What; }
    EXPECT_EQ(session, k.Session) << k.What;
  }
}

}  // namespace
