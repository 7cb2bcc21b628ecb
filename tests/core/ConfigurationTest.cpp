/*
 * Checks the desktop settings, which live in two places: a local XML file in GB18030 and a part
 * for each user that the server returns from GetUserConfig. Constructing the manager reads the
 * local file, or takes the defaults if there is none, and Save writes it. RemoteXml produces the
 * user's part, and ApplyUserConfig or Read brings it back without touching local settings. The
 * last two tests cover the XML helper routines by themselves.
 */
#include "core/VelConfiguration.h"

#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelRecordset.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ConfigurationTest {

// GoogleTest builds a new fixture for each test, so each starts with an empty temporary folder and
// neither a settings file nor a key file.
class Configuration : public ::testing::Test {
protected:
  QString FilePath() const { return FDir.path() + QStringLiteral("/velmor-desktop.txt"); }
  QString KeyPath() const { return FDir.path() + QStringLiteral("/installation.key"); }
  void WriteFile(const QByteArray& bytes) const {
    QFile f(FilePath());
    // A failed ASSERT leaves only this helper, not the calling test, which would go on without the
    // file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray ReadFile() const {
    QFile f(FilePath());
    // ASSERT cannot be used in a function that returns a value, so a failure is noted here and an
    // empty array comes back.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  static QByteArray Gb(const QString& text) { return QStringEncoder("GB18030").encode(text); }

  // A GetUserConfig answer with one row per sConfig text.
  static QVariant UserConfigRows(const QStringList& configs) {
    // The fields are added in the same order in which the values are appended below. sFax is
    // filled with Null on purpose, to see how it reads.
    auto rs = TVelRecordset::Create();
    for (const char* f : {"sConfig", "sEmail", "sTel", "sFax", "sMobile", "sFace", "sTrends"})
      rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideMemo);
    for (const QString& c : configs)
      rs->AppendRecord({c, QStringLiteral("a@b.cn"), QStringLiteral("010-1"), VarNull(), QStringLiteral("139"),
                        QStringLiteral("3"), QStringLiteral("忙")});
    return VarFromRecordset(rs);
  }

  QTemporaryDir FDir;
};

// Compared byte for byte after encoding, so tabs, the closing line break, the order of attributes
// and the short form of empty elements are all part of the expected result.
const char* const kDefaultFile =
    "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
    "<Configuration>\n"
    "\t<Application DebugMode=\"否\">\n"
    "\t\t<AutoRuns>\n"
    "\t\t\t<AutoRun/>\n"
    "\t\t</AutoRuns>\n"
    "\t\t<Settings>\n"
    "\t\t\t<Item Name=\"UserCode\" Value=\"Admin\"/>\n"
    "\t\t\t<Item Name=\"ServerAddress\" Value=\"\"/>\n"
    "\t\t\t<Item Name=\"AccountName\" Value=\"试用帐套\"/>\n"
    "\t\t</Settings>\n"
    "\t</Application>\n"
    "\t<Chat/>\n"
    "\t<Email/>\n"
    "\t<Forms/>\n"
    "</Configuration>\n";

TEST_F(Configuration, WithoutAFileSaveWritesTheDefaults) {
  TVelConfigurationManager m(FilePath());
  EXPECT_FALSE(QFile::exists(FilePath()));
  // Constructing the manager only reads; the file appears with Save.
  m.Save();
  EXPECT_EQ(ReadFile().toStdString(), Gb(QString::fromUtf8(kDefaultFile)).toStdString());

  // The default file reads back to the same file.
  TVelConfigurationManager again(FilePath());
  // The single empty AutoRun of the default file reads as one empty text, not as an empty list.
  EXPECT_EQ(again.AppSettings().AutoRunFunctions(), QStringList(QString()));
  EXPECT_EQ(again.AppSettings().AccountName(), QStringLiteral("试用帐套"));
  again.Save();
  EXPECT_EQ(ReadFile().toStdString(), Gb(QString::fromUtf8(kDefaultFile)).toStdString());
}

