/*
 * Fetches multi-level bills of material from a service object and shows them as trees, either one
 * item's structure or two vouchers side by side. Both windows pass their rows through one routine,
 * which copies them into a recordset of fixed layout and lets the level tree place them. The trace
 * window loads itself once, when first shown; the compare window loads a side after a voucher is
 * chosen and lets the two be compared once both sides hold rows. The toolbar actions at the end
 * hand over the global and session parameters first, then call FormInit, then show the window
 * modally.
 */
#include "modules/production/widgets/VelBomTrace.h"

#include "controls/VelEdit.h"
#include "core/cio_mcs_special.h"
#include "core/cio_mrp_special.h"
#include "core/cio_pdm_special.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelTreeListView.h"
#include "modules/production/VelBomCompare.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "statements/widgets/VelBOMTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace VelBomTraceImpl {

// Turns the UTF-8 literals of this source into QString; the statuses in btn_compareClick are
// compared through it too.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Colours of the compared rows ($00BBGGRR).
constexpr TVelColor kChangedColor = 0x0080FFFF;  // light yellow
constexpr TVelColor kAddedColor = 0x00C0FFC0;    // light green
// Read from the low byte up: red FF, green C0, blue C0, which gives the light red.
constexpr TVelColor kRemovedColor = 0x00C0C0FF;  // light red

// The bar must already have its layout, as ButtonBar gives it, because the button is added through
// bar->layout(). With auto-default off, Enter in a dialog does not press the button.
QPushButton* ToolButton(QWidget* bar, const char* name, const QString& caption, const QString& hint = {}) {
  auto* b = new QPushButton(caption, bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  if (!hint.isEmpty()) b->setToolTip(hint);
  bar->layout()->addWidget(b);
  return b;
}

// Buttons are added by ToolButton afterwards; the callers close the row with a stretch so that the
// buttons stay at the left.
QWidget* ButtonBar(QWidget* form, QVBoxLayout* layout) {
  auto* bar = new QWidget(form);
  bar->setObjectName(QStringLiteral("pnl_button"));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(bar);
  return bar;
}

// Each button's glyph from "<运行信息.Icon目录><caption>.bmp"; a file that
// cannot be loaded leaves the button as it was.
void LoadGlyphs(QWidget* form, const TVelParameters& global) {
  const QString folder = global.GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  // Without a folder the load below would look for the caption's file in the current directory.
  if (folder.isEmpty()) return;
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    QPixmap glyph;
    // Folder and caption are joined as they are, so the folder value has to end with its
    // separator: "icons/" and "关闭" give "icons/关闭.bmp".
    if (glyph.load(folder + b->text() + QStringLiteral(".bmp"))) b->setIcon(glyph);
  }
}

// Asks the object that belongs to the module; a name other than "mcs" or "mrp" goes to the pdm
// object. The caller gets the call's return value and the rows, and FormShow takes 0 as failure.
int CallGetBom(const QString& module, const QString& location, const QVariant& global, const QVariant& session, QVariant& rows) {
  int rstno = 0;
  QString rststr;
  if (module == QLatin1String("mcs")) return Tcio_mcs_special(location).GetBom(global, QVariant(), session, rstno, rststr, rows);
  if (module == QLatin1String("mrp")) return Tcio_mrp_special(location).GetBom(global, QVariant(), session, rstno, rststr, rows);
  return Tcio_pdm_special(location).GetBom(global, QVariant(), session, rstno, rststr, rows);
}

// Drops trailing zeros by a round trip through double with at most 12 significant digits:
// "1.500000" becomes "1.5". Text that is not a number is kept, trimmed, and a missing column
// (field below 0) gives an empty text.
QString RateText(const TVelRecordset& rs, int row, int field) {
  if (field < 0) return {};
  const QString text = rs.TextAt(row, field).trimmed();
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? QString::number(v, 'g', 12) : text;
}

}  // namespace VelBomTraceImpl

using namespace VelBomTraceImpl;

