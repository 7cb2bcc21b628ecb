// The voucher import of 报价单, the column choice of the spreadsheet
// exports, and the exports of 商品资料 and 销售订单, on the demo suite on
// both engines.
#include "ExchangeDemoFixture.h"
#include "actions/widgets/VelMessageBox.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/office/VelXlsxReader.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "workflow/widgets/VelExportActions.h"
#include "workflow/widgets/VelLoadFromExcel.h"
#include "workflow/widgets/VelVoucherLoadFromExcel.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives imports and exports end to end: a test queues answers for the modal dialogs, triggers a
// button or action, then checks messages, files and stored rows. Handlers must be queued before
// the call that opens their dialog, in the order the dialogs appear. The import tests read one
// sheet of three lines that all belong to quotation BJ-009, so row counts tell storing,
// overwriting and refusing apart. The column choice and the voucher condition are tested on grids
// and recordsets built in memory, without the demo database.
QString EX(const char* utf8) { return QString::fromUtf8(utf8); }

class QuoteImportTest : public TVelExchangeDemoTest {
protected:
  // The import tests use FWindow as 报价单; 商品资料 is opened only by the test that needs a function
  // without a head key.
  QStringList Functions() const override { return {EX("销售管理-报价单"), EX("基础资料-商品资料")}; }
  // Answers the next overwrite question: 是 or 否, with or without 不再提示.
  void AnswerOverwrite(bool Yes, bool NoMore) {
    // Yes and NoMore are captured by value because the handler runs after this method has
    // returned.
    Dialogs.QueueModal([this, Yes, NoMore](QObject* o) {
      auto* box = qobject_cast<Tfrm_sys_message_box*>(o);
      EXPECT_NE(box, nullptr);
      // ASSERT cannot be used in a lambda that returns int, so a wrong dialog is reported by
      // EXPECT and left with mrCancel before the pointer is used.
      if (!box) return int(mrCancel);
      ++FQuestions;
      EXPECT_EQ(box->MessageLabel->text(), EX("当前记录已经存在，是否需要覆盖？"));
      // The tick has to be set before the click, which settles the result returned below.
      box->NoMoreCheck->setChecked(NoMore);
      (Yes ? box->YesButton : box->NoButton)->click();
      return box->result();
    });
  }
  // Counts the questions answered by AnswerOverwrite. It starts at 0 for each test, but a second
  // count within one test has to reset it.
  int FQuestions = 0;
};

TEST_P(QuoteImportTest, LinesOfOneQuotationLandInOneVoucherAndAreOverwrittenAfterOneQuestion) {
  const int listed = FWindow->Grid()->_RowCount();
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("报价单-三行.xlsx"));
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    // A failed ASSERT leaves only this lambda: Load is skipped, while the checks after Press still
    // run.
    ASSERT_EQ(loader.Grid()->_RowCount(), 3);
    loader.Load();
    // Stored lines leave the loader's grid, so 0 rows means all three were accepted. On failure
    // the status text of the current row is printed.
    EXPECT_EQ(loader.Grid()->_RowCount(), 0) << loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().toStdString();
  });
  EXPECT_EQ(Count("sal_quote", "sBillNo = 'BJ-009'"), 3);
  // Three lines with one distinct vid prove a single voucher; three vouchers of one line each
  // would give 3 here.
  EXPECT_EQ(Conn().QueryValue(EX("SELECT COUNT(DISTINCT vid) FROM sal_quote WHERE sBillNo = 'BJ-009'")).toInt(), 1);
  EXPECT_EQ(Count("sal_quote", "sBillNo = 'BJ-009' AND sCustomerName = '上海东方贸易有限公司' AND dBillDate IS NOT NULL"), 3)
      << "the head of the first line completes the other two";
  EXPECT_EQ(FWindow->Grid()->_RowCount(), listed + 1) << "the quotation is listed once";

  // Again: 是 with 不再提示 at the first line, no question for the others.
  Dialogs.Clear();
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("报价单-三行.xlsx"));
    // Load raises the question, so the answer is queued after the file is open and before Load.
    // One answer is queued for three lines that all exist.
    AnswerOverwrite(true, true);
    loader.Load();
    EXPECT_EQ(loader.Grid()->_RowCount(), 0) << loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().toStdString();
  });
  EXPECT_EQ(FQuestions, 1);
  // The same sheet has now been loaded twice; lines added instead of replaced would make 6.
  EXPECT_EQ(Count("sal_quote", "sBillNo = 'BJ-009'"), 3) << "overwritten, not added";

  // 否 with 不再提示: every line declined.
  Dialogs.Clear();
  // The counter still holds 1 from the run before.
  FQuestions = 0;
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("报价单-三行.xlsx"));
    AnswerOverwrite(false, true);
    loader.Load();
    // Declined lines stay in the loader, in contrast to the overwritten ones above.
    ASSERT_EQ(loader.Grid()->_RowCount(), 3);
    loader.Grid()->Set_Row(3);
    EXPECT_EQ(loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString(), EX("当前记录已经存在。"));
  });
  EXPECT_EQ(FQuestions, 1);
}