TEST_F(Configuration, LocalFileIsReadWhateverTheSectionCapitals) {
  // The file is declared as GB2312. The name of the root element is free, and section names are
  // matched without regard to capitals.
  WriteFile(Gb(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
      "<Whatever>\n"
      " <application DebugMode=\"是\">\n"
      "  <AutoRuns><AutoRun>  销售订单 </AutoRun><AutoRun>   </AutoRun><Other>库存</Other></AutoRuns>\n"
      "  <Settings><Item Name=\"ServerAddress\" Value=\"10.0.0.5\"/><Item Name=\"\" Value=\"lost\"/>"
      "<Item Name=\"打包配置文件目录\"/></Settings>\n"
      " </application>\n"
      " <Unknown/>\n"
      " <FORMS><Form Name=\"Tb\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\" Max=\"是\"/></FORMS>\n"
      "</Whatever>\n")));
  TVelConfigurationManager m(FilePath());
  TVelAppSettings& app = m.AppSettings();
  EXPECT_TRUE(app.DebugMode());
  // Blank entries are dropped; every child of AutoRuns counts, trimmed.
  EXPECT_EQ(app.AutoRunFunctions(), QStringList({QStringLiteral("销售订单"), QStringLiteral("库存")}));
  EXPECT_EQ(app.ServerAddress(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(app.GetSetting(QStringLiteral("SERVERADDRESS")), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(app.UserCode(), QStringLiteral("Admin"));
  // The item without a name is not counted, and ServerAddress replaces its default instead of
  // adding an entry.
  EXPECT_EQ(app.Items().Count(), 4);  // three defaults and the developer tools' key
  // An item without a Value attribute is kept, with an empty value.
  EXPECT_EQ(app.GetSetting(QStringLiteral("打包配置文件目录")), QString());
  EXPECT_EQ(app.GetSetting(QStringLiteral("lost")), QString());
  // A missing kind means Access. Setting the kind stores its name among the ordinary settings, as
  // the next lines show.
  EXPECT_EQ(app.DatabaseKind(), dbkAccess);  // missing
  app.SetDatabaseKind(dbkSqlServer);
  EXPECT_EQ(app.GetSetting(QStringLiteral("DatabaseKind")), QStringLiteral("SqlServer"));
  EXPECT_EQ(app.DatabaseKind(), dbkSqlServer);
  ASSERT_EQ(m.Form().Count(), 1);
  EXPECT_TRUE(m.Form().Find(QStringLiteral("tb"))->Max);
}

TEST_F(Configuration, FormsKeepTheFirstOfANameAndAreWrittenSorted) {
  // The screen size is static and outlives the test, so it has to be set before the defaults are
  // worked out and is set again at the end.
  TVelFormSettings::SetScreenSize(QSize(1280, 1024));
  // Five entries, of which three count: the second Tfrm_sys_maintain, in capitals, is a repeat,
  // and the last has no name. The element called Window is taken like a Form.
  WriteFile(Gb(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Configuration><Forms>"
      "<Form Name=\"Tfrm_sys_maintain\" Left=\"10\" Top=\"20\" Width=\"900\" Height=\"700\" Max=\"否\"/>"
      "<Form Name=\"Tfrm_a\" Width=\"x\"/>"
      "<Form Name=\"TFRM_SYS_MAINTAIN\" Left=\"99\"/>"
      "<Window Name=\"Tfrm_b\" Left=\"-5\" Max=\"是\"/>"
      "<Form Left=\"1\"/>"
      "</Forms></Configuration>")));
  TVelConfigurationManager m(FilePath());
  TVelFormSettings& forms = m.Form();
  ASSERT_EQ(forms.Count(), 3);
  // Items are held in the order of their names, not in the order of the file.
  EXPECT_EQ(forms.Item(0).Name, QStringLiteral("Tfrm_a"));
  EXPECT_EQ(forms.Item(1).Name, QStringLiteral("Tfrm_b"));
  EXPECT_EQ(forms.Item(2).Name, QStringLiteral("Tfrm_sys_maintain"));
  EXPECT_EQ(forms.Item(2).Left, 10);  // the second entry of the name is ignored
  // Defaults: 800 × 600 centred on the screen; a bad number takes the default.
  EXPECT_EQ(forms.Item(0).Width, 800);
  // Centred, this gives 240 from the left and, in the next line, 212 from the top.
  EXPECT_EQ(forms.Item(0).Left, (1280 - 800) / 2);
  EXPECT_EQ(forms.Item(0).Top, (1024 - 600) / 2);
  // A negative position is kept, as a window may start left of the screen's edge.
  EXPECT_EQ(forms.Item(1).Left, -5);
  EXPECT_TRUE(forms.Item(1).Max);

  // The numbers are left, top, width and height, in that order.
  forms.SetFormInfo({QStringLiteral("Tfrm_0"), 1, 2, 3, 4, false});
  // The new entry's spelling replaces the old one too, so the file then holds "tfrm_a".
  forms.SetFormInfo({QStringLiteral("tfrm_a"), 5, 6, 7, 8, true});  // replaces, capitals ignored
  m.Save();
  const QString text = QStringDecoder("GB18030").decode(ReadFile());
  const QStringList names = {QStringLiteral("\"Tfrm_0\""), QStringLiteral("\"tfrm_a\""), QStringLiteral("\"Tfrm_b\""),
                             QStringLiteral("\"Tfrm_sys_maintain\"")};
  // indexOf returns -1 for a missing name, which is not greater than this start value, so a
  // missing entry fails just like one out of order.
  qsizetype last = -1;
  for (const QString& n : names) {
    const qsizetype at = text.indexOf(QStringLiteral("<Form Name=") + n);
    EXPECT_GT(at, last) << n.toStdString();
    last = at;
  }
  // The attributes come out in alphabetical order, whatever the order of the fields.
  EXPECT_TRUE(text.contains(
      QStringLiteral("<Form Name=\"tfrm_a\" Height=\"8\" Left=\"5\" Max=\"是\" Top=\"6\" Width=\"7\"/>")));
  TVelFormSettings::SetScreenSize(QSize(1024, 768));
}

TEST_F(Configuration, TextOutsideGb2312SurvivesSaveAndRead) {
  const QString rare = QStringLiteral("䶮𠀀𪚥鍾");  // outside GB2312, inside GB18030
  {
    // The inner block ends this manager's life, so the values read further down can come only from
    // the file.
    TVelConfigurationManager m(FilePath());
    m.AppSettings().SetAccountName(rare);
    // AutoRunFunctions returns a reference, so assigning to it changes the settings themselves.
    m.AppSettings().AutoRunFunctions() = QStringList{rare + QStringLiteral("功能")};
    m.Save();
  }
  const QByteArray bytes = ReadFile();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB18030\"?>"));
  // These bytes are the UTF-8 mark, which would contradict the declared encoding.
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  // One occurrence is the account name, the other the automatic function.
  EXPECT_EQ(QString(QStringDecoder("GB18030").decode(bytes)).count(rare), 2);

  TVelConfigurationManager m(FilePath());
  EXPECT_EQ(m.AppSettings().AccountName(), rare);
  EXPECT_EQ(m.AppSettings().AutoRunFunctions(), QStringList{rare + QStringLiteral("功能")});
}

