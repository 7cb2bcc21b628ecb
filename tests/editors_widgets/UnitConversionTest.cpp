// The quantity dialogs and the connection dialog on their own: totals over
// the conversion rules, the key rules of quantity cells (typed and pasted),
// the package dialog at rate 0, and connection strings written, read back
// and cancelled without ever carrying a password.
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "definitions/VelEditUtils.h"
#include "editors/widgets/VelConnectionStringEditor.h"
#include "editors/widgets/sys_connection_string_frm.h"
#include "editors/widgets/sys_unit_convertion_frm.h"
#include "editors/widgets/sys_uom_convert_frm.h"
#include "platform/ado/VelConnection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace UnitConversionTest {

// Drives the quantity, package and connection dialogs by filling their edits and reading the
// results back through the dialogs' own methods. Rules turns unit and rate pairs into the
// recordset the conversion dialog takes, and TValues plays the record that the connection string
// action reads and writes. Where a message or a modal dialog is expected, a TVelDialogRecorder is
// created first to collect the texts or to answer the dialog. Chinese captions are UTF-8 literals
// that pass through SU before they are compared.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Each pair becomes one row, with its values in the order the fields were added. The order of the
// pairs is the order of the grid rows the tests address: {"个", 1}, {"箱", 12} puts 个 in row 0 and 箱
// in row 1.
TVelRecordsetPtr Rules(const QList<std::pair<const char*, double>>& rules) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sUnit"), TVelFieldType::ftWideString, 10);
  rs->AddField(QStringLiteral("nRate"), TVelFieldType::ftFloat, 0);
  for (const auto& [unit, rate] : rules) rs->AppendRecord({SU(unit), rate});
  return rs;
}

// A record editor of plain values, for the actions that only read and
// write their edit.
class TValues : public IVelRecordEditor {
public:
  bool HasEdit(const QString& Name) const override { return Values.contains(Name); }
  QVariant GetValue(const QString& Name) const override { return Values.value(Name); }
  void SetValue(const QString& Name, const QVariant& Value) override {
    Values[Name] = Value;
    // Counts a write even when the stored value stays the same, so a string written back unchanged
    // can be told from no write at all.
    ++Writes;
  }
  QVariantMap Values;
  int Writes = 0;
};

}  // namespace UnitConversionTest

using namespace UnitConversionTest;

// With rates 1 and 12, typing 3 and 2 gives 3 × 1 + 2 × 12 = 27, and -1 and 0.5 give -1 + 6 = 5.
// An empty cell or a lone "-" adds 0. The total is named in the first row's unit, also when that
// row's rate is not 1: 2 at rate 1000 reads 2000 千克.
TEST(UnitConversion, TheTotalIsQuantityTimesRateOverEveryRow) {
  struct {
    QList<std::pair<const char*, double>> rules;
    double value;
    QStringList typed;  // quantity per row, "" leaves the cell
    QString total;
  } cases[] = {
      {{{"个", 1}}, 5, {}, SU("总数量：5 个")},
      {{{"千克", 1000}}, 2, {}, SU("总数量：2000 千克")},
      {{{"个", 1}, {"箱", 12}}, 0, {SU("3"), SU("2")}, SU("总数量：27 个")},
      {{{"个", 1}, {"箱", 12}}, 0, {SU("-1"), SU("0.5")}, SU("总数量：5 个")},
      {{{"个", 1}, {"箱", 12}}, 0, {SU(""), SU("-")}, SU("总数量：0 个")},
  };
  for (const auto& c : cases) {
    Tfrm_sys_unit_convertion f;
    // The rules and the starting quantity are set before FormInit; rows, cells and total are read
    // only after it.
    f.SetConvertRules(Rules(c.rules));
    f.SetValue(c.value);
    f.FormInit();
    // Fatal on purpose: the next line dereferences the edit of each row it fills.
    ASSERT_EQ(f.sgList->rowCount(), c.rules.size());
    // setText emits textChanged but not textEdited. The label is read with no further call, so the
    // total has to follow changes made by code as well as typing.
    for (int r = 0; r < c.typed.size(); ++r) f.QuantityEdit(r)->setText(c.typed.at(r));
    EXPECT_EQ(f.lblTotal->text(), c.total);
  }
  Tfrm_sys_unit_convertion f;
  f.SetConvertRules(Rules({{"个", 1}, {"箱", 12}}));
  f.SetValue(0);
  f.FormInit();
  EXPECT_EQ(f.windowTitle(), SU("单位换算"));
  EXPECT_TRUE(f.QuantityEdit(0)->text().isEmpty()) << "a quantity of 0 leaves the cells empty";
  EXPECT_TRUE(f.QuantityEdit(1)->text().isEmpty());
  EXPECT_EQ(f.sgList->columnWidth(0), 60);
  EXPECT_EQ(f.sgList->columnWidth(2), 120);
  EXPECT_EQ(f.sgList->horizontalHeaderItem(2)->text(), SU("计量数量"));
}

