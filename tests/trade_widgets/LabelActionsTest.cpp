// The label archive's export and import and the product labels' generation
// against the recording fake server.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/LblLabelExchange.h"
#include "modules/trade/widgets/LblProductGenLabel.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString LU(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The archive's grid: one row per name, every row selected.
class TArchiveGrid {
public:
  explicit TArchiveGrid(const QStringList& Names) {
    FGrid = TVelDBGrid::CreateOnParent(&FParent);
    FInfo.SetName(QStringLiteral("Default"));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QStringLiteral("lbl_label_sLabelName"));
    column->SetCaption(LU("标签名称"));
    column->SetVisible(true);
    FInfo.AddColumn(std::move(column));
    FGrid->Initialize(&FInfo);
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("lbl_label_sLabelName"), TVelFieldType::ftWideString, 60);
    for (const QString& n : Names) rs->AppendRecord({n});
    FGrid->SetRecordset(VarFromRecordset(rs));
    QList<int> all;
    for (int i = 0; i < Names.size(); ++i) all << i;
    FGrid->DBGrid()->Set_Row(0);
    FGrid->DBGrid()->SelectRows(all);
    FAdapter = std::make_unique<TVelGridActionAdapter>(FGrid->DBGrid());
  }
  IVelActionGrid* Grid() { return FAdapter.get(); }

private:
  QWidget FParent;
  TVelGridInfo FInfo;
  std::unique_ptr<TVelDBGrid> FGrid;
  std::unique_ptr<TVelGridActionAdapter> FAdapter;
};

TVelCallResult Layout(const QByteArray& bytes) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("oContent"), TVelFieldType::ftBlob);
  rs->AppendRecord({bytes.isEmpty() ? QVariant() : QVariant(bytes)});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

TEST(LblLabelExport, LayoutsGoToSafeFileNamesAndAMissingOneAsks) {
  TVelTestFakeServer server;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& c) {
    const QString name = TVelParameters(c.Session).GetValue(QStringLiteral("sLabelName")).toString();
    return Layout(name == LU("空") ? QByteArray() : ("<report " + name.toUtf8() + ">"));
  });
  QTemporaryDir dir;
  for (const int answer : {int(mrNo), int(mrYes)}) {
    TArchiveGrid grid({LU("商品\\标签"), LU("空"), QStringLiteral("C")});
    TVelDialogRecorder dialogs;
    dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(dir.path());
      return int(mrOk);
    });
    dialogs.QueueAnswer(answer);
    TLblLabelExport action;
    action.SetDBGrid(grid.Grid());
    TVelParameters session;
    session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_label"));
    action.SetSessionParamstr(session.Str());
    QVariant rec;
    action.Execute(rec);
    EXPECT_EQ(dialogs.Texts(), QStringList{LU("未定义标签 空 的格式，是否继续导出下一个标签？")});
    EXPECT_EQ(ReadBytes(dir.filePath(LU("商品-标签.fr3"))), LU("<report 商品\\标签>").toUtf8());
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("C.fr3"))), answer == mrYes);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(LU("空.fr3"))));
}

TEST(LblLabelImport, EachFileIsOneRecordUntilOneIsRefused) {
  QTemporaryDir dir;
  QStringList files;
  for (const char* name : {"甲", "乙", "丙"}) {
    files << dir.filePath(LU(name) + QStringLiteral(".fr3"));
    QFile f(files.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("bytes of ") + name);
  }
  TVelTestFakeServer server;
  QStringList inserted;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    inserted << s.GetValue(QStringLiteral("sLabelName")).toString() + u' ' + QString::fromUtf8(s.GetValue(QStringLiteral("oContent")).toByteArray());
    TVelCallResult r;
    r.result = inserted.size() == 2 ? 0 : 1;
    r.rststr = QStringLiteral("refused");
    return r;
  });
  TVelDialogRecorder dialogs;
  TLblLabelImport action;
  action.ImportLabels(nullptr, files);
  EXPECT_EQ(inserted, (QStringList{LU("甲 bytes of 甲"), LU("乙 bytes of 乙")}));
}

std::shared_ptr<TVelFunctionSchema> LabelSchema() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QStringLiteral("Before_Gen"));
  for (const auto& [name, caption] : {std::pair{"sMakeno", "批次号"}, std::pair{"dMakeDate", "生产日期"}, std::pair{"sSubBarCode", "次条码"},
                                      std::pair{"iBegSerialNo", "起始序号"}, std::pair{"iEndSerialNo", "终止序号"}}) {
    auto edit = std::make_unique<TVelEditInfo>();
    edit->SetName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(name));
    edit->SetCaption(LU(caption));
    edit->SetVisible(true);
    form->AddEdit(std::move(edit));
  }
  schema->Forms().Add(QStringLiteral("Before_Gen"), std::move(form));
  return schema;
}