TEST_F(Configuration, ReadsEveryAcceptedEncoding) {
  const QString body = QStringLiteral("<Configuration><Application><Settings>"
                                      "<Item Name=\"AccountName\" Value=\"演示帐套\"/></Settings></Application></Configuration>");
  auto decl = [](const char* enc) { return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(enc)); };
  // A byte order mark outranks the declared encoding. Without mark or declaration the bytes
  // themselves must show whether they are UTF-8 or the Chinese ANSI code page.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"GB2312", Gb(decl("GB2312") + body)},
      {"gbk", Gb(decl("gbk") + body)},
      {"GB18030", Gb(decl("GB18030") + body)},
      {"UTF-8", (decl("UTF-8") + body).toUtf8()},
      {"BOM over a GB2312 declaration", QByteArray("\xEF\xBB\xBF") + (decl("GB2312") + body).toUtf8()},
      {"no declaration, UTF-8", body.toUtf8()},
      {"no declaration, ANSI", Gb(body)},
  };
  for (const auto& c : cases) {
    // Opening for writing empties the file first, so nothing of the previous case remains. It must
    // happen before the manager is built, since the constructor does the reading.
    WriteFile(c.bytes);
    TVelConfigurationManager m(FilePath());
    EXPECT_EQ(m.AppSettings().AccountName(), QStringLiteral("演示帐套")) << c.what;
  }
}

