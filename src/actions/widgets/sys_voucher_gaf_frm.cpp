/*
 * Edits one voucher at a time in a dialog. FormInit builds the head and lines editors and has to
 * run before a voucher is loaded or saved. LoadVoucher queries the rows, folds them into the
 * session values and fills both editors; Save goes the other way, sends both editors' values to
 * the server, updates the function's grid and loads the voucher again. FVid (-1 while the voucher
 * is not stored) and FStamp tie the two together. Stepping, starting a new voucher and closing
 * pass through AskToSave first. TVelEntryLook supplies the texts and buttons, so other dialogs can
 * share the code.
 */
#include "actions/widgets/sys_voucher_gaf_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelToolBarConfig.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString VgText(const char* utf8) { return QString::fromUtf8(utf8); }

QString Location(const TVelParameters& Global) { return Global.GetValue(VgText("帐套信息.帐套位置")).toString(); }

int Info(const QString& text) { return VelDialogs::MessageBox(text, VgText("信息"), TVelMsgIcon::Information, mbOK); }

// Before the report library installs its printer nothing prints.
class TVelNoVoucherPrinter : public IVelVoucherPrinter {
public:
  void Print(const TVelFunctionSchema*, const QVariant&, const QVariant&, const QVariant&) override {}
};

TVelNoVoucherPrinter NoPrinter;
// Starts at the silent printer and falls back to it, so PrintVoucher can call through the pointer
// without a null test.
IVelVoucherPrinter* Printer = &NoPrinter;

}  // namespace

IVelVoucherPrinter* VelVoucherPrinter() { return Printer; }

// Null puts the silent printer back. The pointer is borrowed: the installed printer has to live
// until another one replaces it.
IVelVoucherPrinter* VelSetVoucherPrinter(IVelVoucherPrinter* APrinter) {
  IVelVoucherPrinter* previous = Printer;
  Printer = APrinter ? APrinter : &NoPrinter;
  return previous;
}

// A function-local static, because each dialog keeps a reference to its look instead of a copy.
// The button rows must stay in the order of the constructor's actions array, which pairs them by
// index.
const TVelEntryLook& TVelEntryLook::Voucher() {
  static const TVelEntryLook look{"单据录入",
                                  "frm_sys_voucher_gaf",
                                  {{"上一单", "tbPrior"},
                                   {"下一单", "tbNext"},
                                   {"新单", "tbNew"},
                                   {"保存", "tbSave"},
                                   {"删除", "tbDelete"},
                                   {"打印", "tbPrint"},
                                   {"关闭", "tbClose"}},
                                  true,
                                  true,
                                  "当前单据没有明细信息，无法保存。",
                                  "单据保存成功。",
                                  "当前单据已经改变，是否保存？",
                                  "当前单据已经改变，需要保存后才能打印，现在是否保存？",
                                  "当前单据没有明细信息，无法打印。"};
  return look;
}

// The null pairs hold the places of the missing buttons, so that 保存 keeps index 3, 删除 index 4 and
// 关闭 index 6. The two print texts are empty because this look has no print button.
const TVelEntryLook& TVelEntryLook::Entry() {
  static const TVelEntryLook look{"单据录入",
                                  "frm_sys_entry_gaf",
                                  {{nullptr, nullptr},
                                   {nullptr, nullptr},
                                   {nullptr, nullptr},
                                   {"保存", "btn_save"},
                                   {"删除", "btn_delete"},
                                   {nullptr, nullptr},
                                   {"关闭", "btn_cancel"}},
                                  false,
                                  true,
                                  "没有明细信息，无法保存。",
                                  "保存成功。",
                                  "当前信息已经改变，是否保存？",
                                  "",
                                  ""};
  return look;
}

Tfrm_sys_voucher_gaf::Tfrm_sys_voucher_gaf(QWidget* AOwner) : Tfrm_sys_voucher_gaf(AOwner, TVelEntryLook::Voucher()) {}

