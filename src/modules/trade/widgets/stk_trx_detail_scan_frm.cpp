/*
 * Collects scanned bar codes as lines and posts them one by one through the business server.
 * FormInit builds the window and two recordsets: FScan for the scanned lines, FExpected for those
 * of chosen vouchers. Scan cuts a code by the selected rule, looks up the goods and appends to
 * FScan; SelectVouchers fills FExpected, and RecountScanned writes the scanned sums into it. Post
 * compares the two, then PostLines inserts the lines and removes those that went in. Scanning and
 * posting share SessionParam, and each fills it afresh.
 */
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"

#include "actions/VelMappedParams.h"
#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelLookupProvider.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace StkTrxDetailScanImpl {
QString SC(const char* utf8) { return QString::fromUtf8(utf8); }
// Two lines are the same goods when all four of these agree; FindGoods looks at nothing else, so
// serial number, quantity and sTrxMode play no part in the match.
const QStringList kGoods{QStringLiteral("sItemCode"), QStringLiteral("sItemName"), QStringLiteral("sItemSpec"), QStringLiteral("sItemType")};
}  // namespace StkTrxDetailScanImpl

using StkTrxDetailScanImpl::SC;

Tfrm_stk_trx_detail_scan::Tfrm_stk_trx_detail_scan(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {}
Tfrm_stk_trx_detail_scan::~Tfrm_stk_trx_detail_scan() = default;

bool Tfrm_stk_trx_detail_scan::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // A schema set beforehand is kept. It must be there before anything below, as the table name,
  // the elements, the menu and the grids are all read from it.
  if (!FFunctionSchema) SetFunctionSchema(LoadFunctionSchema());
  FTableName = Globals().GetValue(SC("数据信息.表名")).toString();
  // The table name has to be settled before MakeLines runs, which strips it from the column names
  // to recognise the numeric ones.
  if (FTableName.isEmpty() && FFunctionSchema->DefaultDataObject()) FTableName = FFunctionSchema->DefaultDataObject()->TableName();
  QVector<QPair<QString, QString>> elements;
  if (TVelDataInfo* data = FFunctionSchema->DefaultDataObject())
    for (int i = 0; i < data->ElementCount(); ++i) elements.append({data->Element(i)->Caption(), data->Element(i)->FieldName()});
  // Caption and field name of each data element, kept because UseRule hands them to the cutter
  // with every new rule.
  FElements = elements;

  auto* layout = new QVBoxLayout(this);
  auto* rules = new QHBoxLayout;
  rules->addWidget(new QLabel(SC("条码规则"), this));
  cbo_Names = new QComboBox(this);
  cbo_Names->setObjectName(QStringLiteral("cbo_Names"));
  rules->addWidget(cbo_Names);
  pnl_BarCodeRule = new QLabel(this);
  pnl_BarCodeRule->setObjectName(QStringLiteral("pnl_BarCodeRule"));
  rules->addWidget(pnl_BarCodeRule, 1);
  layout->addLayout(rules);
  auto* scan = new QHBoxLayout;
  scan->addWidget(new QLabel(SC("商品条码"), this));
  edt_sBarCode = new QLineEdit(this);
  edt_sBarCode->setObjectName(QStringLiteral("edt_sBarCode"));
  scan->addWidget(edt_sBarCode, 1);
  btn_select = new QToolButton(this);
  btn_select->setObjectName(QStringLiteral("btn_select"));
  btn_select->setText(SC("选单"));
  btn_select->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btn_select);
  for (int i = 0; i < FFunctionSchema->Buttons().Count(); ++i) {
    // Copied into the action because the click comes long after the loop has ended; SelectVouchers
    // builds the name of the selection from it.
    const QString caption = FFunctionSchema->Buttons().GetItem(i)->Caption();
    menu->addAction(caption, this, [this, caption] { SelectVouchers(caption); });
  }
  btn_select->setMenu(menu);
  scan->addWidget(btn_select);
  layout->addLayout(scan);
  auto* scanPanel = new QWidget(this);
  new QVBoxLayout(scanPanel);
  layout->addWidget(scanPanel, 3);
  FVoucherTitle = new QLabel(SC(" 待扫描单据信息"), this);
  layout->addWidget(FVoucherTitle);
  auto* voucherPanel = new QWidget(this);
  FVoucherPanel = voucherPanel;
  new QVBoxLayout(voucherPanel);
  layout->addWidget(voucherPanel, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_Ok = new QPushButton(GetActionCaption(), this);
  btn_delete = new QPushButton(SC("删除"), this);
  btn_clear = new QPushButton(SC("清空"), this);
  btn_close = new QPushButton(SC("关闭"), this);
  for (QPushButton* b : {btn_Ok, btn_delete, btn_clear, btn_close}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Columns the code itself reads or writes. MakeLines adds them even when the grid definition
  // lacks them, so matching, duplicate checks and sums do not depend on which columns are
  // displayed. FExpected also needs nScanQty, which RecountScanned fills.
  const QStringList goods{Col(QStringLiteral("sSerialNo")), Col(QStringLiteral("sItemCode")), Col(QStringLiteral("sItemName")),
                          Col(QStringLiteral("sItemSpec")), Col(QStringLiteral("sItemType")), Col(QtyField()), Col(QStringLiteral("sTrxMode"))};
  grdScanData = TVelDBGrid::CreateOnParent(scanPanel);
  const TVelGridInfo* scanInfo = GridInfo(SC("物料列表"));
  grdScanData->Initialize(scanInfo);
  FScan = MakeLines(scanInfo, goods);
  grdVoucher = TVelDBGrid::CreateOnParent(voucherPanel);
  const TVelGridInfo* voucherInfo = GridInfo(SC("单据列表"));
  grdVoucher->Initialize(voucherInfo);
  FExpected = MakeLines(voucherInfo, goods + QStringList{Col(QStringLiteral("nScanQty"))});
  ShowLines();

  connect(cbo_Names, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { ChooseRule(i); });
  connect(edt_sBarCode, &QLineEdit::returnPressed, this, [this] {
    if (!edt_sBarCode->text().trimmed().isEmpty()) Scan(edt_sBarCode->text());
  });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { Post(); });
  connect(btn_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(btn_clear, &QPushButton::clicked, this, [this] { ClearLines(); });
  connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
  LoadRules();
  UpdateButtons();
  return result;
}

// Returns the grid of the definition, or makes one with a column for each data element. A made
// grid is owned by FMadeGrids through a unique_ptr, so the pointer handed out stays valid when
// later grids are added to the vector.
const TVelGridInfo* Tfrm_stk_trx_detail_scan::GridInfo(const QString& Name) {
  if (FFunctionSchema->Grids().Exists(Name)) return FFunctionSchema->Grids().Find(Name);
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(Name);
  if (TVelDataInfo* data = FFunctionSchema->DefaultDataObject())
    for (int i = 0; i < data->ElementCount(); ++i) {
      auto column = std::make_unique<TVelGridColumnInfo>();
      column->SetFullName(data->Element(i)->FullName());
      column->SetCaption(data->Element(i)->Caption());
      column->SetVisible(data->Element(i)->Visible());
      grid->AddColumn(std::move(column));
    }
  FMadeGrids.push_back(std::move(grid));
  return FMadeGrids.back().get();
}

// Makes an empty recordset with the grid's columns first and the missing needed ones after them.
// Names are compared without regard to case, so a needed column is not added a second time.
TVelRecordsetPtr Tfrm_stk_trx_detail_scan::MakeLines(const TVelGridInfo* Info, const QStringList& Needed) const {
  QStringList names;
  for (int i = 0; Info && i < Info->ColumnCount(); ++i) names << Info->Column(i)->FullName();
  for (const QString& n : Needed)
    if (!names.contains(n, Qt::CaseInsensitive)) names << n;
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& n : names) {
    // The type follows from the name without its table prefix: n or m before a capital means a
    // number. With table stk_trx_detail, stk_trx_detail_nRecQty becomes nRecQty and is a float,
    // while stk_trx_detail_sItemCode becomes sItemCode and is text of 255.
    const QString field = n.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive) ? n.mid(FTableName.size() + 1) : n;
    const bool number = field.size() > 1 && (field[0] == QLatin1Char('n') || field[0] == QLatin1Char('m')) && field[1].isUpper();
    rs->AddField(n, number ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, number ? 0 : 255);
  }
  return rs;
}

