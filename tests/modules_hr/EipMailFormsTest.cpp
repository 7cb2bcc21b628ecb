// Office messages on the desktop: receiver lists and fax texts as parsed,
// the CSV of fax contacts; on the demo suite (both engines) the record
// picker, the mail window's senders, receivers and attachments and the
// mail tasks it makes, and the fax-contact export of a customer list.
#include "VelTestDemoSession.h"
#include "VelTestDialogDriver.h"
#include "controls/VelEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/hr/VelReceiverList.h"
#include "modules/hr/widgets/VelCustomFaxExport.h"
#include "modules/hr/widgets/VelEipMailForms.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "modules/hr/widgets/VelSmsInsertForms.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include "runtime/widgets/VelQuickFilter.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include <gtest/gtest.h>

namespace {

// Follows messages from the typed receiver text to the rows stored for them, for mail, fax
// contacts and short messages. Receiver text is parsed into names and addresses, the windows
// collect it from typing or from the record picker, and the actions turn each usable receiver into
// a stored task. Windows get their parameters before FormInit(), and the picker shows rows only
// after its timer function has run, which the tests call directly. Dialogs records the message
// texts, so tests either check them in full or clear them before the next step. The parsing tests
// at the top work without a database.
QString MU(const char* text) { return QString::fromUtf8(text); }

TEST(EipReceivers, ItemsGiveNameAndAddress) {
  const struct {
    const char* text;
    const char* parsed;  // "name|address" items joined by ";"
  } cases[] = {
      {"A<13800000000>", "A|13800000000"},
      {"13800000000", "|13800000000"},
      {"A<1>;2", "A|1;|2"},
      {"<>;;  ; B<x@y> ;", "B|x@y"},
      {"A<123", "A|A<123"},
      {"", ""},
  };
  for (const auto& c : cases) {
    QStringList got;
    // An item without brackets is all address, so its name is empty: "A<1>;2" gives "A|1;|2".
    // Items without content, such as "<>" or blanks, disappear. When the closing bracket is
    // absent, "A<123" keeps the name A but the whole item becomes the address.
    for (const TVelReceiver& r : VelParseReceivers(MU(c.text))) got << r.Name + QLatin1Char('|') + r.Address;
    EXPECT_EQ(got.join(QLatin1Char(';')), MU(c.parsed)) << c.text;
  }
  // The item ends with its own semicolon, so items can be put one after another and parsed again.
  EXPECT_EQ(VelReceiverItem(MU("周晓岚"), MU("a@b")), MU("周晓岚<a@b>;"));
}

TEST(EipFaxContacts, FaxTextsAndCsvLines) {
  const struct {
    const char* fax;
    const char* area;
    const char* number;
    int ldc;
  } cases[] = {{"0571-8888", "0571", "8888", 571}, {"8888 1234", "", "8888 1234", 0}, {"a-b-c", "a", "b-c", 0}, {"", "", "", 0}};
  for (const auto& c : cases) {
    QString area, number;
    // The split is at the first hyphen: "a-b-c" gives "a" and "b-c". A space does not split, so
    // "8888 1234" is all number and has an empty area.
    VelSplitFax(MU(c.fax), area, number);
    EXPECT_EQ(area, MU(c.area)) << c.fax;
    EXPECT_EQ(number, MU(c.number)) << c.fax;
    // The area code becomes a number, so its leading zero goes: "0571" is 571. An empty area or
    // one that is not a number, such as "a", gives 0.
    EXPECT_EQ(VelAreaCodeValue(area), c.ldc) << c.fax;
  }
  // A field with a comma or a quote is put in quotes and an inner quote is doubled, so a"b becomes
  // "a""b"; a plain field stays bare. The line brings its own CRLF.
  const QByteArray line = VelCsvLine({MU("上海,澄明"), MU("a\"b"), MU("plain")});
  EXPECT_EQ(QStringDecoder("GB18030").decode(line), QString(MU("\"上海,澄明\",\"a\"\"b\",plain\r\n")));
}

class EipMailFormsTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override {
    return {SourceDir() + MU("/data/demo/Script/功能设计-办公管理-邮件.txt"), SourceDir() + MU("/data/demo/Script/功能设计-办公管理-通讯录.txt"),
            SourceDir() + MU("/data/demo/Script/功能设计-办公管理-邮件帐户.txt"),
            SourceDir() + MU("/data/demo/Script/功能设计-办公管理-手机短信.txt")};
  }
  // The mail function's global values and schema, as its window has them.
  std::unique_ptr<TEipEmailNew> MailAction() {
    // The helper fills FSchema as it makes the action. The fixture owns it, so the window can use
    // the bare pointer for the length of the test; a second call would replace the schema.
    return VelTestFunctionAction<TEipEmailNew>(*Functions, Admin, MU("办公管理-邮件"), FSchema);
  }
  std::unique_ptr<TVelFunctionSchema> FSchema;
};