// A function without a unique constraint skips the existence check: no
// question, every line goes to the voucher service as a new one. Lines the
// table's own key already holds are refused there, with the service's
// message in 装入状态, and the stored lines stay as they were.
TEST_P(QuoteImportTest, WithoutAUniqueConstraintEveryLineIsAdded) {
  TVelParameters global;
  // The test edits a parsed copy of the button parameters; the buttons see a change only after it
  // is written back with SetGlobalParamstr.
  global.SetStr(FWindow->ButtonManager()->GlobalParamstr());
  // Guards the premise: if the function named no unique key to begin with, taking it away below
  // would prove nothing.
  ASSERT_TRUE(TVelDataInfo::NamesUniqueKey(global.GetValue(EX("数据信息.唯一字符串")).toString()));
  // Two constraint texts that both have to count as naming no unique key: an empty one and a bare
  // condition without any field.
  for (const QString& none : {QString(), QStringLiteral(" WHERE 1 = 0 ")}) {
    SCOPED_TRACE(none.toStdString());
    // Each pass has to start without the quotation, otherwise the lines left by the pass before
    // would make the first import fail.
    Conn().Execute(EX("DELETE FROM sal_quote WHERE sBillNo = 'BJ-009'"));
    global.SetValue(EX("数据信息.唯一字符串"), none);
    FWindow->ButtonManager()->SetGlobalParamstr(global.Str());
    Press("装入", [&](Tfrm_sys_data_loader& loader) {
      loader.OpenFile(File("报价单-三行.xlsx"));
      loader.Load();
      EXPECT_EQ(loader.Grid()->_RowCount(), 0) << loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().toStdString();
    });
    EXPECT_EQ(Count("sal_quote", "sBillNo = 'BJ-009'"), 3);
    // Marks the stored lines. If the second import wrote over any of them, fewer than three would
    // still carry the 7 at the end.
    Conn().Execute(EX("UPDATE sal_quote SET nQty = 7 WHERE sBillNo = 'BJ-009'"));
    Press("装入", [&](Tfrm_sys_data_loader& loader) {
      loader.OpenFile(File("报价单-三行.xlsx"));
      loader.Load();
      ASSERT_EQ(loader.Grid()->_RowCount(), 3);
      // Every refused line needs a status of its own. Only its presence is checked, since the
      // wording comes from the service.
      for (int r = 1; r <= 3; ++r) {
        loader.Grid()->Set_Row(r);
        EXPECT_FALSE(loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().isEmpty()) << r;
      }
    });
    EXPECT_EQ(FQuestions, 0);
    EXPECT_EQ(Count("sal_quote", "sBillNo = 'BJ-009' AND nQty = 7"), 3) << "nothing overwritten";
  }
}