void Tfrm_stk_trx_detail_scan::AppendLine(TVelRecordset& Lines, const TVelParameters& Values) const {
  QVariantList row;
  for (int f = 0; f < Lines.FieldCount(); ++f) {
    const QString name = Lines.FieldDef(f).Name;
    const QString field = name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive) ? name.mid(FTableName.size() + 1) : name;
    // The short name comes first and the full name is the fallback, so values from a scan and
    // values mapped from a voucher can both fill a line. In a numeric column a blank becomes null
    // rather than 0, and "3" becomes 3.0.
    QVariant value = Values.Exists(field) ? Values.GetValue(field) : Values.GetValue(name);
    if (Lines.FieldDef(f).DataType == TVelFieldType::ftFloat) value = value.toString().trimmed().isEmpty() ? QVariant() : QVariant(value.toDouble());
    row << value;
  }
  Lines.AppendRecord(row);
}

void Tfrm_stk_trx_detail_scan::LineValues(const TVelRecordset& Lines, int Row, TVelParameters& Target) const {
  for (int f = 0; f < Lines.FieldCount(); ++f) {
    // Null cells are skipped so that they do not wipe a value set earlier; PostLines counts on
    // this when it lays a scanned line over an expected one.
    if (Lines.IsNullAt(Row, f)) continue;
    const QString name = Lines.FieldDef(f).Name;
    const QString field = name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive) ? name.mid(FTableName.size() + 1) : name;
    Target.SetValue(field, Lines.ValueAt(Row, f));
  }
}