TEST_P(EipMailFormsTest, ThePickerShowsTheFunctionsRowsAndHandsOnTheTicked) {
  Session(Admin);
  TVelParameters g(Admin);
  // The picker learns which function's rows to show from this one value, added to a copy of the
  // user's parameters before FormInit().
  g.SetValue(MU("功能信息.功能名称"), MU("办公管理-通讯录"));
  Tfrm_sys_multi_select picker;
  picker.SetGlobalParamstr(g.Str());
  picker.FormInit();
  EXPECT_EQ(picker.windowTitle(), MU("数据选择"));
  EXPECT_TRUE(picker.DBGrid()->ShowCheckColumn());
  // The first tick of the timer makes the first query (the function has no
  // tree nodes).
  picker.tm_delayTimer();
  ASSERT_EQ(picker.Grid()->_RowCount(), 3);
  // OK without a tick only gives the message and must leave the result other than mrOk, since a
  // caller takes mrOk as a sign that there are records to fetch.
  picker.tbOKClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{MU("请至少勾选一条记录。")});
  EXPECT_NE(picker.result(), int(mrOk));
  picker.SetTicked(0, true);
  picker.SetTicked(2, true);
  const TVelRecordsetPtr ticked = picker.TickedRecords();
  ASSERT_EQ(ticked->RecordCount(), 2);
  // The quick filter narrows the rows shown; the ticks stay.
  TVelQuickFilter* quick = picker.QuickFilter();
  ASSERT_NE(quick, nullptr);
  // The name column is found by its content and not by a fixed field name: the loops stop at the
  // field where a ticked record holds 周晓岚, and the filter is built from that field.
  QString nameField;
  for (int f = 0; f < ticked->FieldCount() && nameField.isEmpty(); ++f)
    for (int r = 0; r < ticked->RecordCount(); ++r)
      if (ticked->TextAt(r, f) == MU("周晓岚")) nameField = ticked->FieldDef(f).Name;
  ASSERT_FALSE(nameField.isEmpty());
  quick->FilterBy(nameField + MU(" = '周晓岚'"));
  EXPECT_EQ(picker.Grid()->_RowCount(), 1);
  quick->Clear();
  // One row is visible, then all again, and both ticked records are still there. Ticks belong to
  // the records and not to the positions on the screen.
  EXPECT_EQ(picker.TickedRecords()->RecordCount(), 2);
  picker.tbOKClick();
  EXPECT_EQ(picker.result(), int(mrOk));
  // The mail window appends them as "name<address>;".
  Tfrm_eip_email_new form;
  form.edt_receiver->setText(MU("x@y;"));
  // Items are added behind what was typed. The text already ends with a semicolon, so the first
  // new item starts cleanly.
  form.AppendReceivers(ticked);
  EXPECT_EQ(form.edt_receiver->text(), MU("x@y;周晓岚<zhouxl@example.com>;李文静<liwj@example.com>;"));

  // Rows handed in (a node's recordset) are shown without a query.
  TVelRecordsetPtr one = ticked->CloneStructure();
  // Value() reads the current record, so the set is moved to its first record before the values
  // are copied into the one-row set.
  ticked->First();
  QVariantList values;
  for (int f = 0; f < ticked->FieldCount(); ++f) values << ticked->Value(f);
  one->AppendRecord(values);
  picker.ShowRows(one);
  EXPECT_EQ(picker.Grid()->_RowCount(), 1);
}