TEST_F(Configuration, AMalformedLocalFileRaises) {
  // The constructor raises on unclosed elements and on an unknown encoding; it does not fall back
  // to the defaults as it does for a missing file.
  WriteFile("<?xml version=\"1.0\" encoding=\"GB2312\"?><Configuration><Application>");
  EXPECT_THROW(TVelConfigurationManager m(FilePath()), EVelError);
  WriteFile("<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?><Configuration/>");
  EXPECT_THROW(TVelConfigurationManager m(FilePath()), EVelError);
}

TEST_F(Configuration, RemotePartRoundTrips) {
  TVelConfigurationManager a(FilePath());
  // Both managers are given the same key file before any sealing or opening, otherwise the second
  // could not open the first one's mail password.
  a.Email().SetKeyFile(KeyPath());
  a.AppSettings().SetLargeFace(false);
  a.AppSettings().SetNotifyInterval(7);
  a.AppSettings().SetShowTipWhenLogin(true);
  a.Chat().SetSendByCtrlEnter(false);
  // Name, size and colour come first, then the style flags; the first flag is bold and the third
  // underline.
  a.Chat().Font() = {QStringLiteral("黑体"), 12, 255, true, false, true, false};
  a.Email().SetHost(QStringLiteral("smtp.example.cn"));
  a.Email().SetPort(465);
  a.Email().SetPassword(QStringLiteral("邮件口令"));
  a.Email().SetUserTitle(QStringLiteral("王经理"));
  const QString xml = a.RemoteXml();
  // The mail password must not appear in readable form, because this text leaves the computer.
  EXPECT_FALSE(xml.contains(QStringLiteral("邮件口令")));
  EXPECT_FALSE(xml.contains(QStringLiteral("DebugMode")));  // a local setting

  TVelConfigurationManager b(FilePath());
  b.Email().SetKeyFile(KeyPath());
  // 1 is the result of a successful call. The checks below make sense only if the row was applied,
  // hence ASSERT.
  ASSERT_TRUE(b.ApplyUserConfig(1, UserConfigRows({xml})));
  EXPECT_FALSE(b.AppSettings().LargeFace());
  EXPECT_EQ(b.AppSettings().NotifyInterval(), 7);
  EXPECT_TRUE(b.AppSettings().ShowTipWhenLogin());
  EXPECT_FALSE(b.Chat().SendByCtrlEnter());
  EXPECT_EQ(b.Chat().Font().Name, QStringLiteral("黑体"));
  EXPECT_EQ(b.Chat().Font().Size, 12);
  EXPECT_EQ(b.Chat().Font().Color, 255);
  EXPECT_TRUE(b.Chat().Font().Bold);
  EXPECT_TRUE(b.Chat().Font().Underline);
  EXPECT_EQ(b.Email().Host(), QStringLiteral("smtp.example.cn"));
  EXPECT_EQ(b.Email().Port(), 465);
  EXPECT_EQ(b.Email().Password(), QStringLiteral("邮件口令"));
  EXPECT_EQ(b.Email().UserTitle(), QStringLiteral("王经理"));
  EXPECT_EQ(b.UserInfo().Email, QStringLiteral("a@b.cn"));
  EXPECT_EQ(b.UserInfo().Fax, QString());  // Null reads as the empty text
  EXPECT_EQ(b.UserInfo().Trends, QStringLiteral("忙"));
  // The same remote part again (the sealed password differs by its nonce).
  const QRegularExpression sealed(QStringLiteral(" Password=\"[^\"]*\""));
  // The blank at the start of the pattern keeps it from also removing the SavePassword attribute,
  // so that setting is still compared.
  EXPECT_EQ(QString(b.RemoteXml()).remove(sealed).toStdString(), QString(xml).remove(sealed).toStdString());
}

TEST_F(Configuration, MailPasswordTravelsOnlyWhenSavedAndSealed) {
  TVelConfigurationManager a(FilePath());
  a.Email().SetKeyFile(KeyPath());
  a.Email().SetPassword(QStringLiteral("secret"));
  // With saving turned off the attribute is left out altogether, not written empty.
  a.Email().SetSavePassword(false);
  EXPECT_FALSE(a.RemoteXml().contains(QStringLiteral(" Password=")));

  // A clear or foreign password in the remote part is not taken.
  for (const QString& pw : {QStringLiteral("plain"), VelEncryptSecret(QStringLiteral("x"), FDir.path() + QStringLiteral("/other.key"))}) {
    TVelConfigurationManager b(FilePath());
    b.Email().SetKeyFile(KeyPath());
    // The false marks this as the user's part from the server, not the local file.
    b.LoadXml(QStringLiteral("<Configuration><Email Password=\"%1\" SavePassword=\"是\"/></Configuration>").arg(pw), false);
    // A password that is not sealed, or is sealed with another key, reads as empty and raises
    // nothing; the user has to type it again.
    EXPECT_EQ(b.Email().Password(), QString()) << pw.toStdString();
  }
}