TEST_P(QuoteImportTest, AFunctionWithoutAHeadKeyGetsTheMessageAndNoLoader) {
  Tfrm_sys_maintain* products = Open(Demo, EX("基础资料-商品资料"));
  ASSERT_NE(products, nullptr);
  // Declared before the action that receives its address, so it is destroyed after it.
  TVelGridActionAdapter grid(products->Grid());
  TVelVoucherLoadFromExcel action;
  action.SetGlobalParamstr(Demo);
  action.SetFunctionSchema(products->FunctionSchema().get());
  action.SetDBGrid(&grid);
  action.SetGrantControl(false);
  Dialogs.Clear();
  QVariant rec;
  action.Execute(rec);
  EXPECT_EQ(Dialogs.Texts(), QStringList{EX("未在单据头上发现唯一性字段的定义，无法进行单据的装入。")});
  // The loader is a modal dialog, so a count of 0 shows that the refusal came before it was
  // opened.
  EXPECT_EQ(Dialogs.ModalCount(), 0);
}

// ---- the column choice ----------------------------------------------------------------------

class ExportColumnsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The mix matters: selectcol and sequence are expected in no choice, t_rid only for high
    // levels, and t_sNote is the one hidden column. The order here is the order expected in the
    // dialog.
    for (const auto& [field, title, visible] : {std::tuple{"selectcol", "√", true}, std::tuple{"sequence", "序号", true},
                                                std::tuple{"t_rid", "rid", true}, std::tuple{"t_sCode", "编号", true},
                                                std::tuple{"t_sNote", "备注", false}, std::tuple{"t_nQty", "数量", true}}) {
      TVelGridColumn c;
      c.FieldName = QString::fromLatin1(field);
      c.Title = EX(title);
      c.Visible = visible;
      FGrid.Columns() << c;
    }
  }
  // Packs the level into a parameter string, the form in which ConfigureExportColumns takes the
  // user's data.
  QVariant Level(int level) {
    TVelParameters g;
    g.SetValue(EX("用户信息.用户级别"), level);
    return g.Str();
  }
  // This fixture has no demo session behind it, so it brings its own recorder, new for each test.
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
};

TEST_F(ExportColumnsTest, SystemColumnsAboveLevelThreeHiddenOnesUnticked) {
  // The two sides of the limit: level 3 is not offered rid, level 4 is.
  for (const int level : {3, 4}) {
    SCOPED_TRACE(level);
    QStringList offered, ticked;
    // Starts as true so that the check after the call fails if the handler did not run.
    bool all = true;
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_export_excel_config*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), EX("Excel导出设置"));
      for (int i = 0; i < d->lstColumns->count(); ++i) {
        offered << d->lstColumns->item(i)->text();
        if (d->lstColumns->item(i)->checkState() == Qt::Checked) ticked << d->lstColumns->item(i)->text();
      }
      all = d->chkSelAll->isChecked();
      d->btnCancel->click();
      return d->result();
    });
    // Filled beforehand, so that a cancelled dialog that cleared or replaced the caller's list
    // would be noticed.
    QStringList chosen{QStringLiteral("kept")};
    EXPECT_FALSE(ConfigureExportColumns(Level(level), &FGrid, chosen));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("kept")}) << "取消 leaves the list";
    EXPECT_EQ(offered, level > 3 ? (QStringList{EX("rid"), EX("编号"), EX("备注"), EX("数量")})
                                 : (QStringList{EX("编号"), EX("备注"), EX("数量")}));
    // The hidden column is offered but not ticked, and this one open item is enough to keep the
    // select-all box off.
    EXPECT_FALSE(ticked.contains(EX("备注")));
    EXPECT_FALSE(all);
  }
}