TEST_P(EipMailFormsTest, TheMailWindowMakesOneTaskPerReceiverWithTheFilesStillThere) {
  Session(Admin);
  std::unique_ptr<TEipEmailNew> action = MailAction();
  Tfrm_eip_email_new form;
  form.GlobalParam.SetStr(action->GlobalParamstr());
  form.FFunctionSchema = FSchema.get();
  form.FormInit();
  EXPECT_EQ(form.SenderProvider, MU("办公管理-邮件帐户"));
  EXPECT_EQ(form.ReceiverProvider, MU("办公管理-通讯录"));
  // The list holds 随机选择 and one mail account. Nothing is selected at first, so index -1 is a state
  // of its own, apart from index 0.
  ASSERT_EQ(form.cbo_sender->count(), 2);
  EXPECT_EQ(form.cbo_sender->itemText(0), MU("随机选择"));
  EXPECT_EQ(form.cbo_sender->currentIndex(), -1);
  form.cbo_sender->setCurrentIndex(1);
  // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the test
  // emits it to make the window fill in the address.
  emit form.cbo_sender->activated(1);
  EXPECT_EQ(form.edt_sender_address->text(), MU("demo@example.com"));
  form.cbo_sender->setCurrentIndex(0);
  emit form.cbo_sender->activated(0);
  EXPECT_TRUE(form.edt_sender_address->text().isEmpty()) << "随机选择 sends no sender";

  QTemporaryDir dir;
  const QString kept = dir.filePath(MU("报价单.txt")), gone = dir.filePath(MU("旧.txt"));
  for (const QString& f : {kept, gone}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
  }
  // Four attempts leave two entries: the second "kept" is refused as a duplicate and the last one
  // because there is no such file. Both refusals name their reason, in that order.
  form.AddAttachment(kept);
  form.AddAttachment(gone);
  form.AddAttachment(kept);
  form.AddAttachment(dir.filePath(MU("无.txt")));
  EXPECT_EQ(Dialogs.Texts(), (QStringList{MU("当前文件已经存在于附件列表中。"), MU("文件 ") + dir.filePath(MU("无.txt")) + MU(" 不存在。")}));
  EXPECT_EQ(form.AttachmentPaths(), (QStringList{kept, gone}));
  // The list shows the name without its extension, while AttachmentPaths() keeps the full path,
  // which is what a double click opens.
  EXPECT_EQ(form.lv_attachment->item(0)->text(), MU("报价单"));
  emit form.lv_attachment->itemDoubleClicked(form.lv_attachment->item(0));
  EXPECT_EQ(Dialogs.LocalFiles(), QStringList{kept});
  // The file goes after it was accepted as an attachment, so the check when adding can't catch it
  // and the one when sending has to.
  QFile::remove(gone);
  Dialogs.Clear();

  // Three items, of which "<>" counts for nothing, leave two receivers. The last has no name,
  // which shows that the name of an earlier item is not carried along.
  form.edt_receiver->setText(MU("周晓岚<zhouxl@example.com>;<>;wangjg@example.com"));
  form.edt_subject->setText(MU("十二月报价"));
  form.mmo_content->setPlainText(MU("请查收。"));
  const int before = Conn().QueryValue(MU("SELECT COUNT(*) FROM eip_email")).toInt();
  EXPECT_EQ(action->CreateTasks(form, nullptr), 2);
  EXPECT_EQ(Dialogs.Texts(), QStringList{MU("以下附件已经不存在，不会发送：旧.txt")});
  EXPECT_EQ(form.result(), int(mrOk)) << "the window closes after the last receiver";
  // Takes the newest two rows by key: with 7 as the highest rid it reads 6 and 7. Sorted by rid,
  // the first receiver's row comes first.
  TVelRecordsetPtr rs = Conn().Query(MU("SELECT rid, sReceiver, sReceiver_Name, sSender, sSubject, sStatus FROM eip_email WHERE rid > "
                                        "(SELECT COALESCE(MAX(rid), 0) FROM eip_email) - 2 ORDER BY rid"));
  ASSERT_EQ(Conn().QueryValue(MU("SELECT COUNT(*) FROM eip_email")).toInt(), before + 2);
  rs->First();
  EXPECT_EQ(rs->AsString(1), MU("zhouxl@example.com"));
  EXPECT_EQ(rs->AsString(2), MU("周晓岚"));
  EXPECT_TRUE(rs->AsString(3).isEmpty());
  EXPECT_EQ(rs->AsString(4), MU("十二月报价"));
  EXPECT_EQ(rs->AsString(5), MU("等待发送"));
  // The key is read before Next() moves on, because the attachments are looked up for the first
  // mail.
  const qint64 first = rs->AsInteger(0);
  rs->Next();
  EXPECT_EQ(rs->AsString(1), MU("wangjg@example.com"));
  EXPECT_TRUE(rs->AsString(2).isEmpty()) << "a bare address after a named one has no name";
  TVelRecordsetPtr files = Conn().Query(MU("SELECT iNo, sName FROM eip_email_attach WHERE iEmailId = ? ORDER BY iNo"), {first});
  // Two files were attached and one was deleted, so one row is left, numbered 1. The stored name
  // has its extension, unlike the entry in the window's list.
  ASSERT_EQ(files->RecordCount(), 1);
  files->First();
  EXPECT_EQ(files->AsInteger(0), 1);
  EXPECT_EQ(files->AsString(1), MU("报价单.txt"));
}