void VelBomTreeColumns(TVelTreeListView& View) {
  // The titles stand in the same order as the field names in VelFillBomRows, so sUom falls under
  // "计量单位" and nInRate under "投入配比". Change both lists together.
  static const std::pair<const char*, int> columns[] = {{"物料编码", 150}, {"物料名称", 100}, {"物料规格", 80}, {"物料型号", 80},
                                                        {"计量单位", 70},  {"存放仓库", 80},  {"投入配比", 80}};
  for (const auto& [title, width] : columns) View.AddColumn(QString::fromUtf8(title), width);
  View.SetShowRoot(false);
}

TVelLevelTree VelFillBomRows(TVelTreeListView& View, const TVelRecordset& Rows, int levelOffset, const QStringList& rootCells,
                             const std::vector<TVelColor>& backColors) {
  // The rows the level tree places: seven shown texts, the colour, the level last (never shown).
  TVelRecordsetPtr placed = TVelRecordset::Create();
  // These names serve twice: as the fields of the placed recordset and as the columns looked up in
  // Rows.
  static const char* const texts[] = {"sCode", "sName", "sSpec", "sType", "sUom", "sStore", "nInRate"};
  for (const char* f : texts) placed->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  placed->AddField(QStringLiteral("BackColor"), TVelFieldType::ftWideString, 10);
  placed->AddField(QStringLiteral("__Level__"), TVelFieldType::ftInteger);
  if (!rootCells.isEmpty()) {
    QVariantList root;
    // value(i) answers an empty text past the end of the list: FormShow passes six cells, so the
    // root's nInRate stays empty.
    for (int i = 0; i < 7; ++i) root << rootCells.value(i);
    // The root row has no colour of its own and takes level 1. With a levelOffset of 1, a source
    // row of iLevel 1 becomes level 2 and hangs below it.
    placed->AppendRecord(root << QString() << 1);
  }
  const int level = Rows.FieldIndex(QStringLiteral("iLevel"));
  int fields[7];
  // Looked up once before the loop; a column the answer lacks gives a negative index and empty
  // cells instead of a failure.
  for (int i = 0; i < 7; ++i) fields[i] = Rows.FieldIndex(QString::fromLatin1(texts[i]));
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    QVariantList values;
    for (int i = 0; i < 6; ++i) values << (fields[i] < 0 ? QString() : Rows.TextAt(r, fields[i]));
    values << RateText(Rows, r, fields[6]);
    // The colour travels as hexadecimal text without a prefix, 0x0080FFFF as "80ffff". A row
    // beyond the end of backColors gets an empty text and so the window's colour.
    values << (size_t(r) < backColors.size() ? QString::number(backColors[size_t(r)], 16) : QString());
    bool ok = false;
    // ok stays false when the column is missing or its text is not an integer.
    const int l = level < 0 ? -1 : Rows.TextAt(r, level).trimmed().toInt(&ok);
    // toInt answers 0 on failure, so ok has to be tested, or a row without a readable level would
    // pass for a real one. An iLevel of "2" with offset 1 gives 3; an unreadable one gives -1.
    values << (ok ? l + levelOffset : -1);
    placed->AppendRecord(values);
  }
  return VelFillBOMTree(View, VarFromRecordset(placed));
}

// ---- 产品结构 ----