TEST_F(ExportColumnsTest, SelectAllFollowsTheItemsAndAChoiceIsNeeded) {
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_export_excel_config*>(o);
    if (!d) return int(mrCancel);
    // Level 1 offers 编号, 备注 and 数量 as items 0 to 2. Only item 1 starts unticked, so ticking it has
    // to switch select-all on by itself.
    d->lstColumns->item(1)->setCheckState(Qt::Checked);  // 备注: now every item is ticked
    EXPECT_TRUE(d->chkSelAll->isChecked());
    d->chkSelAll->setChecked(false);
    for (int i = 0; i < d->lstColumns->count(); ++i) EXPECT_EQ(d->lstColumns->item(i)->checkState(), Qt::Unchecked);
    // Nothing is ticked at this point: OK must give the message and leave the dialog open, which
    // lets the handler go on with the same window.
    d->btnOk->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{EX("请选择需要进行导出的列。")});
    EXPECT_FALSE(d->result() == mrOk) << "the dialog stays";
    // Ticked from the back, item 2 before item 0, so the result can tell list order from the order
    // of ticking.
    d->lstColumns->item(2)->setCheckState(Qt::Checked);
    d->lstColumns->item(0)->setCheckState(Qt::Checked);
    d->btnOk->click();
    return d->result();
  });
  QStringList chosen;
  EXPECT_TRUE(ConfigureExportColumns(Level(1), &FGrid, chosen));
  // The list receives field names, not the titles shown in the dialog.
  EXPECT_EQ(chosen, (QStringList{QStringLiteral("t_sCode"), QStringLiteral("t_nQty")})) << "in list order";
}

// ---- exports of 商品资料 and 销售订单 --------------------------------------------------------------

class ListExportTest : public TVelExchangeDemoTest {
protected:
  QStringList Functions() const override { return {EX("基础资料-商品资料"), EX("销售管理-销售订单")}; }
  // The next save dialog answers File.
  void SaveAs(const QString& File) {
    Dialogs.QueueModal([File](QObject* o) {
      auto* d = qobject_cast<QFileDialog*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->selectFile(File);
      // No button is clicked here; the returned code alone stands for the confirmed dialog.
      return int(mrOk);
    });
  }
  // The next column choice keeps what it offers ticked.
  void KeepColumns() {
    Dialogs.QueueModal([](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_export_excel_config*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->btnOk->click();
      return d->result();
    });
  }
  // Reads the first sheet, title row included. A read error becomes a test failure and the rows
  // read so far are returned, so callers have to check the size before they index.
  QVector<QVector<QVariant>> Sheet(const QString& file) {
    QVector<QVector<QVariant>> rows;
    try {
      TVelXlsxReader reader(file);
      reader.OpenSheet(reader.SheetNames().value(0));
      int row = 0;
      QVector<QVariant> cells;
      while (reader.NextRow(row, cells)) rows << cells;
    } catch (const EVelError& e) {
      ADD_FAILURE() << e.Message().toStdString();
    }
    return rows;
  }
};