TEST_P(EipMailFormsTest, TheFaxExportWritesOneContactPerRow) {
  Session(Admin);
  TVelRecordsetPtr rows = TVelRecordset::Create();
  for (const char* f : {"sal_custom_sName", "sal_custom_sFax", "sal_custom_sTel", "sal_custom_sEmail", "sal_custom_sAddr", "sal_custom_sZip",
                        "sal_custom_sAccount"})
    rows->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 255);
  // The four rows cover an area code with a number, two faxes without an area, and a fax whose
  // area part is no number. The last name also contains a comma, so it needs quotes in the file.
  rows->AppendRecord({MU("甲公司"), MU("0571-8888"), MU("1"), MU("a@b"), MU("杭州"), MU("310000"), MU("6222")});
  rows->AppendRecord({MU("乙公司"), MU("5566"), MU("2"), QString(), QString(), QString(), QString()});
  rows->AppendRecord({MU("丙公司"), MU("7788"), MU("3"), QString(), QString(), QString(), QString()});
  rows->AppendRecord({MU("丁,公司"), MU("a-b-c"), QString(), QString(), QString(), QString(), QString()});
  QTemporaryDir dir;
  Tsal_custom_saveto_aofax action;
  // The first row without an area code asks (cancelled), the next asks
  // again and gets 021; the one after uses it.
  DriveDialog<Tfrm_dlg_input_box>(Dialogs, [](Tfrm_dlg_input_box& f) {
    EXPECT_EQ(f.windowTitle(), MU("默认区号"));
    f.reject();
  });
  DriveDialog<Tfrm_dlg_input_box>(Dialogs, [](Tfrm_dlg_input_box& f) {
    f.FControl1->setText(QStringLiteral("021"));
    f.btn_ok->click();
  });
  const QString file = dir.filePath(MU("contacts.csv"));
  ASSERT_TRUE(action.Export(rows, file));
  // 乙公司 and 丙公司 have no area part and ask once each. 甲公司 and 丁,公司 have one, so they don't ask,
  // even though "a" ends up as 0.
  EXPECT_EQ(Dialogs.ModalCount(), 2);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString(QStringDecoder("GB18030").decode(f.readAll())).split(MU("\r\n"), Qt::SkipEmptyParts);
  // The third column shows the outcome: 571 from the fax itself, 0 after the cancelled question,
  // 21 from the entered 021, and 0 for the area "a".
  EXPECT_EQ(lines, (QStringList{MU("name,ic,ldc,fax,account,extension,phone,email,address,postcode,company,dev_type,flag"),
                                MU("甲公司,86,571,8888,6222,,1,a@b,杭州,310000,甲公司,2,0"), MU("乙公司,86,0,5566,,,2,,,,乙公司,2,0"),
                                MU("丙公司,86,21,7788,,,3,,,,丙公司,2,0"), MU("\"丁,公司\",86,0,b-c,,,,,,,\"丁,公司\",2,0")}));

  // An empty grid leaves the title line only.
  ASSERT_TRUE(action.Export(rows->CloneStructure(), file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly) || f.isOpen());
  // The same QFile was read to its end above, so reading has to start again from the beginning.
  f.seek(0);
  EXPECT_EQ(QString(QStringDecoder("GB18030").decode(f.readAll())).count(MU("\r\n")), 1);
}