TVelBomTraceForm::TVelBomTraceForm(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(S("产品结构"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_button = ButtonBar(this, layout);
  btn_exit = ToolButton(pnl_button, "btn_exit", S("关闭"), S("按ESC关闭"));
  static_cast<QHBoxLayout*>(pnl_button->layout())->addStretch(1);
  connect(btn_exit, &QPushButton::clicked, this, [this]() { SetModalResult(QDialog::Rejected); });
  pnl_tree = new QWidget(this);
  pnl_tree->setObjectName(QStringLiteral("pnl_tree"));
  layout->addWidget(pnl_tree, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("stb_Bottom"));
  layout->addWidget(FStatus);
  FTreeListView = std::make_unique<TVelTreeListView>(pnl_tree);
  resize(800, 500);
}

// Defined here because the header only forward-declares TVelTreeListView and unique_ptr needs the
// complete type to delete it. The tree goes while pnl_tree, the widget it was built on, still
// exists; QWidget's destructor deletes the child widgets later.
TVelBomTraceForm::~TVelBomTraceForm() { FTreeListView.reset(); }

// The module name decides two things in FormShow: which object answers GetBom and which prefix the
// item's session fields carry. It is set in the constructor, so it is in place before the window
// is shown.
Tfrm_mcs_bom_trace::Tfrm_mcs_bom_trace(QWidget* AOwner, bool IsMdiChild) : TVelBomTraceForm(AOwner, IsMdiChild) {
  SetModule(QStringLiteral("mcs"));
}
Tfrm_mrp_bom_trace::Tfrm_mrp_bom_trace(QWidget* AOwner, bool IsMdiChild) : TVelBomTraceForm(AOwner, IsMdiChild) {
  SetModule(QStringLiteral("mrp"));
}
Tfrm_pdm_bom_trace::Tfrm_pdm_bom_trace(QWidget* AOwner, bool IsMdiChild) : TVelBomTraceForm(AOwner, IsMdiChild) {
  SetModule(QStringLiteral("pdm"));
}

// The global parameters must be set before this call, since the icon folder is read from them. The
// columns are added here, ahead of the rows that FormShow brings.
bool TVelBomTraceForm::FormInit() {
  const bool result = TVelForm::FormInit();
  VelBomTreeColumns(*FTreeListView);
  LoadGlyphs(this, *GlobalParam);
  return result;
}

void TVelBomTraceForm::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  // Qt sends a show event each time the window is shown again; the flag keeps the BOM from being
  // fetched and filled a second time.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TVelBomTraceForm::FormShow() {
  QVariant rows;
  // On a failed call the tree and the status line stay as they are, without even the root row.
  if (CallGetBom(FModule, VelSuiteLocation(*GlobalParam), GlobalParamstr(), SessionParam.Str(), rows) == 0) return;
  // The item's fields carry the module's name in the session, for example "mcs_item_sCode".
  const QString prefix = FModule + QStringLiteral("_item_");
  QStringList root;
  for (const char* f : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore"})
    root << SessionParam.GetValue(prefix + QString::fromLatin1(f)).toString();
  TVelRecordsetPtr rs = VarToRecordset(rows);
  // An answer without a recordset is treated as an item without components: the root row is still
  // shown.
  if (!rs) rs = TVelRecordset::Create();
  FTree = VelFillBomRows(*FTreeListView, *rs, 1, root);
  FStatus->setText(FTree.Note());
}

// ---- 产品结构比较 ----

Tfrm_pdm_bom_compare::Tfrm_pdm_bom_compare(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(S("产品结构比较"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_button = ButtonBar(this, layout);
  btn_compare = ToolButton(pnl_button, "btn_compare", S("比较"));
  // Stays off until LoadBom has filled both sides.
  btn_compare->setEnabled(false);
  btn_exit = ToolButton(pnl_button, "btn_exit", S("关闭"), S("按ESC关闭"));
  static_cast<QHBoxLayout*>(pnl_button->layout())->addStretch(1);
  connect(btn_compare, &QPushButton::clicked, this, [this]() { btn_compareClick(); });
  connect(btn_exit, &QPushButton::clicked, this, [this]() { SetModalResult(QDialog::Rejected); });
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  layout->addWidget(Panel1, 1);
  pnl_left = new QWidget(Panel1);
  pnl_left->setObjectName(QStringLiteral("pnl_left"));
  pnl_right = new QWidget(Panel1);
  pnl_right->setObjectName(QStringLiteral("pnl_right"));
  auto* sides = new QHBoxLayout(Panel1);
  sides->setContentsMargins(0, 0, 0, 0);
  sides->setSpacing(0);
  sides->addWidget(pnl_left);
  // Only the right side has a stretch factor; the left one gets its width from resizeEvent.
  sides->addWidget(pnl_right, 1);
  QWidget* side[2] = {pnl_left, pnl_right};
  // Builds the left side (0) and the right side (1) alike: the voucher edit with its button above,
  // the tree below.
  for (int i = 0; i < 2; ++i) {
    auto* v = new QVBoxLayout(side[i]);
    v->setContentsMargins(2, 2, 2, 2);
    auto* head = new QWidget(side[i]);
    head->setObjectName(i == 0 ? QStringLiteral("Panel2") : QStringLiteral("Panel3"));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(S("料单编号"), head));
    auto* edit = new TVelEdit(head);
    edit->setObjectName(i == 0 ? QStringLiteral("edt_sVocno1") : QStringLiteral("edt_sVocno2"));
    TEditButton* b = edit->_EditButtons()->Add();
    b->Set_Style(ebsEllipsis);
    b->Set_Width(18);
    b->Set_Visible(true);
    // i is captured by value, so each button keeps its own side after the loop has ended.
    b->Set_OnClick([this, i](QObject*, bool& handled) {
      handled = true;
      EditButtonClick(i);
    });
    h->addWidget(edit, 1);
    (i == 0 ? edt_sVocno1 : edt_sVocno2) = edit;
    v->addWidget(head);
    FTreeHosts[i] = new QWidget(side[i]);
    v->addWidget(FTreeHosts[i], 1);
    FTrees[i] = std::make_unique<TVelTreeListView>(FTreeHosts[i]);
  }
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("stb_Bottom"));
  layout->addWidget(FStatus);
  resize(1000, 560);
}

// Same reasons as in the trace window: the complete type is needed here, and the trees go before
// their host widgets.
Tfrm_pdm_bom_compare::~Tfrm_pdm_bom_compare() {
  FTrees[0].reset();
  FTrees[1].reset();
}

bool Tfrm_pdm_bom_compare::FormInit() {
  const bool result = TVelForm::FormInit();
  for (auto& tree : FTrees) VelBomTreeColumns(*tree);
  LoadGlyphs(this, *GlobalParam);
  return result;
}

void Tfrm_pdm_bom_compare::resizeEvent(QResizeEvent* e) {
  TVelForm::resizeEvent(e);
  // Whole-number division: a width of 1001 gives the left side 500 and leaves the odd pixel to the
  // right one.
  pnl_left->setFixedWidth(width() / 2);
}

void Tfrm_pdm_bom_compare::edt_sVocno1_EditButtons0_OnClick() { EditButtonClick(0); }
void Tfrm_pdm_bom_compare::edt_sVocno2_EditButtons0_OnClick() { EditButtonClick(1); }

// vocno goes in as the typed search text and comes back as the chosen number. When nothing is
// chosen, the edit and the tree keep what they had.
void Tfrm_pdm_bom_compare::EditButtonClick(int Side) {
  QString vocno = VocnoEdit(Side)->GetText();
  if (!SelectBom(vocno)) return;
  VocnoEdit(Side)->SetText(vocno);
  LoadBom(vocno, Side);
}

bool Tfrm_pdm_bom_compare::SelectBom(QString& Vocno) {
  const QString functionKey = QStringLiteral("功能信息.功能名称");
  const QString dataKey = QStringLiteral("功能信息.数据名称");
  // The lookup takes its function and data names from the global parameters, so the window's own
  // two values are saved, replaced for the call and put back on both ways out, normal and by
  // exception.
  const QVariant oldFunction = GlobalParam->GetValue(functionKey);
  const QVariant oldData = GlobalParam->GetValue(dataKey);
  GlobalParam->SetValue(functionKey, S("产品管理-产品料单"));
  GlobalParam->SetValue(dataKey, QStringLiteral("pdm_bom"));
  // The typed text is searched for as written, % and _ included.
  const QString where = VelSqlLikeContains(QStringLiteral("pdm_bom.sVocno"), Vocno) + S(" and pdm_bom.sDirection = '产出'");
  QVariant chosen;
  bool ok = false;
  try {
    ok = SelectDataDefault(GlobalParamstr(), where, true, chosen);
  } catch (...) {
    GlobalParam->SetValue(functionKey, oldFunction);
    GlobalParam->SetValue(dataKey, oldData);
    throw;
  }
  // Put back before ok is looked at, so a cancelled choice leaves the global parameters unchanged
  // as well. LoadBom sends them right afterwards.
  GlobalParam->SetValue(functionKey, oldFunction);
  GlobalParam->SetValue(dataKey, oldData);
  if (!ok) return false;
  TVelParameters p(chosen);
  Vocno = p.GetValue(QStringLiteral("sVocno")).toString();
  return true;
}

void Tfrm_pdm_bom_compare::LoadBom(const QString& Vocno, int Side) {
  // Both sides share this one session value; it holds the number of the voucher requested last.
  SessionParam.SetValue(QStringLiteral("sVocno"), Vocno);
  int rstno = 0;
  QString rststr;
  QVariant rows;
  Tcio_pdm_special proxy(VelSuiteLocation(*GlobalParam));
  if (proxy.GetBomByVocno(GlobalParamstr(), QVariant(), SessionParam.Str(), rstno, rststr, rows) == 0) return;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  // The side's state is changed only below this point, so a failed or empty answer keeps the rows
  // shown before.
  if (!rs || rs->RecordCount() == 0) return;
  rs->First();
  // Kept beyond the display, because btn_compareClick compares these recordsets and ShowSide fills
  // the tree from them again.
  FRows[Side] = rs;
  FReady[Side] = true;
  // The old statuses belong to the rows just replaced.
  FStatuses[Side].clear();
  ShowSide(Side, {});
  FStatus->clear();
  btn_compare->setEnabled(FReady[0] && FReady[1]);
}

void Tfrm_pdm_bom_compare::ShowSide(int Side, const std::vector<TVelColor>& colors) {
  // No root cells are passed, so with offset 1 a row of iLevel 0 becomes level 1.
  FPlaced[Side] = VelFillBomRows(*FTrees[Side], *FRows[Side], 1, {}, colors);
  if (!FPlaced[Side].Note().isEmpty()) FStatus->setText(FPlaced[Side].Note());
}

void Tfrm_pdm_bom_compare::btn_compareClick() {
  // The button goes off with the click; the next successful LoadBom on either side turns it on
  // again.
  btn_compare->setEnabled(false);
  if (!FReady[0] || !FReady[1]) return;
  const TVelBomComparison c = VelCompareBoms(*FRows[0], *FRows[1]);
  FStatuses[0] = c.Left;
  FStatuses[1] = c.Right;
  for (int side = 0; side < 2; ++side) {
    // One colour per status, in row order, because VelFillBomRows pairs colours and rows by index.
    // Rows without a difference therefore get the window colour pushed rather than being skipped:
    // "用量不同" on the third row must end up as colors[2].
    std::vector<TVelColor> colors;
    for (const QString& status : FStatuses[side]) {
      if (status == S("用量不同")) colors.push_back(kChangedColor);
      else if (status == S("新增")) colors.push_back(kAddedColor);
      else if (status == S("删除")) colors.push_back(kRemovedColor);
      else colors.push_back(VelWindowColor());
    }
    ShowSide(side, colors);
  }
  FStatus->setText(c.Differences == 0 ? S("两个料单的产品结构相同。") : S("共 %1 处差异").arg(c.Differences));
}

// ---- actions ----

std::unique_ptr<TVelForm> TVelBomTraceAction::CreateForm() const { return std::make_unique<Tfrm_pdm_bom_trace>(); }
// The overrides differ only in the window they create; Execute does the rest for each of them.
std::unique_ptr<TVelForm> Tmcs_bom_trace::CreateForm() const { return std::make_unique<Tfrm_mcs_bom_trace>(); }
std::unique_ptr<TVelForm> Tmrp_bom_trace::CreateForm() const { return std::make_unique<Tfrm_mrp_bom_trace>(); }
std::unique_ptr<TVelForm> Tpdm_bom_trace::CreateForm() const { return std::make_unique<Tfrm_pdm_bom_trace>(); }
std::unique_ptr<TVelForm> Tpdm_bom_compare::CreateForm() const { return std::make_unique<Tfrm_pdm_bom_compare>(); }

// The base action runs first and its result is what the caller gets, whatever happens in the
// window. The window lives in a unique_ptr and is destroyed on return.
TVelActionResult TVelBomTraceAction::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  std::unique_ptr<TVelForm> form = CreateForm();
  form->SetGlobalParamstr(GlobalParam.Str());
  const QVariant row = GetCurrentRecordParamStr(QString());
  // The two kinds of window have only TVelForm in common and each declares its own
  // SetSessionParamstr, hence a cast for each; the one that does not fit gives null.
  if (auto* trace = dynamic_cast<TVelBomTraceForm*>(form.get())) trace->SetSessionParamstr(row);
  if (auto* compare = dynamic_cast<Tfrm_pdm_bom_compare*>(form.get())) compare->SetSessionParamstr(row);
  // Has to come before ShowModal: showing the trace window triggers FormShow, which fills the
  // columns added here.
  form->FormInit();
  form->ShowModal();
  return result;
}