// Builds the bare controls. The editors wait for FormInit, since they need the global values, the
// dictionary cache and the schema that the caller sets after construction.
Tfrm_sys_voucher_gaf::Tfrm_sys_voucher_gaf(QWidget* AOwner, const TVelEntryLook& Look) : TVelSessionDialog(AOwner), FLook(Look) {
  SetDialogLook(VgText(Look.Caption), QString::fromLatin1(Look.ObjectName));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FToolBar = new QToolBar(this);
  FToolBar->setObjectName(QStringLiteral("tbButtons"));
  QAction** actions[] = {&tbPrior, &tbNext, &tbNew, &tbSave, &tbDelete, &tbPrint, &tbClose};
  // Runs parallel to the actions array. 保存 and 关闭 are null here because Save takes an argument and
  // closing goes through reject(); both are connected separately below.
  void (Tfrm_sys_voucher_gaf::*runs[])() = {&Tfrm_sys_voucher_gaf::PriorVoucher, &Tfrm_sys_voucher_gaf::NextVoucher,
                                             &Tfrm_sys_voucher_gaf::NewVoucher,   nullptr,
                                             &Tfrm_sys_voucher_gaf::DeleteLine,   &Tfrm_sys_voucher_gaf::PrintVoucher,
                                             nullptr};
  for (int i = 0; i < 7; ++i) {
    // A button left out keeps its tb... member null, which is why the later code tests each action
    // before using it.
    if (!Look.Buttons[i][0]) continue;
    QAction* a = FToolBar->addAction(VgText(Look.Buttons[i][0]));
    a->setObjectName(QString::fromLatin1(Look.Buttons[i][1]));
    *actions[i] = a;
    if (runs[i]) connect(a, &QAction::triggered, this, [this, run = runs[i]] { (this->*run)(); });
  }
  if (tbClose) {
    tbClose->setToolTip(VgText("关闭本操作画面"));
    connect(tbClose, &QAction::triggered, this, [this] { reject(); });
  }
  if (tbSave) connect(tbSave, &QAction::triggered, this, [this] { Save(true); });
  layout->addWidget(FToolBar);
  FTitle = new QLabel(this);
  FTitle->setObjectName(QStringLiteral("pnl_title"));
  FTitle->setAlignment(Qt::AlignCenter);
  QFont bold = FTitle->font();
  bold.setBold(true);
  bold.setPixelSize(21);
  FTitle->setFont(bold);
  layout->addWidget(FTitle);
  FTop = new QFrame(this);
  FTop->setObjectName(QStringLiteral("pnl_top"));
  FHeadPanel = new QFrame(FTop);
  FHeadPanel->setObjectName(QStringLiteral("pnl_head"));
  FHeadPanel->move(12, 5);
  layout->addWidget(FTop);
  FDetailPanel = new QFrame(this);
  FDetailPanel->setObjectName(QStringLiteral("pnl_detail"));
  layout->addWidget(FDetailPanel, 1);
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("Timer1"));
  FTimer->setInterval(100);
  // The timer stops itself at its first tick, so the focus moves once per show. An EVelError from
  // setting the focus is dropped here and does not leave the slot.
  connect(FTimer, &QTimer::timeout, this, [this] {
    FTimer->stop();
    try {
      if (FVoucherHead) FVoucherHead->SetFocus();
    } catch (const EVelError&) {
    }
  });
}

// The editors go before the panels they built their controls on.
Tfrm_sys_voucher_gaf::~Tfrm_sys_voucher_gaf() {
  FToolBarConfig.reset();
  FVoucherDetail.reset();
  FVoucherHead.reset();
}