TEST_P(ListExportTest, ProductsToAWorkbookAndToXmlAndBack) {
  const QString xlsx = File("商品.xlsx");
  // The export asks for the columns first and for the file second, and the answers are queued in
  // that order.
  KeepColumns();
  SaveAs(xlsx);
  Click("导出");
  EXPECT_EQ(Dialogs.Texts(), QStringList{EX("数据保存完毕")});
  const auto sheet = Sheet(xlsx);
  // One row more than the grid for the titles. A wrong size stops the test here, before rows are
  // indexed.
  ASSERT_EQ(sheet.size(), FWindow->Grid()->_RowCount() + 1);
  EXPECT_TRUE(sheet[0].contains(EX("商品编号")));
  // indexOf gives -1 for a missing title, which the next line stops before it is used as a column.
  const int price = int(sheet[0].indexOf(EX("标准售价")));
  ASSERT_GE(price, 0);
  EXPECT_EQ(sheet[1].value(price).typeId(), QMetaType::Double) << "numbers stay numbers";

  // XML导出, two products deleted, XML装入 brings them back.
  const QString xml = File("商品.xml");
  // Drops the message of the workbook export, so that the check after the XML export sees only its
  // own.
  Dialogs.Clear();
  SaveAs(xml);
  Dialogs.QueueModal([](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    if (!p) return int(mrCancel);
    EXPECT_EQ(p->windowTitle(), EX("导出..."));
    // The export works inside the progress window; the handler has to start it, as returning a
    // code alone would write no rows.
    p->RunAction();
    return int(mrOk);
  });
  Click("XML导出");
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  QFile f(xml);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB18030\"?>")) << bytes.left(60).toStdString();
  const QDomDocument doc = VelParseXmlBytes(bytes);
  EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("items"));
  EXPECT_EQ(doc.documentElement().elementsByTagName(QStringLiteral("item")).count(), FWindow->Grid()->_RowCount());
  const QDomElement first = doc.documentElement().firstChildElement(QStringLiteral("item"));
  EXPECT_FALSE(first.firstChildElement(QStringLiteral("sCode")).isNull()) << "names without the table";
  EXPECT_TRUE(first.firstChildElement(QStringLiteral("rid")).isNull()) << "no system columns";
  EXPECT_TRUE(first.firstChildElement(QStringLiteral("selectcol")).isNull());

  // Both numbers are taken before the delete. The grid is not reloaded, so listed stays the number
  // of exported items.
  const int before = Products();
  const int listed = FWindow->Grid()->_RowCount();
  Conn().Execute(EX("DELETE FROM bas_product WHERE sCode IN ('SP0001', 'SP0002')"));
  ASSERT_EQ(Products(), before - 2);
  Press("XML装入", [&](Tfrm_sys_data_loader& loader) {
    auto* action = dynamic_cast<TVelLoadFromXml*>(FWindow->ButtonManager()->ActionOf(EX("XML装入")));
    ASSERT_NE(action, nullptr);
    // The file is handed to the action directly, so no file dialog has to be answered in the
    // loader.
    action->ReadXmlFile(xml, loader.Grid());
    loader.Load();
    // Only the two deleted products can be stored and leave the loader; with 10 listed, 8 would
    // stay as already existing.
    EXPECT_EQ(loader.Grid()->_RowCount(), listed - 2) << "the others are there already";
  });
  EXPECT_EQ(Products(), before);
  // The Chinese name has to survive the way through the GB18030 file unchanged.
  EXPECT_EQ(Products("sCode = 'SP0001' AND sName = '复印纸'"), 1);
}

// 取消 in the progress window of XML导出 after three rows: the file holds a
// whole document of those three rows in place of what was there before.
TEST_P(ListExportTest, XmlExportCancelledAfterThreeRowsIsAWholeDocument) {
  // With three rows or fewer the export would reach its end anyway, and 3 items would not prove
  // the cancel.
  ASSERT_GT(FWindow->Grid()->_RowCount(), 3);
  const QString xml = File("取消.xml");
  {
    // The block closes the old file, and so writes it out, before the export opens the same path.
    QFile old(xml);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));  // longer than the export: no tail may remain
  }
  SaveAs(xml);
  Dialogs.QueueModal([](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    if (!p) return int(mrCancel);
    QPushButton* cancel = nullptr;
    for (QPushButton* b : p->findChildren<QPushButton*>())
      if (b->text() == EX("取消")) cancel = b;
    EXPECT_NE(cancel, nullptr);
    QProgressBar* bar = p->findChild<QProgressBar*>();
    // Connected before RunAction, since the bar moves only during the run. The click comes from
    // within the export itself, when the bar reaches 3.
    QObject::connect(bar, &QProgressBar::valueChanged, p, [cancel](int v) {
      if (v == 3 && cancel) cancel->click();
    });
    p->RunAction();
    return int(mrCancel);
  });
  Click("XML导出");
  QFile f(xml);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QDomDocument doc = VelParseXmlBytes(f.readAll());
  EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("items"));
  EXPECT_EQ(doc.documentElement().elementsByTagName(QStringLiteral("item")).count(), 3);
}