TEST(LblProductGenLabel, TheRuleInputsShowOnlyWhatTheRulesNeed) {
  const auto schema = LabelSchema();
  struct Case {
    const char* Session;
    QStringList Visible;
  } const cases[] = {
      {"批次号", {QStringLiteral("sMakeno"), QStringLiteral("sSubBarCode")}},
      {"批次号, 产品序列号", {QStringLiteral("sMakeno"), QStringLiteral("sSubBarCode"), QStringLiteral("iBegSerialNo"), QStringLiteral("iEndSerialNo")}},
  };
  for (const Case& c : cases) {
    TVelDialogRecorder dialogs;
    dialogs.QueueModal([](QObject*) { return int(mrCancel); });
    TLblProductGenLabel action;
    action.SetFunctionSchema(schema.get());
    EXPECT_FALSE(action.InputBeforeGen(LU(c.Session)));
    QStringList visible;
    for (int i = 0; i < action.BeforeGenForm()->EditCount(); ++i)
      if (action.BeforeGenForm()->Edit(i)->Visible()) visible << action.BeforeGenForm()->Edit(i)->Name();
    EXPECT_EQ(visible, c.Visible) << c.Session;
  }
  // The shared form is left as it was.
  const TVelFormInfo* shared = schema->Forms().Find(QStringLiteral("Before_Gen"));
  for (int i = 0; i < shared->EditCount(); ++i) EXPECT_TRUE(shared->Edit(i)->Visible());

  // An inspection date before the production date asks.
  TVelDialogRecorder dialogs;
  dialogs.QueueAnswer(mrNo);
  TVelParameters dates;
  dates.SetValue(QStringLiteral("dMakeDate"), QStringLiteral("2013-03-25"));
  dates.SetValue(QStringLiteral("dCheckDate"), QStringLiteral("2013-03-20"));
  EXPECT_FALSE(TLblProductGenLabel::ValidateBeforeGen(dates.Str()));
  EXPECT_EQ(dialogs.Texts(), QStringList{LU("检验日期不能小于生产日期，是否继续？")});
  dates.SetValue(QStringLiteral("dCheckDate"), QStringLiteral("2013-03-25"));
  EXPECT_TRUE(TLblProductGenLabel::ValidateBeforeGen(dates.Str()));
}

TEST(LblProductGenLabel, OneLabelPerSerialNumberWithItsBarcodes) {
  struct Case {
    const char* What;
    const char* First;
    const char* Last;
    QStringList Labels;
  } const cases[] = {
      {"1 to 3", "1", "3",
       {QStringLiteral("6901234000016 B7-1"), QStringLiteral("6901234000023 B7-2"), QStringLiteral("6901234000030 B7-3")}},
      {"no range: serial 0", "", "", {QStringLiteral("6901234000009 B7-0")}},
      {"last below first", "5", "4", {}},
  };
  for (const Case& c : cases) {
    TVelTestFakeServer server;
    QStringList labels;
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& call) {
      const TVelParameters s(call.Session);
      labels << s.GetValue(QStringLiteral("sBarCode")).toString() + u' ' + s.GetValue(QStringLiteral("sSubBarCode")).toString();
      EXPECT_EQ(s.GetValue(LU("会话信息.操作表名")).toString(), QStringLiteral("lbl_product"));
      TVelCallResult r;
      r.result = 1;
      return r;
    });
    TLblProductGenLabel action;
    TVelParameters global;
    global.SetValue(LU("用户单位.公司代码"), QStringLiteral("01234"));
    action.SetGlobalParamstr(global.Str());
    TVelParameters session;
    session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_product"));
    session.SetValue(QStringLiteral("sBarCodeRule"), LU("69[公司代码][#####][校验码]"));
    session.SetValue(QStringLiteral("sSubBarCodeRule"), LU("[批次号]-[#]"));
    session.SetValue(QStringLiteral("sMakeno"), QStringLiteral("B7"));
    session.SetValue(QStringLiteral("iBegSerialNo"), QString::fromLatin1(c.First));
    session.SetValue(QStringLiteral("iEndSerialNo"), QString::fromLatin1(c.Last));
    action.SetSessionParamstr(session.Str());
    action.GenerateLabels(nullptr);
    EXPECT_EQ(labels, c.Labels) << c.What;
  }
}

}  // namespace