// The order matters: the table name comes first because queries and field prefixes are built from
// it, and each editor gets its global values, dictionaries, schema and callback before its
// Initialize().
void Tfrm_sys_voucher_gaf::FormInit() {
  TVelSessionDialog::FormInit();
  FTableName = FGlobalParam.GetValue(VgText("数据信息.表名")).toString().trimmed();
  // Head and lines ask each other for the values their formulas name.
  FVoucherHead = std::make_unique<TVelFlatEditor>(FHeadPanel, FormInfo());
  FVoucherHead->SetGlobalParamstr(GlobalParamstr());
  FVoucherHead->SetDataDicManager(DataDicManager());
  if (FunctionSchema) FVoucherHead->SetFunctionSchema(FunctionSchema);
  // The lines do not exist yet while the head initialises, so the callback has to cope with a null
  // editor and then answers an empty value.
  FVoucherHead->SetOnQueryParameter([this] { return FVoucherDetail ? FVoucherDetail->SessionParamstr() : QVariant(); });
  FVoucherHead->Initialize();
  FVoucherDetail = CreateDetail(FDetailPanel);
  FVoucherDetail->SetGlobalParamstr(GlobalParamstr());
  FVoucherDetail->SetDataDicManager(DataDicManager());
  if (FunctionSchema) FVoucherDetail->SetFunctionSchema(FunctionSchema);
  FVoucherDetail->SetOnQueryParameter([this] { return FVoucherHead ? FVoucherHead->SessionParamstr() : QVariant(); });
  FVoucherDetail->Initialize();
  FVoucherHead->Reset();
  // The head panel sits at (12, 5), so 10 and 24 leave the same margin on the opposite sides. A
  // head 900 wide gives a dialog of 924; one of 500 gives the minimum of 800.
  FTop->setFixedHeight(FHeadPanel->height() + 10);
  const int width = std::max(800, FHeadPanel->width() + 24);
  resize(width, 600);
  setMinimumSize(800, 600);
  const QString shown = FGlobalParam.GetValue(VgText("功能信息.显示名称")).toString();
  // Keeps the text after the last backslash: "A\B" is shown as "B". Without a backslash
  // lastIndexOf gives -1, so mid(0) keeps the whole name.
  FTitle->setText(shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1));
  if (FLook.StyledToolBar) {
    FToolBarConfig = std::make_unique<TVelToolBarConfig>(FToolBar);
    FToolBarConfig->Config();
  }
  AfterCreateControls();
}

// Null when no grid was set or when the grid object is of another class; navigation is then
// switched off.
TVelDBGridEh* Tfrm_sys_voucher_gaf::Grid() const {
  return DBGrid ? dynamic_cast<TVelDBGridEh*>(DBGrid->GridObject()) : nullptr;
}

// The caller's head values go in first, so that the condition and the operation name set
// afterwards decide. Session is handed back as well because the printer needs the same values.
// Only an answer of 1 counts as success.
bool Tfrm_sys_voucher_gaf::QueryRows(qint64 AVid, const QVariant& Head, QVariant& Session, QVariant& Rows) {
  TVelParameters session;
  session.AddParamstr(Head);
  // The id is a number the dialog holds, never text from elsewhere.
  session.SetValue(VgText("wherestr"), VgText("WHERE %1.vid = %2").arg(FTableName).arg(AVid));
  session.SetValue(VgText("会话信息.操作名称"), VgText("查询"));
  Session = session.Str();
  Tcio_sys_data proxy(Location(FGlobalParam));
  int rstno = 0;
  QString rststr;
  return proxy.query(GlobalParamstr(), QVariant(), Session, rstno, rststr, Rows) == 1;
}

