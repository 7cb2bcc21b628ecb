// The definition format: every kind and attribute round trips, defaults
// stay out, attributes of newer programs are kept, other files are refused.
#include "base/VelError.h"
#include "platform/report/VelRptModel.h"

#include <gtest/gtest.h>

namespace {

// A report with every kind of object and every attribute off its default.
std::unique_ptr<TVelRptReport> FullReport() {
  auto r = std::make_unique<TVelRptReport>();
  r->SetName(QStringLiteral("销售清单"));
  r->DoublePass = true;
  auto* ds = r->Add<TVelRptDataSet>(QStringLiteral("Query1"));
  ds->DataSetKind = TVelRptDataSetKind::Logic;
  ds->UserName = QStringLiteral("明细");
  // The less-than sign, ampersand and quotes have a meaning in XML, so this text survives only if
  // saving escapes it.
  ds->Sql = QStringLiteral("select * from t where a < 'x&y'");
  ds->FunctionName = QStringLiteral("销售管理-销售单");
  ds->LogicName = QStringLiteral("明细查询");
  ds->WhereStr = QStringLiteral("a=1");
  ds->HavingStr = QStringLiteral("b>2");
  r->AddVariable(QStringLiteral("会话参数"), QStringLiteral("会话参数.开始日期"), QStringLiteral("'2024-01-01'"));
  // This memo hangs directly under the report instead of on a band, a placement the loader must
  // accept. Its text holds line breaks and a tab, which an XML parser turns into spaces when they
  // stand raw in an attribute.
  auto* config = r->Add<TVelRptMemo>(QStringLiteral("VELMOR_CONFIG"));
  config->Text = QStringLiteral("<Config>\n\t<DataSets/>\n</Config>");
  config->Visible = false;
  auto* page = r->Add<TVelRptPage>(QStringLiteral("Page1"));
  page->PaperWidth = 297;
  page->PaperHeight = 210;
  page->LeftMargin = 5;
  page->TopMargin = 6;
  page->RightMargin = 7;
  page->BottomMargin = 8;
  auto* band = page->Add<TVelRptBand>(QStringLiteral("GroupHeader1"));
  band->BandType = TVelRptBandType::GroupHeader;
  band->Top = 40;
  band->Height = 20.5;
  band->DataSet = QStringLiteral("Master");
  band->Condition = QStringLiteral("Master.\"类别\"");
  band->StartNewPage = true;
  band->PrintOnFirstPage = false;
  band->Visible = false;
  auto* m = band->Add<TVelRptMemo>(QStringLiteral("Memo1"));
  m->Left = 1;
  m->Top = 2;
  m->Width = 300;
  m->Height = 18;
  m->Text = QStringLiteral("第一行\n第二行 [Master.\"金额\"]");
  m->FontName = QStringLiteral("Sans");
  m->FontSize = 12;
  m->FontBold = m->FontItalic = m->FontUnderline = true;
  m->FontColor = QStringLiteral("#ff0000");
  m->FillColor = QStringLiteral("#eeeeee");
  m->HAlign = TVelRptHAlign::Right;
  m->VAlign = TVelRptVAlign::Bottom;
  m->WordWrap = false;
  m->Stretch = true;
  // Two of the frame flags are combined, so the value is a real bit mask that must come back
  // whole.
  m->Frame = frLeft | frBottom;
  m->FrameWidth = 2;
  m->DisplayFormat = QStringLiteral("#,##0.00");
  m->AllowExpressions = false;
  auto* line = band->Add<TVelRptLine>(QStringLiteral("Line1"));
  line->Width = 718;
  line->PenWidth = 0.5;
  line->Color = QStringLiteral("#0000ff");
  auto* pic = band->Add<TVelRptPicture>(QStringLiteral("Picture1"));
  // The length is passed because the data contains a zero byte; without it the array would end
  // after 8 of the 10 bytes.
  pic->Data = QByteArray("\x89PNG\r\n\x1a\n\0\1", 10);
  pic->KeepAspect = false;
  auto* bc = band->Add<TVelRptBarcode>(QStringLiteral("Barcode1"));
  bc->BarType = TVelRptBarType::QR;
  bc->Expression = QStringLiteral("<Master.\"编码\">");
  bc->Text = QStringLiteral("x");
  bc->ShowText = false;
  bc->ErrorText = QStringLiteral("无法编码");
  auto* sub = band->Add<TVelRptSubReport>(QStringLiteral("SubReport1"));
  // The link to the page is a plain name, so it can be set before Page2 is added below.
  sub->Page = QStringLiteral("Page2");
  r->Add<TVelRptPage>(QStringLiteral("Page2"));
  return r;
}

TEST(RptFormat, EveryKindAndAttributeRoundTrips) {
  auto r = FullReport();
  const QByteArray bytes = r->SaveToBytes();
  TVelRptReport back;
  back.LoadFromBytes(bytes);
  // Saving the loaded copy must give identical bytes, which covers attributes not checked one by
  // one. An attribute missing from both saves would go unnoticed here, hence the direct checks on
  // values that follow.
  EXPECT_EQ(back.SaveToBytes(), bytes);
  EXPECT_TRUE(back.DoublePass);
  ASSERT_EQ(back.AllObjects().size(), r->AllObjects().size());
  // The object was added as Memo1; finding it as memo1 shows that names are matched without regard
  // to capitals.
  auto* m = dynamic_cast<TVelRptMemo*>(back.FindObject(QStringLiteral("memo1")));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text, QStringLiteral("第一行\n第二行 [Master.\"金额\"]"));
  EXPECT_EQ(m->Frame, frLeft | frBottom);
  EXPECT_EQ(m->HAlign, TVelRptHAlign::Right);
  EXPECT_TRUE(m->Stretch);
  EXPECT_FALSE(m->AllowExpressions);
  auto* pic = dynamic_cast<TVelRptPicture*>(back.FindObject(QStringLiteral("Picture1")));
  ASSERT_NE(pic, nullptr);
  // All 10 bytes must return, including the zero byte near the end.
  EXPECT_EQ(pic->Data.size(), 10);
  // The data set is found by its UserName here, while its object name is Query1.
  auto* ds = back.FindDataSet(QStringLiteral("明细"));
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->DataSetKind, TVelRptDataSetKind::Logic);
  EXPECT_EQ(ds->Sql, QStringLiteral("select * from t where a < 'x&y'"));
  auto* config = back.FindObject(QStringLiteral("VELMOR_CONFIG"));
  ASSERT_NE(config, nullptr);
  // The parent must be the loaded report itself, so a memo outside the pages keeps its place.
  EXPECT_EQ(config->Parent(), &back);
}