TEST_P(ListExportTest, XmlOfTheFirstRowsIsAWholeDocument) {
  auto rows = TVelRecordset::Create();
  rows->AddField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean);
  rows->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  rows->AddField(QStringLiteral("t_x"), TVelFieldType::ftWideString, 40);
  rows->AddField(QStringLiteral("other_y"), TVelFieldType::ftWideString, 40);
  // The text holds <, & and >, which have to be escaped on writing to come back unchanged after
  // parsing.
  for (int i = 1; i <= 100; ++i) rows->AppendRecord({false, i, EX("<甲&乙> %1").arg(i), EX("y")});
  // Table t and a limit of 10 out of 100 rows: t_x becomes x, other_y keeps its name as it lacks
  // the prefix, and t_rid is left out.
  const QDomDocument doc = TVelSaveToXml::BuildDocument(*rows, QStringLiteral("t"), 10);
  const QDomDocument back = VelParseXmlBytes(VelXmlToBytes(doc));
  EXPECT_EQ(back.documentElement().elementsByTagName(QStringLiteral("item")).count(), 10);
  const QDomElement item = back.documentElement().firstChildElement();
  EXPECT_EQ(item.firstChildElement(QStringLiteral("x")).text(), EX("<甲&乙> 1"));
  EXPECT_EQ(item.firstChildElement(QStringLiteral("other_y")).text(), EX("y"));
  EXPECT_TRUE(item.firstChildElement(QStringLiteral("rid")).isNull());
}

TEST_P(ListExportTest, EveryLineOfTheListedOrdersInOneWorkbook) {
  FWindow = Open(Demo, EX("销售管理-销售订单"));
  ASSERT_NE(FWindow, nullptr);
  ASSERT_GT(FWindow->Grid()->_RowCount(), 0);
  const TVelRecordsetPtr& orders = FWindow->Grid()->DataSet();
  QStringList vids;
  // Recordset rows count from 0, unlike the rows of the grid.
  for (int r = 0; r < orders->RecordCount(); ++r) vids << orders->TextAt(r, orders->FieldIndex(QStringLiteral("sal_order_vid")));
  vids.removeDuplicates();  // the list shows the lines of each order
  // Ids are expected once each, in the order of their first line: lines with the ids 5, 5, 8 give
  // sal_order.vid IN (5, 8).
  EXPECT_EQ(TVelVoucherSaveToExcel::VoucherCondition(*orders, QStringLiteral("sal_order")),
            QStringLiteral("sal_order.vid IN (") + vids.join(QStringLiteral(", ")) + QLatin1Char(')'));
  const QString file = File("订单明细.xlsx");
  Dialogs.Clear();
  KeepColumns();
  SaveAs(file);
  Click("导出单据");
  EXPECT_EQ(Dialogs.Texts(), QStringList{EX("数据保存完毕")}) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The expected number comes from the detail table itself, by the same ids, and does not depend
  // on which lines the list shows.
  const int lines = Conn().QueryValue(EX("SELECT COUNT(*) FROM sal_order_detail WHERE vid IN (") + vids.join(QStringLiteral(", ")) +
                                      QLatin1Char(')')).toInt();
  EXPECT_EQ(Sheet(file).size(), lines + 1);
}

TEST(VoucherCondition, OnlyWholeNumbersOfTheListReachTheCondition) {
  auto rows = TVelRecordset::Create();
  rows->AddField(QStringLiteral("t_vid"), TVelFieldType::ftWideString, 20);
  // A text field lets unsuitable values in: the second 3 is dropped as a duplicate, the fourth and
  // the empty one because they are no whole numbers, which leaves 3 and 7.
  for (const char* v : {"3", "7", "3", "1 OR 1=1", ""}) rows->AppendRecord({QString::fromLatin1(v)});
  EXPECT_EQ(TVelVoucherSaveToExcel::VoucherCondition(*rows, QStringLiteral("t")), QStringLiteral("t.vid IN (3, 7)"));
  // The cloned structure has the field but no records, and then no condition at all is expected
  // instead of an empty IN list.
  EXPECT_EQ(TVelVoucherSaveToExcel::VoucherCondition(*rows->CloneStructure(), QStringLiteral("t")), QString());
}

// TEST_P bodies run only for suites instantiated like this. The TEST_F and TEST cases above need
// no such line.
VEL_INSTANTIATE_DB_TEST(QuoteImportTest);
VEL_INSTANTIATE_DB_TEST(ListExportTest);

}  // namespace