void Tfrm_sys_voucher_gaf::LoadVoucher(qint64 AVid) {
  SetReadOnly(false);
  // Null values empty the head and the lines. Insert mode is not touched on this path, so a caller
  // who wants a new voucher sets it separately.
  if (AVid == -1) {
    SetSessionParamstr(QVariant());
    SetRecordset(QVariant());
    FVid = -1;
    FStamp = QVariant();
    return;
  }
  QVariant session, rows;
  if (!QueryRows(AVid, QVariant(), session, rows)) return;
  // One row per line with the head repeated: the set ends with the head
  // and the last line's values, under the names without "<table>_".
  FSessionParam.Clear();
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  const QString prefix = FTableName + QLatin1Char('_');
  qint64 stamp = -1;
  if (rs) {
    for (int r = 0; r < rs->RecordCount(); ++r) {
      for (int f = 0; f < rs->FieldCount(); ++f) {
        QString name = rs->FieldDef(f).Name;
        // With the table "T" the field "T_vid" becomes "vid", the name DoSetSessionParamstr looks
        // for. A field with another table's prefix keeps its full name.
        if (name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
        const QVariant value = rs->ValueAt(r, f);
        FSessionParam.SetValue(name, value);
        // Each row can carry its own stamp and the highest one stands for the voucher: 5, 9 and 7
        // give 9. If no row has one, stamp stays -1 and FStamp becomes empty.
        if (name.compare(QLatin1String("hSeqStamp"), Qt::CaseInsensitive) == 0 && !VarIsEmptyOrNull(value))
          stamp = std::max(stamp, value.toLongLong());
      }
    }
  }
  SetSessionParamstr(FSessionParam.Str());
  SetRecordset(rows);
  // Set after SetSessionParamstr, which derives FVid from the values and ends at -1 when they hold
  // no vid, as with an empty answer.
  FVid = AVid;
  FStamp = stamp >= 0 ? QVariant(stamp) : QVariant();
  SetInsertMode(false);
  // Filling the editors must not count as a change by the user, so the flags are cleared after
  // both have their values.
  FVoucherHead->SetChanged(false);
  FVoucherDetail->SetChanged(false);
}

// Called from FormInit and not from the constructor, so that the override of a derived dialog is
// reached.
std::unique_ptr<TVelBaseEditor> Tfrm_sys_voucher_gaf::CreateDetail(QWidget* Panel) {
  return std::make_unique<TVelGridEditor>(Panel, FormInfo());
}

// Null when an override of CreateDetail made another kind of editor. The row methods below then do
// nothing or answer empty, so such a dialog has to override them too.
TVelGridEditor* Tfrm_sys_voucher_gaf::VoucherDetail() const { return dynamic_cast<TVelGridEditor*>(FVoucherDetail.get()); }

QVariant Tfrm_sys_voucher_gaf::DetailRows() const { return VoucherDetail() ? VoucherDetail()->Recordset() : QVariant(); }

void Tfrm_sys_voucher_gaf::SetDetailRows(const QVariant& Rows) {
  if (VoucherDetail()) VoucherDetail()->SetRecordset(Rows);
}

void Tfrm_sys_voucher_gaf::SetDetailReadOnly(bool Value) {
  if (VoucherDetail()) VoucherDetail()->SetReadOnly(Value);
}

QVariant Tfrm_sys_voucher_gaf::Recordset() const { return FVoucherDetail ? DetailRows() : QVariant(); }

// The sort is set on the recordset taken from Value, and then Value itself is passed on. The order
// reaches the lines because both are expected to be the same recordset.
void Tfrm_sys_voucher_gaf::SetRecordset(const QVariant& Value) {
  if (!FVoucherDetail) return;
  const TVelRecordsetPtr rows = VarToRecordset(Value);
  if (!rows) {
    SetDetailRows(QVariant());
    return;
  }
  // The lines in their order: the lines' own table first (head and line
  // tables), else the voucher's table.
  QStringList order;
  for (int i = 0; i < FVoucherDetail->EditInfoCount(); ++i) {
    const QString table = FVoucherDetail->GetEditInfo(i)->TableName();
    if (!table.isEmpty() && !order.contains(table + QStringLiteral("_orderno"), Qt::CaseInsensitive))
      order << table + QStringLiteral("_orderno");
  }
  order << FTableName + QStringLiteral("_orderno");
  // The first field that the rows have decides, and the rest are ignored. With L_orderno and
  // T_orderno listed, rows that have only T_orderno are sorted by that. If none is there, the rows
  // keep the order they came in.
  for (const QString& field : order) {
    if (!rows->HasField(field)) continue;
    rows->SetSort(field + QStringLiteral(" ASC"));
    break;
  }
  SetDetailRows(Value);
}

// Rows with state 0 and blank rows are left out. A voucher of blank rows therefore counts 0, which
// makes Save and PrintVoucher refuse it and IsModified answer false.
int Tfrm_sys_voucher_gaf::LineCount() const {
  const TVelGridEditor* lines = VoucherDetail();
  if (!lines) return 0;
  int count = 0;
  for (int r = 0; r < lines->DataSet()->RecordCount(); ++r)
    if (lines->RowState(r) != 0 && !lines->RowIsEmpty(r)) ++count;
  return count;
}

// A changed head without lines does not count, because Save would refuse to store it anyway.
bool Tfrm_sys_voucher_gaf::IsModified() const {
  return LineCount() > 0 && ((FVoucherHead && FVoucherHead->Changed()) || (FVoucherDetail && FVoucherDetail->Changed()));
}

// Switching on forgets the id and the stamp, so the next Save sends a new voucher. Switching off
// clears just the flag, which lets LoadVoucher call it after setting both.
void Tfrm_sys_voucher_gaf::SetInsertMode(bool Value) {
  FInsertMode = Value;
  if (Value) {
    FVid = -1;
    FStamp = QVariant();
  }
}

void Tfrm_sys_voucher_gaf::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FTop->setEnabled(!Value);
  if (FVoucherDetail) SetDetailReadOnly(Value);
  for (QAction* a : {tbNew, tbSave, tbDelete})
    if (a) a->setEnabled(!Value);
  UpdateNavigation();
}