TEST_F(Configuration, RemoteReadingRules) {
  TVelConfigurationManager m(FilePath());
  // The interval is never less than 1, so 0 and -4 both give 1. The order of the rows matters:
  // "abc" is not a number and keeps the current value, which is the 15 set by the row before it.
  const struct {
    const char* notify;
    int expected;
  } intervals[] = {{"0", 1}, {"-4", 1}, {"1", 1}, {"15", 15}, {"abc", 15}};
  // One manager serves all rows, so each reading starts from the value the last one left.
  for (const auto& c : intervals) {
    m.LoadXml(QStringLiteral("<C><APPLICATION NotifyInterval=\"%1\"/></C>").arg(QLatin1String(c.notify)), false);
    EXPECT_EQ(m.AppSettings().NotifyInterval(), c.expected) << c.notify;
  }
  // Missing attributes keep the current value; font styles are only added.
  m.Chat().Font().Italic = true;
  // Bold is added, the "否" does not take italic away, and the unreadable size leaves 9 in place.
  m.LoadXml(QStringLiteral("<C><Chat><Font Bold=\"是\" Italic=\"否\" Size=\"x\"/></Chat></C>"), false);
  EXPECT_TRUE(m.Chat().Font().Bold);
  EXPECT_TRUE(m.Chat().Font().Italic);
  EXPECT_EQ(m.Chat().Font().Size, 9);
  EXPECT_TRUE(m.Chat().SendByCtrlEnter());
  // Only "是" is true.
  m.LoadXml(QStringLiteral("<C><Application LargeFace=\"True\"/></C>"), false);
  // "True" is present but is not "是", so it turns the setting off instead of keeping the current
  // value.
  EXPECT_FALSE(m.AppSettings().LargeFace());
  // The remote part never touches the local settings.
  m.LoadXml(QStringLiteral("<C><Application DebugMode=\"是\"/><Forms><Form Name=\"X\"/></Forms></C>"), false);
  EXPECT_FALSE(m.AppSettings().DebugMode());
  EXPECT_EQ(m.Form().Count(), 0);
}

TEST_F(Configuration, OnlyOneRowOfASuccessfulAnswerIsApplied) {
  const QString config = QStringLiteral("<Configuration><Application NotifyInterval=\"9\"/></Configuration>");
  // Only a result of 1 together with exactly one row counts. Each case breaks one of these
  // conditions while the rest of the answer would be usable.
  const struct {
    const char* what;
    int result;
    QVariant rows;
  } ignored[] = {
      {"zero rows", 1, UserConfigRows({})},
      {"two rows", 1, UserConfigRows({config, config})},
      {"failed call", 0, UserConfigRows({config})},
      {"no recordset", 1, QVariant()},
  };
  for (const auto& c : ignored) {
    // A new manager for each case keeps an answer applied by mistake from spoiling the next one.
    TVelConfigurationManager m(FilePath());
    EXPECT_FALSE(m.ApplyUserConfig(c.result, c.rows)) << c.what;
    // 3 is the default interval; the 9 in the answer must not arrive.
    EXPECT_EQ(m.AppSettings().NotifyInterval(), 3) << c.what;
    EXPECT_EQ(m.UserInfo().Email, QString()) << c.what;
  }

  // A malformed remote part is reported; the settings stay, the contact
  // data still arrives.
  TVelDialogRecorder dialogs;
  TVelConfigurationManager m(FilePath());
  // The answer is true in spite of the broken XML, because the contact data come from other fields
  // of the same row.
  EXPECT_TRUE(m.ApplyUserConfig(1, UserConfigRows({QStringLiteral("<Configuration><Application")})));
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(m.AppSettings().NotifyInterval(), 3);
  EXPECT_EQ(m.UserInfo().Mobile, QStringLiteral("139"));
}