TEST(RptFormat, OneObjectPerLineWithLineBreaksEscaped) {
  const QString text = QString::fromUtf8(FullReport()->SaveToBytes());
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Each prefix must match exactly one line. The two memos are told apart by name, and the
  // trailing space in the other prefixes stops them from matching longer element names.
  for (const char* element : {"<Memo Name=\"Memo1\"", "<Memo Name=\"VELMOR_CONFIG\"", "<Line ", "<Picture ",
                              "<Barcode ", "<SubReport ", "<DataSet ", "<Variable "})
    EXPECT_EQ(lines.filter(QLatin1String(element)).size(), 1) << element;
  // The break is written as a character reference. That keeps the object on one line and lets the
  // break survive reading, where a raw one would become a space.
  EXPECT_TRUE(text.contains(QStringLiteral("第一行&#10;第二行"))) << qPrintable(text);
  EXPECT_TRUE(lines.first().startsWith(QLatin1String("<?xml")));
  EXPECT_TRUE(lines[1].startsWith(QLatin1String("<Report Version=\"1\"")));
}

TEST(RptFormat, DefaultsAreLeftOut) {
  TVelRptReport r;
  auto* page = r.Add<TVelRptPage>(QStringLiteral("Page1"));
  auto* band = page->Add<TVelRptBand>(QStringLiteral("MasterData1"));
  band->Add<TVelRptMemo>(QStringLiteral("Memo1"));
  const QString text = QString::fromUtf8(r.SaveToBytes());
  // The whole element is compared, so any default written out would break the match. The memo
  // closes itself because it has no children, while the band and page below stay open for theirs.
  // MasterData is the default band type, so the band shows no Type.
  EXPECT_TRUE(text.contains(QStringLiteral("<Memo Name=\"Memo1\"/>"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("<Band Name=\"MasterData1\">"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("<Page Name=\"Page1\">"))) << qPrintable(text);
}

TEST(RptFormat, UnknownAttributesAreKeptInTheirPlace) {
  // One unfamiliar attribute sits on each level: report, page, band and memo. The version is still
  // 1, so the load goes ahead.
  const QByteArray newer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report Version=\"1\" Theme=\"dark\">\n"
      "<Page Name=\"Page1\" Gutter=\"3\">\n<Band Name=\"B\" Type=\"PageFooter\" Shade=\"1\">\n"
      "<Memo Name=\"M\" Text=\"共 [TotalPages#] 页\" Rotation=\"90\" Left=\"3\"/>\n</Band>\n</Page>\n</Report>\n";
  TVelRptReport r;
  r.LoadFromBytes(newer);
  auto* m = r.FindObject(QStringLiteral("M"));
  ASSERT_NE(m, nullptr);
  // Name, Text and Left are recognised, which leaves Rotation as the sole entry.
  ASSERT_EQ(m->UnknownAttributes().size(), 1);
  EXPECT_EQ(m->UnknownAttributes()[0].first, QStringLiteral("Rotation"));
  const QString text = QString::fromUtf8(r.SaveToBytes());
  for (const char* kept : {"Theme=\"dark\"", "Gutter=\"3\"", "Shade=\"1\"", "Rotation=\"90\""})
    EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept;
  // Left follows Rotation in the input, so its value shows that reading continues past an
  // unfamiliar attribute. The cast relies on M having been read from a Memo element.
  EXPECT_EQ(static_cast<TVelRptMemo*>(m)->Left, 3);
}

TEST(RptFormat, OtherFilesAreRefusedAndTheReportKept) {
  struct TCase {
    const char* name;
    QByteArray bytes;
    QString message;
  };
  const QString refused = QStringLiteral("不是有效的报表定义。");
  // A memo may stand directly under the report, so the bad number and bad choice rows fail because
  // of their values, not their position. A band may not, which is what its row tests. Version 7
  // gets its own message, telling the user to upgrade. The last row goes far past the limit of 256
  // levels: with one call per level, a million would exhaust the stack, so the depth must be
  // checked before the objects are read.
  const std::vector<TCase> cases{
      {"other engine", "<?xml version=\"1.0\"?><TfrxReport Version=\"4.9\"><TfrxReportPage/></TfrxReport>", refused},
      {"empty", QByteArray(), refused},
      {"not xml", "hello", refused},
      {"no version", "<Report><Page Name=\"P\"/></Report>", refused},
      {"unknown element", "<Report Version=\"1\"><Chart Name=\"C\"/></Report>", refused},
      {"band under report", "<Report Version=\"1\"><Band Name=\"B\"/></Report>", refused},
      {"bad number", "<Report Version=\"1\"><Memo Name=\"M\" Left=\"abc\"/></Report>", refused},
      {"bad choice", "<Report Version=\"1\"><Memo Name=\"M\" HAlign=\"Middle\"/></Report>", refused},
      {"truncated", "<Report Version=\"1\"><Page Name=\"P\">", refused},
      {"newer", "<Report Version=\"7\"/>", QStringLiteral("报表定义的格式版本 7 比本程序能读的版本 1 新，请升级程序。")},
      // The objects are read one call level per nesting level.
      {"nested a million levels",
       QByteArray("<Report Version=\"1\">") + QByteArray("<Page Name=\"P\">").repeated(1000000) + QByteArray("</Page>").repeated(1000000) +
           QByteArray("</Report>"),
       QStringLiteral("报表定义：XML 的嵌套超过 256 层，不能读取。")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a filled report, so a loader that cleared or partly replaced its
    // objects before refusing the input would show up in the comparison after the catch.
    auto r = FullReport();
    const QByteArray before = r->SaveToBytes();
    try {
      r->LoadFromBytes(c.bytes);
      // This records a failure without leaving the test, so the comparison of the saved bytes
      // still runs.
      ADD_FAILURE() << "accepted";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(r->SaveToBytes(), before);
  }
}

TEST(RptFormat, FunctionsAreDeclaredOnceIgnoringCapitals) {
  TVelRptReport r;
  r.AddFunction(QStringLiteral("自定义"), QStringLiteral("function StringReplace(S: string; OldStr: string; NewStr: string): string"),
                QStringLiteral("字符串替换"), [](const QVariantList&) { return QVariant(); });
  const TVelRptFunction* f = r.FindFunction(QStringLiteral("stringreplace"));
  ASSERT_NE(f, nullptr);
  // The count comes from the declaration text, whose three parameters are separated by semicolons.
  EXPECT_EQ(f->ParamCount, 3);
  EXPECT_EQ(f->Category, QStringLiteral("自定义"));
  try {
    // This declaration has one parameter instead of three, yet it is refused: the name alone,
    // compared without regard to capitals, decides what counts as a duplicate.
    r.AddFunction(QStringLiteral("自定义"), QStringLiteral("function STRINGREPLACE(S: string): string"), QString(),
                  [](const QVariantList&) { return QVariant(); });
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("已经存在同名的函数。"));
  }
}

}  // namespace