QVariant Tfrm_sys_voucher_gaf::GetSessionParamstr() { return FVoucherHead ? FVoucherHead->SessionParamstr() : QVariant(); }

void Tfrm_sys_voucher_gaf::DoSetSessionParamstr(const QVariant& Value) {
  if (!FVoucherHead) return;
  // An invalid, Null or empty text value all mean "no voucher": the head is reset and the id goes
  // back to -1.
  if (!Value.isValid() || VarIsNull(Value) || (Value.typeId() == QMetaType::QString && Value.toString().isEmpty())) {
    FVoucherHead->Reset();
    FVid = -1;
    return;
  }
  FSessionParam.SetStr(Value);
  FVoucherHead->SetSessionParamstr(Value);
  bool ok = false;
  // The id is read through its text, so a number and a numeric text both work. A missing or
  // unreadable vid gives -1.
  const qint64 v = FSessionParam.GetValue(QStringLiteral("vid")).toString().toLongLong(&ok);
  FVid = FSessionParam.Exists(QStringLiteral("vid")) && ok ? v : -1;
}

// Checks come before anything is sent, and each early return leaves the editors, the changed flags
// and the insert mode as they were, so the user can correct the voucher and save again.
bool Tfrm_sys_voucher_gaf::Save(bool ShowMessage) {
  if (!FVoucherHead || !FVoucherDetail) return false;
  if (!FVoucherHead->Validate() || !FVoucherDetail->Validate()) return false;
  if (LineCount() == 0) {
    Info(VgText(FLook.NoRowsToSave));
    return false;
  }
  Tcio_sys_voucher proxy(Location(FGlobalParam));
  FSessionParam.Clear();
  FSessionParam.AddParamstr(FVoucherHead->SessionParamstr());
  FSessionParam.AddParamstr(FVoucherDetail->SessionParamstr());
  // Set after the editors' values have been added, so that the dialog's own id, stamp and
  // operation decide. New and existing vouchers go out under the same operation name; the vid, -1
  // for a new one, sets them apart.
  FSessionParam.SetValue(QStringLiteral("vid"), FVid);
  // The stamp the voucher was read with: the server refuses the save when
  // someone stored the voucher since.
  FSessionParam.SetValue(QStringLiteral("hSeqStamp"), FVid == -1 ? QVariant() : FStamp);
  FSessionParam.SetValue(VgText("会话信息.操作名称"), VgText("增加"));
  FSessionParam.SetValue(VgText("会话信息.操作表名"), FTableName);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.Save(GlobalParamstr(), DetailRows(), FSessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  FVoucherHead->RefreshDataDics();
  FVoucherDetail->RefreshDataDics();
  FVoucherHead->SetChanged(false);
  FVoucherDetail->SetChanged(false);
  const TVelRecordsetPtr head = VarToRecordset(rstrs);
  if (FInsertMode) {
    if (DBGrid && head && !head->IsEmpty()) DBGrid->GridAppendRecord(rstrs);
    FInsertMode = false;
    // The id given to a new voucher comes from the first answered row. It has to be taken before
    // the reload, since LoadVoucher(-1) would show an empty voucher.
    if (head && !head->IsEmpty() && head->HasField(FTableName + QStringLiteral("_vid"))) {
      head->First();
      FVid = head->AsInteger(FTableName + QStringLiteral("_vid"));
    }
  } else if (DBGrid && head && !head->IsEmpty()) {
    DBGrid->GridUpdateRecord(rstrs);
  }
  // Reading the voucher back also fetches its new stamp, which the next save has to carry.
  LoadVoucher(FVid);
  UpdateNavigation();
  if (ShowMessage) Info(VgText(FLook.Saved));
  return true;
}

// True at once when nothing changed. Yes goes on only if the save succeeds, No goes on without
// storing, and any other answer stays on the voucher.
bool Tfrm_sys_voucher_gaf::AskToSave() {
  if (!IsModified()) return true;
  switch (VelDialogs::MessageBox(VgText(FLook.AskSave), VgText("信息"), TVelMsgIcon::Warning, mbYes | mbNo | mbCancel)) {
    case mrYes: return Save(true);
    case mrNo: return true;
    default: return false;
  }
}

// Grid rows count from 1: in a grid of 5, row 1 allows just the next voucher and row 5 just the
// prior one. Without a grid both counts are 0 and both buttons are off.
void Tfrm_sys_voucher_gaf::UpdateNavigation() {
  const TVelDBGridEh* grid = Grid();
  const int rows = grid ? grid->_RowCount() : 0;
  const int row = grid ? grid->_Row() : 0;
  if (tbPrior) tbPrior->setEnabled(!FReadOnly && rows > 0 && row > 1);
  if (tbNext) tbNext->setEnabled(!FReadOnly && rows > 0 && row < rows);
}

void Tfrm_sys_voucher_gaf::Step(int Delta) {
  TVelDBGridEh* grid = Grid();
  if (!grid) return;
  const int target = grid->_Row() + Delta;
  // The bounds are tested before AskToSave, so stepping past either end asks no question.
  if (target < 1 || target > grid->_RowCount() || !AskToSave()) return;
  grid->Set_Row(target);
  bool ok = false;
  const qint64 vid = DBGrid->GridFieldValue(FTableName + QStringLiteral("_vid")).toString().toLongLong(&ok);
  if (ok) LoadVoucher(vid);
  UpdateNavigation();
}

void Tfrm_sys_voucher_gaf::PriorVoucher() { Step(-1); }
void Tfrm_sys_voucher_gaf::NextVoucher() { Step(1); }

// Asks first because the resets below empty both editors. Insert mode makes the next Save append a
// row to the function's grid where it would otherwise update one.
void Tfrm_sys_voucher_gaf::NewVoucher() {
  if (!AskToSave()) return;
  SetReadOnly(false);
  FVid = -1;
  FStamp = QVariant();
  SetInsertMode(true);
  FVoucherHead->Reset();
  FVoucherDetail->Reset();
}

void Tfrm_sys_voucher_gaf::DeleteLine() {
  if (VoucherDetail() && !FReadOnly) VoucherDetail()->Delete();
}

void Tfrm_sys_voucher_gaf::PrintVoucher() {
  if (LineCount() == 0) {
    Info(VgText(FLook.NoRowsToPrint));
    return;
  }
  // The printed rows are queried from the server by FVid and not taken from the editors, so
  // changes have to be stored first. Any answer but Yes ends the printing.
  if (IsModified()) {
    if (VelDialogs::MessageBox(VgText(FLook.AskSaveToPrint), VgText("信息"), TVelMsgIcon::Warning,
                               mbYes | mbNo) != mrYes)
      return;
    if (!Save(true)) return;
  }
  QVariant session, rows;
  if (!QueryRows(FVid, FVoucherHead->SessionParamstr(), session, rows)) return;
  Printer->Print(FunctionSchema, GlobalParamstr(), session, rows);
}

void Tfrm_sys_voucher_gaf::showEvent(QShowEvent* e) {
  TVelSessionDialog::showEvent(e);
  // Values put in before the window opens are not the user's changes, so closing right after
  // opening asks nothing.
  if (FVoucherHead) FVoucherHead->SetChanged(false);
  if (FVoucherDetail) FVoucherDetail->SetChanged(false);
  UpdateNavigation();
  if (FLook.FocusHead) FTimer->start();
}

void Tfrm_sys_voucher_gaf::done(int r) {
  // Closing a changed voucher asks first; Cancel (or a failed save) keeps
  // the dialog open.
  if (!AskToSave()) return;
  TVelSessionDialog::done(r);
}