// The first line of In with the goods of Lines' row Row; -1 when none.
int Tfrm_stk_trx_detail_scan::FindGoods(const TVelRecordset& Lines, int Row, const TVelRecordset& In, bool IgnoreCase) const {
  // Columns are found by name in each recordset, so the two may have different layouts. If several
  // rows carry the same goods, the lowest row number is returned.
  for (int r = 0; r < In.RecordCount(); ++r) {
    bool same = true;
    for (const QString& g : StkTrxDetailScanImpl::kGoods)
      same = same && VelCellText(In, r, Col(g)).compare(VelCellText(Lines, Row, Col(g)), IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    if (same) return r;
  }
  return -1;
}

void Tfrm_stk_trx_detail_scan::LoadRules() {
  // Filling the box changes its current index, which would call ChooseRule halfway through. With
  // the signals blocked, the rule is chosen once at the end: the first one, or none when the list
  // is empty.
  cbo_Names->blockSignals(true);
  cbo_Names->clear();
  Tcio_sys_data proxy(Globals().GetValue(SC("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(SC("会话信息.操作表名"), FTableName);
  session.SetValue(SC("会话信息.操作名称"), SC("条码规则列表"));
  TVelCallResults r;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), r.rstno, r.rststr, r.rstrs) == 1) FRules = VarToRecordset(r.rstrs);
  for (int i = 0; FRules && i < FRules->RecordCount(); ++i) cbo_Names->addItem(VelCellText(*FRules, i, QStringLiteral("sBarCodeName")));
  cbo_Names->blockSignals(false);
  ChooseRule(cbo_Names->count() ? 0 : -1);
}

void Tfrm_stk_trx_detail_scan::ChooseRule(int Index) {
  // Called by the box and by code. The box is moved only when it shows another entry, and
  // silently, so that the change does not call this method again. An index of -1 leaves the box
  // alone and sets an empty rule.
  if (cbo_Names->currentIndex() != Index && Index >= 0) {
    cbo_Names->blockSignals(true);
    cbo_Names->setCurrentIndex(Index);
    cbo_Names->blockSignals(false);
  }
  UseRule(FRules && Index >= 0 ? VelCellText(*FRules, Index, QStringLiteral("sBarCodeRule")) : QString());
}

void Tfrm_stk_trx_detail_scan::UseRule(const QString& Rule) {
  pnl_BarCodeRule->setText(Rule);
  FCutter.SetRule(Rule, FElements);
}

QString Tfrm_stk_trx_detail_scan::NoRuleText() const { return SC("尚未设置物料序号规则，请先选择条码规则。"); }

bool Tfrm_stk_trx_detail_scan::AcceptGoods(const TVelParameters&) { return true; }

bool Tfrm_stk_trx_detail_scan::InsertLine(TVelParameters& Session) {
  Tcio_sys_data proxy(Globals().GetValue(SC("帐套信息.帐套位置")).toString());
  TVelCallResults r;
  // Only an answer of 1 counts as inserted; on false PostLines leaves the line in the list.
  return proxy.insert(GlobalParamstr(), RecordParamstr(), Session.Str(), r.rstno, r.rststr, r.rstrs) == 1;
}

void Tfrm_stk_trx_detail_scan::Scan(const QString& Code) {
  // True means the code is finished with, not that a line was added: unknown goods or a cancelled
  // quantity clear the box too. Only a duplicate returns false, and its text stays selected so
  // that the next scan types over it.
  if (ScanSteps(Code.trimmed())) edt_sBarCode->clear();
  edt_sBarCode->setFocus();
}

bool Tfrm_stk_trx_detail_scan::ScanSteps(const QString& Code) {
  TVelParameters& session = SessionParam();
  // The same parameters serve PostLines, so values of an earlier line must go before the new code
  // is cut into them.
  session.Clear();
  if (FCutter.IsEmpty()) VelDialogs::ShowInfo(NoRuleText());
  if (VelFindRow(*FScan, Col(QStringLiteral("sSerialNo")), Code) >= 0) {
    VelDialogs::ShowInfo(SC("当前条码已经存在于列表中。"));
    edt_sBarCode->selectAll();
    return false;
  }
  FCutter.Cut(Code, session);
  const QString item = session.GetValue(QStringLiteral("sItemCode")).toString();
  if (item.trimmed().isEmpty()) {
    VelDialogs::ShowInfo(SC("未能从条码中获取物料编码，请确认物料序号规则设置是否正确。"));
    return true;
  }
  Tcio_sys_data proxy(Globals().GetValue(SC("帐套信息.帐套位置")).toString());
  session.SetValue(SC("会话信息.操作表名"), FTableName);
  session.SetValue(SC("会话信息.操作名称"), SC("物料档案查询"));
  TVelCallResults r;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), r.rstno, r.rststr, r.rstrs) != 1) return true;
  const TVelRecordsetPtr items = VarToRecordset(r.rstrs);
  if (!items || items->IsEmpty()) {
    VelDialogs::ShowInfo(SC("未发现编码为“") + item + SC("”的物料定义。"));
    return true;
  }
  // Several matches are put to the user, and closing that choice drops the scan. A single match is
  // taken as it is, its fields replacing values of the same name that came from the code.
  if (items->RecordCount() > 1) {
    const TVelGridInfo* pick = FFunctionSchema->Grids().Exists(SC("物料档案选择")) ? FFunctionSchema->Grids().Find(SC("物料档案选择")) : nullptr;
    QVariant chosen;
    if (!SelectRecordsetRow(GlobalParamstr(), pick, r.rstrs, chosen)) return true;
    session.AddParamstr(chosen);
  } else {
    for (int f = 0; f < items->FieldCount(); ++f) session.SetValue(items->FieldDef(f).Name, items->ValueAt(0, f));
  }
  if (!AcceptGoods(session)) return true;
  if (!FExpected->IsEmpty()) {
    // FindGoods compares rows of recordsets, so the scanned values are first put into a one-row
    // copy of FExpected's structure. Without expected lines this check is skipped and any goods
    // may be scanned.
    TVelRecordsetPtr probe = FExpected->CloneStructure();
    AppendLine(*probe, session);
    const int line = FindGoods(*probe, 0, *FExpected, true);
    if (line < 0) {
      VelDialogs::ShowInfo(SC("当前扫描的物料不包括在待扫描单据中，请选择正确的物料进行扫描。"));
      return true;
    }
    session.SetValue(QStringLiteral("sTrxMode"), VelCellText(*FExpected, line, Col(QStringLiteral("sTrxMode"))));
  }
  int qty = 1;
  // A serial number, from the code or the goods record, fixes the quantity at 1; otherwise the
  // user enters it. The whole code replaces the serial part before the server check: if the rule
  // cuts 123 out of AB123, then AB123 is checked.
  if (!session.GetValue(QStringLiteral("sSerialNo")).toString().trimmed().isEmpty()) {
    session.SetValue(QStringLiteral("sIncludeSerial"), SC("是"));
    session.SetValue(QStringLiteral("sSerialNo"), Code);
    session.SetValue(SC("会话信息.操作名称"), SC("序列号检查"));
    if (CheckSerials() && proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), r.rstno, r.rststr, r.rstrs) != 1) return true;
  } else {
    session.SetValue(QStringLiteral("sIncludeSerial"), SC("否"));
    if (!InputIntegerBox(SC("数量"), SC("请输入") + GetActionCaption() + SC("数量："), qty, false)) return true;
  }
  session.SetValue(QtyField(), qty);
  // The whole code is stored for goods without a serial number as well. The duplicate test above
  // compares against this column, so the same code cannot be scanned twice while its line is in
  // the list.
  session.SetValue(QStringLiteral("sSerialNo"), Code);
  AppendLine(*FScan, session);
  RecountScanned();
  ShowLines();
  UpdateButtons();
  return true;
}