TEST_P(EipMailFormsTest, NewSmsMakesOneRowAndTaskPerReceiver) {
  Session(Admin);
  TVelParameters g(Admin);
  g.AddParamstr(Functions->GetFunctionParamStr(MU("办公管理-手机短信")));
  const auto action = VelTestFunctionAction<Teip_sms_insert>(*Functions, Admin, MU("办公管理-手机短信"), FSchema);

  // The window refuses empty receivers or text and picks cards from 通讯录.
  Tfrm_eip_sms_insert_gaf form;
  form.GlobalParam.SetStr(g.Str());
  bool sent = false;
  // Takes the place of the sending, and the assignment also gives the true that is returned. As
  // long as a check refuses the input, sent must stay false.
  form.FOnAction = [&](QObject*) { return sent = true; };
  EXPECT_EQ(form.windowTitle(), MU("新短信"));
  form.btn_ok->click();
  form.edt_receiver->setText(MU("13800000000"));
  form.btn_ok->click();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{MU("收件人不能为空。"), MU("短信内容不能为空。")}));
  EXPECT_FALSE(sent);
  // The picker opens inside the button's click, so its answer is queued beforehand. The function
  // plays the user, loading the rows by the timer function, ticking the second and pressing OK,
  // and hands back the picker's result.
  Dialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_multi_select*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->tm_delayTimer();
    d->SetTicked(1, true);
    d->tbOKClick();
    return d->result();
  });
  form.btn_receiver->click();
  EXPECT_EQ(form.edt_receiver->text(), MU("13800000000王建国<13800000102>;"));

  const int tasks = Conn().QueryValue(MU("SELECT COUNT(*) FROM sys_sms_task")).toInt();
  Dialogs.Clear();
  // Of five items "<>" and the empty one vanish in parsing, and "A<123" is parsed with itself as
  // the number and refused by name. Two are left and stored, which is the value returned.
  EXPECT_EQ(action->SendAll(MU("王建国<13800000102>;13800000103;<>;;A<123"), MU("明天送货"), nullptr), 2);
  EXPECT_EQ(Dialogs.Texts(), QStringList{MU("手机号码“A<123”格式不正确。")}) << "the refused one is named, the loop goes on";
  // The join goes through iTaskId, so two rows here also prove that each stored message points to
  // a task.
  TVelRecordsetPtr rows = Conn().Query(MU("SELECT s.sPerson, s.sMobile, t.sCaption, t.sStatus FROM eip_sms s JOIN sys_sms_task t ON t.rid = s.iTaskId "
                                          "ORDER BY s.rid"));
  ASSERT_EQ(rows->RecordCount(), 2);
  rows->First();
  EXPECT_EQ(rows->AsString(0), MU("王建国"));
  EXPECT_EQ(rows->AsString(2), MU("王建国"));
  EXPECT_EQ(rows->AsString(3), MU("等待发送"));
  rows->Next();
  EXPECT_TRUE(rows->AsString(0).isEmpty()) << "a bare number after a named one has no name";
  EXPECT_EQ(rows->AsString(1), MU("13800000103"));
  EXPECT_EQ(Conn().QueryValue(MU("SELECT COUNT(*) FROM sys_sms_task")).toInt(), tasks + 2);
}

VEL_INSTANTIATE_DB_TEST(EipMailFormsTest);

}  // namespace