TEST(UnitConversion, QuantityCellsTakeOnlyWhatTheKeyRulesAllow) {
  const struct {
    // The text already in the cell. The rule sees no cursor position, so "-" is refused in "1"
    // even though it could be meant for the front.
    const char* cell;
    char key;
    bool allowed;
  } keys[] = {
      {"", '-', true},   {"1", '-', false}, {"-", '-', false}, {"", '.', true},   {"1.5", '.', false},
      {"12", '.', true}, {"", '7', true},   {"1.", '0', true},  {"", 'a', false},  {"1", ' ', false},
      {"1", '\b', true}, {"", '+', false},  {"1", 'e', false},
  };
  for (const auto& k : keys)
    EXPECT_EQ(VelQuantityKeyAllowed(SU(k.cell), QChar(k.key)), k.allowed) << k.cell << " + " << int(k.key);

  // Pasted text passes only when it could have been typed.
  TVelQuantityValidator v;
  // Half-typed texts such as "-" and "12." must be Acceptable, not Intermediate: a QLineEdit holds
  // back editingFinished while its text is only Intermediate.
  for (const char* ok : {"", "-", "-1.5", "12.", ".5", "007"}) {
    QString t = SU(ok);
    int pos = 0;
    EXPECT_EQ(v.validate(t, pos), QValidator::Acceptable) << ok;
  }
  for (const char* bad : {"1-2", "1.2.3", "12a", "--1", "1e3", " 1", "1,000"}) {
    // validate takes the text and the position by non-const reference, so each call needs
    // variables of its own.
    QString t = SU(bad);
    int pos = 0;
    EXPECT_EQ(v.validate(t, pos), QValidator::Invalid) << bad;
  }
  Tfrm_sys_unit_convertion f;
  f.SetConvertRules(Rules({{"个", 1}}));
  f.FormInit();
  QLineEdit* e = f.QuantityEdit(0);
  ASSERT_TRUE(e && e->validator());
  // The validator lets a lone "-" stand, so the conversion to a number has to cope with it.
  for (const char* text : {"-", "abc"}) EXPECT_EQ(VelQuantityValue(SU(text)), 0.0) << "no number counts as 0";
}

TEST(UomConvert, PackagesAtTheRecordsRateAndAtRateZero) {
  const struct {
    // Packages are quantity / rate and go back as packages × rate: 24 / 12 = 2, then 3 × 12 = 36;
    // 10 / 2.5 = 4, then 1.5 × 2.5 = 3.75. Rate 0 cannot divide, so the number passes through
    // unchanged.
    double rate, quantity, packages;
    const char* typed;
    double after;
  } cases[] = {
      {12, 24, 2, "3", 36},
      {0, 5, 5, "7", 7},  // rate 0: the quantity is the package quantity, both ways
      {2.5, 10, 4, "1.5", 3.75},
  };
  for (const auto& c : cases) {
    Tfrm_sys_uom_convert f;
    f.Fill(SU("箱"), SU("12个/箱"), c.rate, c.quantity);
    EXPECT_DOUBLE_EQ(f.PkgQty(), c.packages) << c.rate;
    f.flt_nPkgQty->setText(SU(c.typed));
    EXPECT_DOUBLE_EQ(f.Quantity(), c.after) << c.rate;
  }
}