void Tfrm_stk_trx_detail_scan::RecountScanned() {
  const int scanned = FExpected->FieldIndex(Col(QStringLiteral("nScanQty")));
  const int qty = FScan->FieldIndex(Col(QtyField()));
  // Sums are worked out anew from FScan instead of being adjusted, so the same method serves after
  // adding, deleting and clearing. With expected goods A and B and scans of A 1, A 3 and B 2, the
  // lines get 4 and 2. Each scan counts for one line, the first with its goods.
  for (int e = 0; scanned >= 0 && e < FExpected->RecordCount(); ++e) {
    double sum = 0;
    for (int s = 0; s < FScan->RecordCount(); ++s)
      if (FindGoods(*FScan, s, *FExpected, true) == e) sum += FScan->FloatAt(s, qty);
    FExpected->SetCellValue(e, scanned, sum);
  }
}

void Tfrm_stk_trx_detail_scan::SelectVouchers(const QString& Caption) {
  // Serves both as the name of the voucher selection and as that of the field mapping below.
  // Function 商品出库 with menu entry 销售单 gives 商品出库-销售单选择.
  const QString name = Globals().GetValue(SC("功能信息.功能名称")).toString() + QLatin1Char('-') + Caption + SC("选择");
  if (!FLookupProvider) FLookupProvider = std::make_unique<TVelLookupProvider>();
  FLookupProvider->SetGlobalParamstr(GlobalParamstr());
  FLookupProvider->SetAlwaysShowDialog(true);
  FLookupProvider->SetReturnFullName(true);
  TVelRecordsetPtr head, detail;
  const bool chosen = FLookupProvider->VoucherSelect(SC("选择"), name, QString(), head, detail);
  if (!chosen || !detail) return;
  // The former expected lines are replaced, not added to, and only once a selection with detail
  // rows has come back; a cancelled dialog leaves them as they were.
  FExpected->EmptyDataSet();
  for (int r = 0; r < detail->RecordCount(); ++r) {
    TVelParameters source;
    for (int f = 0; f < detail->FieldCount(); ++f) source.SetValue(detail->FieldDef(f).Name, detail->ValueAt(r, f));
    QVariant mapped;
    if (!BuildMappedParams(GlobalParamstr(), name, source, mapped)) return;
    AppendLine(*FExpected, TVelParameters(mapped));
  }
  // Lines may have been scanned before the voucher was chosen, so their quantities are credited to
  // the new expected lines at once.
  RecountScanned();
  ShowLines();
  edt_sBarCode->setFocus();
}