TEST_F(Configuration, ReadAsksTheSystemProxyForTheUsersPart) {
  TVelTestFakeServer fake;
  TVelDialogRecorder dialogs;
  TVelConfigurationManager m(FilePath());
  TVelParameters global;
  // An empty account location is set along with the user's name, and both travel with the call as
  // global parameters.
  global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  global.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("张三"));
  // The parameters are handed over as one text, and the same text is parsed again below to see
  // that the user's name reached the server.
  m.SetGlobalParamstr(global.Str());

  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("GetUserConfig"),
              TVelCallResult{0, QString(), UserConfigRows({QStringLiteral("<C><Application NotifyInterval=\"5\"/></C>")}), 1});
  m.Read();
  // Checked first, because LastCall has a meaning only if a call was made.
  ASSERT_EQ(fake.CallCount(), 1);
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("GetUserConfig"));
  EXPECT_EQ(TVelParameters(fake.LastCall().Global).GetValue(QStringLiteral("用户信息.用户姓名")).toString(), QStringLiteral("张三"));
  EXPECT_EQ(m.AppSettings().NotifyInterval(), 5);
  EXPECT_EQ(m.UserInfo().Tel, QStringLiteral("010-1"));
  EXPECT_TRUE(dialogs.Messages().empty());

  // A failed call is shown by the proxy and changes nothing.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("GetUserConfig"),
              TVelCallResult{0, QStringLiteral("用户不存在"), UserConfigRows({QStringLiteral("<C><Application NotifyInterval=\"8\"/></C>")}), 0});
  // The failed answer still carries a usable row with an interval of 8. That the value stays at 5
  // shows that the result is looked at before the rows.
  m.Read();
  EXPECT_EQ(m.AppSettings().NotifyInterval(), 5);
  // Exactly one message appears, so the manager does not report the failure a second time.
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("用户不存在")});
}

TEST_F(Configuration, SaveFailureRaises) {
  // A missing folder does not disturb the constructor, which takes it for a missing file. Save
  // does not create the folder, so it raises.
  TVelConfigurationManager m(FDir.path() + QStringLiteral("/missing/folder/velmor-desktop.txt"));
  EXPECT_THROW(m.Save(), EVelError);
}