TEST(ConnectionDialog, BothFormsAreWrittenAndReadBackWithoutAPassword) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_connection_string f;
  f.SetServer(false);
  f.edtFile->setText(QStringLiteral("/srv/suites/demo.mdb"));
  const QString file = f.ConnectionString();
  EXPECT_EQ(VelParseConnectionString(file).FileName, QStringLiteral("/srv/suites/demo.mdb"));

  // The same dialog is switched over with its file name still filled in; the string must now come
  // from the server fields alone.
  f.SetServer(true);
  f.edtHost->setText(QStringLiteral("db.example"));
  f.spnPort->setValue(5433);
  f.edtDatabase->setText(QStringLiteral("velmor"));
  f.edtUser->setText(QStringLiteral("clerk"));
  f.edtPassword->setText(QStringLiteral("s3cret"));
  EXPECT_EQ(f.edtPassword->echoMode(), QLineEdit::Password);
  const QString server = f.ConnectionString();
  EXPECT_FALSE(server.contains(QStringLiteral("s3cret")));
  // Looks for the key as well as the value, so even an empty "Password=" would fail.
  EXPECT_FALSE(server.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
  const TVelConnectionInfo info = VelParseConnectionString(server);
  EXPECT_EQ(info.Engine, TVelDbEngine::dePostgreSQL);
  EXPECT_EQ(info.Host, QStringLiteral("db.example"));
  EXPECT_EQ(info.Port, 5433);
  EXPECT_EQ(info.Database, QStringLiteral("velmor"));
  EXPECT_EQ(info.User, QStringLiteral("clerk"));

  // Read back into a fresh dialog: the same fields, the same string.
  for (const QString& s : {file, server}) {
    Tfrm_sys_connection_string g;
    g.SetConnectionString(s);
    EXPECT_EQ(g.ConnectionString(), s);
  }
  // An old string's password is dropped, not shown.
  Tfrm_sys_connection_string old;
  old.SetConnectionString(server + QStringLiteral(";Password=old"));
  EXPECT_TRUE(old.edtPassword->text().isEmpty());
  // Equality with the string before the suffix shows that the key goes too, not just its value.
  EXPECT_EQ(old.ConnectionString(), server);

  // Empty or ";" fields are refused before anything is written.
  Tfrm_sys_connection_string h;
  h.SetServer(true);
  EXPECT_EQ(h.CheckFields(), SU("请输入服务器。"));
  h.SetServer(false);
  // ";" separates the parts of a connection string. Let through, this name would be read back as
  // the file a.mdb plus a separate Mode entry.
  h.edtFile->setText(QStringLiteral("a.mdb;Mode=Share"));
  EXPECT_EQ(h.CheckFields(), SU("帐套文件中不能有“;”。"));
  h.btnOK->click();
  EXPECT_EQ(h.result(), 0);
}

TEST(ConnectionDialog, TestConnectionTriesTheFile) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("suite.db"));
  TVelOpenOptions create;
  // Lets Open create the file. missing.db is never created, so the second try has nothing to open.
  create.CreateFile = true;
  TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, create);
  Tfrm_sys_connection_string f;
  f.SetServer(false);
  f.edtFile->setText(file);
  EXPECT_TRUE(f.TestConnection());
  f.edtFile->setText(dir.filePath(QStringLiteral("missing.db")));
  EXPECT_FALSE(f.TestConnection());
  ASSERT_EQ(dialogs.Texts().size(), 2);
  EXPECT_EQ(dialogs.Texts().at(0), SU("测试连接成功。"));
  EXPECT_TRUE(dialogs.Texts().at(1).startsWith(SU("测试连接失败：")));
}

TEST(ConnectionStringEditor, CancelWritesTheStringBackAndOkTheNewOne) {
  TVelDialogRecorder dialogs;
  TVelEditInfo edit;
  edit.SetName(QStringLiteral("sConnection"));
  TValues values;
  TVelConnectionStringEditor action;
  // The action is handed pointers to locals. They are declared before it and therefore outlive it.
  action.SetEditor(&values);
  action.SetEditInfo(&edit);
  const QString server = VelBuildSqlServerConnectionString(QStringLiteral("h"), 0, QStringLiteral("d"), QStringLiteral("u"));
  // Cancel writes the old string back without its password, and writes nothing when there was
  // none. OK writes the string built from the fields, here with host h replaced by h2 and again
  // without the typed password.
  const struct {
    QString initial;
    bool ok;
    QString written;  // "<none>": nothing written
  } cases[] = {
      {server, false, server},
      {server + QStringLiteral(";Password=x"), false, server},
      {QString(), false, QStringLiteral("<none>")},
      {server, true, VelBuildSqlServerConnectionString(QStringLiteral("h2"), 0, QStringLiteral("d"), QStringLiteral("u"))},
  };
  for (const auto& c : cases) {
    // Goes straight into the map, past SetValue, so that preparing a case is not counted as a
    // write.
    values.Values[QStringLiteral("sConnection")] = c.initial;
    values.Writes = 0;
    // Queued before Execute, which opens the dialog. The handler's return value serves as the
    // dialog's result, and c may be captured by reference because the handler runs within this
    // pass of the loop.
    dialogs.QueueModal([&c](QObject* d) {
      auto* f = qobject_cast<Tfrm_sys_connection_string*>(d);
      // An ASSERT cannot be used here, since it returns void from a lambda that returns int; the
      // next line leaves with mrCancel instead.
      EXPECT_TRUE(f);
      if (!f || !c.ok) return int(mrCancel);
      f->edtHost->setText(QStringLiteral("h2"));
      f->edtPassword->setText(QStringLiteral("pw"));
      f->btnOK->click();
      return f->result();
    });
    action.Execute();
    if (c.written == QStringLiteral("<none>")) {
      EXPECT_EQ(values.Writes, 0);
    } else {
      EXPECT_EQ(values.Values.value(QStringLiteral("sConnection")).toString(), c.written) << c.initial.toStdString();
    }
  }
}