void Tfrm_stk_trx_detail_scan::Post() {
  if (FScan->IsEmpty()) return;
  const QString w = GetActionCaption();
  if (FExpected->IsEmpty()) {
    FConfirmParamStr = QVariant();
    // Only without expected lines can a form be asked for before posting. Its answers become the
    // values each posted line starts from, and leaving it without OK posts nothing.
    if (TVelFormInfo* form = AsksPostingForm() ? FFunctionSchema->Forms().GAF() : nullptr) {
      Tfrm_sys_session dialog(this);
      dialog.SetGlobalParamstr(GlobalParamstr());
      dialog.SetFormInfo(form);
      dialog.SetDataDicManager(DataDicManager());
      dialog.FormInit();
      if (VelDialogs::ExecModal(&dialog) != mrOk) return;
      FConfirmParamStr = dialog.SessionParamstr();
    }
  } else {
    const int qty = FScan->FieldIndex(Col(QtyField()));
    const int required = FExpected->FieldIndex(Col(QtyField()));
    for (int e = 0; e < FExpected->RecordCount(); ++e) {
      double scanned = 0;
      for (int s = 0; s < FScan->RecordCount(); ++s)
        if (FindGoods(*FScan, s, *FExpected, false) == e) scanned += FScan->FloatAt(s, qty);
      const double need = required >= 0 ? FExpected->FloatAt(e, required) : 0;
      // Quantities are doubles, so a tiny remainder from adding counts as equal. With 5 required
      // and scans of 2 and 1, the difference is -2 and the user is asked whether to post too
      // little.
      if (std::fabs(scanned - need) < 1e-9) continue;
      const QString goods = VelCellText(*FExpected, e, Col(QStringLiteral("sItemName")));
      QString question = SC("物料“") + goods + SC("”的") + w + (scanned > need ? SC("数量大于需要进行") : SC("数量小于需要进行")) + w +
                         SC("的数量，是否确认进行") + w + SC("？");
      if (scanned < need)
        question += SC("\n\r选择“是”，进行") + w + SC("\n\r选择“否”，返回扫描界面，继续扫描");
      if (VelDialogs::MessageBox(question, SC("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) {
        edt_sBarCode->setFocus();
        return;
      }
      // One confirmation covers the whole posting; the expected lines after the first accepted
      // difference are not compared.
      break;
    }
  }
  // FExpected must still be filled here, because PostLines takes values from it for each line; it
  // is emptied afterwards. Lines that could not be posted remain in FScan.
  ExecuteWithProgress(w + SC("..."), FScan->RecordCount(), [this](TVelProgressIndicator* Indicator, QObject*) { PostLines(Indicator); });
  RecountScanned();
  FExpected->EmptyDataSet();
  ShowLines();
  UpdateButtons();
  edt_sBarCode->setFocus();
  AfterPost();
}

void Tfrm_stk_trx_detail_scan::PostLines(TVelProgressIndicator* Indicator) {
  const int count = FScan->RecordCount();
  std::vector<TVelBookmark> lines;
  for (int r = 0; r < count; ++r) lines.push_back(FScan->BookmarkAt(r));
  std::vector<int> posted;
  int position = 0;
  for (const TVelBookmark bm : lines) {
    ++position;
    if (Indicator) {
      Indicator->SetText(SC("正在进行%1处理 (%2 / %3)...").arg(GetActionCaption()).arg(position).arg(count));
      if (Indicator->Abort()) break;
    }
    const int row = FScan->ViewRowOf(bm);
    TVelParameters& session = SessionParam();
    // Three layers in rising priority: the form's answers, the matching expected line, the scanned
    // line. If the voucher asks for 10 and this line holds 1, then 1 is posted, while fields that
    // are null in the scanned line keep the voucher's value.
    session.SetStr(TVelParameters(FConfirmParamStr).Str());
    const int line = FindGoods(*FScan, row, *FExpected, false);
    if (line >= 0) LineValues(*FExpected, line, session);
    LineValues(*FScan, row, session);
    session.SetValue(SC("会话信息.操作表名"), FTableName);
    session.SetValue(SC("会话信息.操作名称"), SC("增加"));
    if (InsertLine(session)) posted.push_back(row);
    if (Indicator) Indicator->StepIt();
  }
  // Removed only after the loop, so the row numbers gathered in posted still hold. An abort leads
  // here too, which keeps lines already inserted from being posted a second time.
  FScan->DeleteRows(posted);
}

void Tfrm_stk_trx_detail_scan::DeleteSelected() {
  const QVector<TVelBookmark> selected = grdScanData->SelectedRows();
  if (selected.isEmpty() ||
      VelDialogs::MessageBox(SC("是否确定需要删除所选记录？"), SC("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  // All bookmarks are turned into row numbers before anything is deleted, since each deletion
  // would shift the rows behind it.
  std::vector<int> rows;
  for (const TVelBookmark bm : selected) rows.push_back(FScan->ViewRowOf(bm));
  FScan->DeleteRows(rows);
  RecountScanned();
  ShowLines();
  UpdateButtons();
}

void Tfrm_stk_trx_detail_scan::ClearLines() {
  if (FScan->IsEmpty() ||
      VelDialogs::MessageBox(SC("是否确定需要清除所有记录？"), SC("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  FScan->EmptyDataSet();
  // The expected lines stay; with FScan empty their scanned quantities fall back to 0.
  RecountScanned();
  ShowLines();
  UpdateButtons();
}

void Tfrm_stk_trx_detail_scan::ShowLines() {
  grdScanData->SetRecordset(VarFromRecordset(FScan));
  grdVoucher->SetRecordset(VarFromRecordset(FExpected));
}

void Tfrm_stk_trx_detail_scan::UpdateButtons() {
  // FScan is null until FormInit has made it. The buttons depend on scanned lines alone, so a
  // chosen voucher by itself does not enable posting.
  const bool lines = FScan && !FScan->IsEmpty();
  btn_Ok->setEnabled(lines);
  btn_clear->setEnabled(lines);
  btn_delete->setEnabled(lines);
}