TEST(XmlRoutines, ReadHelpersTakeDefaults) {
  // The attributes cover a number, a word that is neither number nor yes or no, and both truth
  // values. Of the three Sql elements the middle one names no database.
  const QDomDocument doc = VelParseXml(QStringLiteral(
      "<R a=\"12\" b=\"x\" c=\"是\" d=\"否\">"
      "<Sql UseIn=\"Access\">A</Sql><Sql>plain</Sql><Sql UseIn=\"SqlServer\">S</Sql><Note>  n </Note></R>"));
  const QDomElement r = doc.documentElement();
  EXPECT_EQ(GetAttributeDef(r, QStringLiteral("a"), QStringLiteral("d")), QStringLiteral("12"));
  EXPECT_EQ(GetAttributeDef(r, QStringLiteral("zz"), QStringLiteral("d")), QStringLiteral("d"));
  // A null node behaves like an element without the attribute.
  EXPECT_EQ(GetAttributeDef(QDomNode(), QStringLiteral("a"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(GetIntAttributeDef(r, QStringLiteral("a"), 5), 12);
  // A value that is no number takes the default, just like a missing one.
  EXPECT_EQ(GetIntAttributeDef(r, QStringLiteral("b"), 5), 5);
  EXPECT_EQ(GetIntAttributeDef(r, QStringLiteral("zz"), 5), 5);
  EXPECT_TRUE(GetBoolAttributeDef(r, QStringLiteral("c"), false));
  EXPECT_FALSE(GetBoolAttributeDef(r, QStringLiteral("d"), true));
  EXPECT_TRUE(GetBoolAttributeDef(r, QStringLiteral("zz"), true));
  // Unlike the number helper, a word that is present but is not "是" gives false here; the default
  // is used only when the attribute is missing.
  EXPECT_FALSE(GetBoolAttributeDef(r, QStringLiteral("b"), true));

  // The text is returned with its blanks; trimming is left to the caller.
  EXPECT_EQ(GetChildText(r, QStringLiteral("Note")), QStringLiteral("  n "));
  EXPECT_EQ(GetChildText(r, QStringLiteral("Missing")), QString());
  // A missing child gives a null node, and looking inside that gives an empty text, so lookups can
  // be chained without a test at each step.
  EXPECT_EQ(GetChildText(FindChildNode(r, QStringLiteral("Missing")), QStringLiteral("Deeper")), QString());
  EXPECT_EQ(FindChildNodeUseIn(r, QStringLiteral("Sql"), dbkSqlServer).text(), QStringLiteral("S"));
  // The database name must match in its capitals. Without a match the answer is A, the first Sql
  // element, and not the one that has no UseIn.
  EXPECT_EQ(FindChildNodeUseIn(r, QStringLiteral("Sql"), QStringLiteral("sqlserver")).text(), QStringLiteral("A"));
  EXPECT_EQ(FindChildNodeUseIn(r, QStringLiteral("Sql"), QStringLiteral("Oracle")).text(), QStringLiteral("A"));
  // Element names are matched exactly too, and here there is nothing to fall back on, so the node
  // is null.
  EXPECT_TRUE(FindChildNodeUseIn(r, QStringLiteral("sql"), QStringLiteral("Access")).isNull());
}

TEST(XmlRoutines, WriteHelpers) {
  QDomDocument doc = CreateXmlDocument();
  // Added to the document itself, the node becomes the root element.
  QDomElement root = AddTextChildNode(doc, QStringLiteral("Function"), QString());
  AddBoolChildNode(root, QStringLiteral("Visible"), true);
  QDomElement e = AddTextChildNode(root, QStringLiteral("Caption"), QStringLiteral("销售 & <订单>"));
  e.setAttribute(QStringLiteral("Old"), QStringLiteral("v"));
  e.setAttribute(QStringLiteral("Keep"), QStringLiteral("k"));

  RenameAttribute(e, QStringLiteral("Old"), QStringLiteral("New"));
  // Writing the new name and then removing the old one would lose the value when both are the
  // same, so this case has to be handled apart.
  RenameAttribute(e, QStringLiteral("Keep"), QStringLiteral("Keep"));  // onto itself: kept
  RenameAttribute(e, QStringLiteral("Missing"), QStringLiteral("Keep"));  // nothing to move
  RemoveAttribute(e, QStringLiteral("Missing"));
  EXPECT_EQ(e.attribute(QStringLiteral("New")), QStringLiteral("v"));
  EXPECT_FALSE(e.hasAttribute(QStringLiteral("Old")));
  EXPECT_EQ(e.attribute(QStringLiteral("Keep")), QStringLiteral("k"));
  RemoveAttribute(e, QStringLiteral("Keep"));
  EXPECT_FALSE(e.hasAttribute(QStringLiteral("Keep")));

  // Each line splits at its first equals sign, so "size=1=2" gives the value "1=2". The blank name
  // in the second line is replaced by a fixed one, as an XML element cannot go without a name.
  AddKeyValueChildNodes(root, QStringLiteral("颜色=红\r\n =x\nsize=1=2\n"));
  AddKeyValueChildNodes(root, QString());
  // "a b" is not a valid element name. The names are checked before anything is added, so the
  // valid first line must not show up in the output below.
  EXPECT_THROW(AddKeyValueChildNodes(root, QStringLiteral("ok=1\na b=1")), EVelError);  // adds nothing
  // An XML name cannot begin with a digit.
  EXPECT_THROW(AddTextChildNode(root, QStringLiteral("1st"), QString()), EVelError);

  // Comparing the whole text also proves that the empty list and the two refused calls left no
  // trace.
  const QString text = VelXmlToText(doc);
  EXPECT_EQ(text.toStdString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
                                 "<Function>\n"
                                 "\t<Visible>是</Visible>\n"
                                 "\t<Caption New=\"v\">销售 &amp; &lt;订单&gt;</Caption>\n"
                                 "\t<颜色>红</颜色>\n"
                                 "\t<未命名节点>x</未命名节点>\n"
                                 "\t<size>1=2</size>\n"
                                 "</Function>\n").toStdString());
  // The escaped characters must return as typed after going through the encoded bytes, not only
  // through text.
  EXPECT_EQ(VelParseXmlBytes(VelXmlToBytes(doc)).documentElement().firstChildElement(QStringLiteral("Caption")).text(),
            QStringLiteral("销售 & <订单>"));
}

}  // namespace ConfigurationTest
