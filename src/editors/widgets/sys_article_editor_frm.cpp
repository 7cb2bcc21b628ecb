/*
 * Lets the user pick, add, change and delete coded articles, each a list of items with contents,
 * and hands the chosen code back to the caller. ShowArticleEditor sets the inputs, runs FormInit
 * and then shows the form modally. Picking a code resets the grid to the known item names and
 * merges the server's contents into it. Server requests pass through Call, which sends
 * SessionParam and leaves the answer in rstno, rststr and rstrs, so an answer must be read before
 * the next request.
 */
#include "editors/widgets/sys_article_editor_frm.h"

#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_article.h"
#include "core/widgets/VelInputDialogs.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelArticleEditorFrm {

QString ArtS(const char* utf8) { return QString::fromUtf8(utf8); }

// The order must match the header labels and the cells AppendRow sets.
enum { colArticleNo = 0, colArticleItem = 1, colArticleContent = 2 };
// What the number and item columns take; the contents get the rest.
constexpr int kArticleFixedWidth = 190;
// Used both for the code prompt and as the size of the item field in the saved recordset.
constexpr int kArticleTextSize = 60;
// rstno of CheckReference when rows of the referring field hold the code.
constexpr int kArticleReferenced = 360;

// The number and item cells are painted as labels: the button face, the
// window text, centred vertically; numbers centred, items 5 pixels in.
// Content cells keep the grid's own look.
class TArticleCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() == colArticleContent) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    // Filled whatever the selection state, so a selected number or item cell shows no highlight.
    painter->fillRect(option.rect, option.palette.button());
    painter->setPen(option.palette.color(QPalette::WindowText));
    const QRect text = index.column() == colArticleNo ? option.rect : option.rect.adjusted(5, 0, 0, 0);
    const Qt::Alignment align = Qt::AlignVCenter | (index.column() == colArticleNo ? Qt::AlignHCenter : Qt::AlignLeft);
    // Text too wide for the cell ends in an ellipsis; for items the width is already 5 less.
    painter->drawText(text, int(align), option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
  }
};

}  // namespace VelArticleEditorFrm

using namespace VelArticleEditorFrm;

Tfrm_sys_article_editor::Tfrm_sys_article_editor(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(ArtS("业务条款"));
  resize(560, 380);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lblArticleCodes = new QLabel(ArtS("条款选择"), this);
  cboArticleCodes = new QComboBox(this);
  cboArticleCodes->setObjectName(ArtS("cboArticleCodes"));
  cboArticleCodes->setEditable(false);
  lblArticleCodes->setBuddy(cboArticleCodes);
  top->addWidget(lblArticleCodes);
  top->addWidget(cboArticleCodes, 1);
  layout->addLayout(top);

  sgItems = new QTableWidget(0, 3, this);
  sgItems->setObjectName(ArtS("sgItems"));
  sgItems->setHorizontalHeaderLabels({ArtS("序号"), ArtS("条款项目"), ArtS("条款内容")});
  sgItems->verticalHeader()->hide();
  sgItems->verticalHeader()->setDefaultSectionSize(20);
  sgItems->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sgItems->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sgItems->setColumnWidth(colArticleNo, 30);
  sgItems->setColumnWidth(colArticleItem, 120);
  sgItems->setSelectionMode(QAbstractItemView::SingleSelection);
  // A content cell is edited as soon as it is entered.
  sgItems->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // The grid is the parent because a view does not own its delegate.
  sgItems->setItemDelegate(new TArticleCellDelegate(sgItems));
  layout->addWidget(sgItems, 1);

  auto* buttons = new QHBoxLayout;
  auto makeButton = [this, buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(ArtS(caption), this);
    b->setObjectName(ArtS(name));
    // Keeps a dialog from choosing one of these buttons for the Enter key.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAdd = makeButton("btnAdd", "新增");
  btnUpdate = makeButton("btnUpdate", "修改");
  btnDelete = makeButton("btnDelete", "删除");
  buttons->addStretch(1);
  btnOK = makeButton("btnOK", "确定");
  Button2 = makeButton("Button2", "取消");
  layout->addLayout(buttons);

  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Connected before any codes are loaded, which is why code that fills or empties the box blocks
  // its signals when no article should be fetched.
  connect(cboArticleCodes, &QComboBox::currentIndexChanged, this, [this] { cboArticleCodesChange(); });
}

Tfrm_sys_article_editor::~Tfrm_sys_article_editor() = default;

QString Tfrm_sys_article_editor::GlobalText(const QString& Name) const {
  // A name that is not among the global parameters gives an empty text.
  return GlobalParam->Exists(Name) ? GlobalParam->GetValue(Name).toString() : QString();
}

bool Tfrm_sys_article_editor::FormInit() {
  const bool result = TVelForm::FormInit();
  // Both must exist before LoadArticles, as Call reads SessionParam. RecordParam stays empty and
  // is sent as the record where there is none to pass.
  RecordParam = std::make_unique<TVelParameters>();
  SessionParam = std::make_unique<TVelParameters>();
  ArticleInfos.clear();
  SetContentWidth();
  LoadArticles();
  // LoadArticles selects the code with signals blocked, so the article has to be fetched here
  // explicitly.
  ShowArticle(FArticleCode);
  UpdateButtons();
  return result;
}

void Tfrm_sys_article_editor::resizeEvent(QResizeEvent* e) {
  TVelForm::resizeEvent(e);
  SetContentWidth();
}

void Tfrm_sys_article_editor::SetContentWidth() {
  // The first two columns take 30 + 120 = 150 of the 190, leaving 40 pixels spare. A grid 500 wide
  // gives the contents 310; one 200 wide would give 10 and gets the minimum of 60.
  sgItems->setColumnWidth(colArticleContent, std::max(60, sgItems->width() - kArticleFixedWidth));
}

bool Tfrm_sys_article_editor::Call(const QString& Method, const QVariant& Record) {
  // Cleared so that a failed request cannot leave the previous answer behind. Only a return value
  // of 1 counts as success; rstno may carry a further code even then, as CheckReferenced relies
  // on.
  rstno = 0;
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_article proxy(GlobalText(ArtS("帐套信息.帐套位置")));
  return proxy.InvokeMethodByName(Method, GlobalParamstr(), Record, SessionParam->Str(), rstno, rststr, rstrs) == 1;
}

void Tfrm_sys_article_editor::LoadArticles() {
  // Held to the end of the method, so neither clearing, filling nor selecting starts
  // cboArticleCodesChange.
  const QSignalBlocker block(cboArticleCodes);
  cboArticleCodes->clear();
  SessionParam->SetValue(ArtS("sArticleName"), FArticleName);
  if (!Call(ArtS("GetItems"), RecordParam->Str())) return;
  ArticleInfos.clear();
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) {
    // Without a field of that name the first column is taken as the item.
    const bool named = rs->HasField(ArtS("sArticleItem"));
    for (rs->First(); !rs->Eof(); rs->Next()) ArticleInfos << (named ? rs->AsString(ArtS("sArticleItem")) : rs->Value(0).toString());
  }
  if (!Call(ArtS("GetCodes"), RecordParam->Str())) return;
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs))
    for (rs->First(); !rs->Eof(); rs->Next()) cboArticleCodes->addItem(rs->Value(0).toString());
  ResetItems();
  // Whole text and case must match: "A1" does not find "a1". An unknown code gives -1, which
  // leaves nothing selected.
  cboArticleCodes->setCurrentIndex(cboArticleCodes->findText(FArticleCode, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// Sets all three cells of the new row. The methods that read item(r, column) use the result
// without a null check and depend on this. Only the content cell is editable, so the grid's edit
// triggers have no effect on the other two.
void Tfrm_sys_article_editor::AppendRow(const QString& Item, const QString& Content) {
  const int row = sgItems->rowCount();
  sgItems->insertRow(row);
  auto fixed = [](const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
  };
  // Rows are numbered from 1: the row at index 0 shows "1".
  sgItems->setItem(row, colArticleNo, fixed(QString::number(row + 1)));
  sgItems->setItem(row, colArticleItem, fixed(Item));
  auto* content = new QTableWidgetItem(Content);
  content->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  sgItems->setItem(row, colArticleContent, content);
}

// One row per known item with empty contents. The stamp goes too, since it belongs to the article
// that was shown.
void Tfrm_sys_article_editor::ResetItems() {
  sgItems->setRowCount(0);
  for (const QString& item : ArticleInfos) AppendRow(item, QString());
  FArticleStamp.clear();
}

// Merges into the rows already there and clears no contents, so ResetItems must run first when
// another article was shown. With items A and B in the grid and details for B and C, B gets its
// content, C becomes a third row and A stays empty.
void Tfrm_sys_article_editor::ShowArticle(const QString& Code) {
  // No other code can be picked while the request runs.
  cboArticleCodes->setEnabled(false);
  SessionParam->SetValue(ArtS("sArticleCode"), Code);
  SessionParam->SetValue(ArtS("sArticleName"), FArticleName);
  if (Call(ArtS("GetDetail"), RecordParam->Str())) {
    FArticleStamp.clear();
    if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) {
      for (rs->First(); !rs->Eof(); rs->Next()) {
        const QString item = rs->AsString(ArtS("sArticleItem"));
        const QString content = rs->IsNull(ArtS("sContent")) ? QString() : rs->AsString(ArtS("sContent"));
        // Read before the empty-item test, so a row without an item can still supply the stamp.
        // With several rows the last one counts.
        if (rs->HasField(ArtS("iStamp"))) FArticleStamp = rs->AsString(ArtS("iStamp"));
        if (item.isEmpty()) continue;
        int row = -1;
        // Stops at the first match; case is ignored here, unlike in the search for a code.
        for (int r = 0; r < sgItems->rowCount() && row < 0; ++r)
          if (sgItems->item(r, colArticleItem)->text().compare(item, Qt::CaseInsensitive) == 0) row = r;
        if (row >= 0) sgItems->item(row, colArticleContent)->setText(content);
        else AppendRow(item, content);
      }
    }
    // From here on this is the code that update, delete and the form's result use.
    FArticleCode = Code;
  }
  cboArticleCodes->setEnabled(true);
}

void Tfrm_sys_article_editor::UpdateButtons() {
  // btnAdd is left out because a new article needs no selection.
  const bool selected = cboArticleCodes->currentIndex() >= 0;
  btnUpdate->setEnabled(selected);
  btnDelete->setEnabled(selected);
  btnOK->setEnabled(selected);
}

void Tfrm_sys_article_editor::cboArticleCodesChange() {
  UpdateButtons();
  // Must come before ShowArticle, or contents of the former article would remain in items the new
  // one lacks. With no selection the grid simply stays empty.
  ResetItems();
  if (cboArticleCodes->currentIndex() >= 0) ShowArticle(cboArticleCodes->currentText());
}

// The return value tells whether the check itself worked; Referenced is set only then, so callers
// stop on false before looking at it.
bool Tfrm_sys_article_editor::CheckReferenced(bool& Referenced) {
  SessionParam->SetValue(ArtS("sRefFieldName"), FRefFieldName);
  SessionParam->SetValue(ArtS("sArticleCode"), FArticleCode);
  if (!Call(ArtS("CheckReference"), RecordParam->Str())) return false;
  Referenced = rstno == kArticleReferenced;
  return true;
}

QStringList Tfrm_sys_article_editor::ItemTexts() const {
  QStringList out;
  for (int r = 0; r < sgItems->rowCount(); ++r) out << sgItems->item(r, colArticleItem)->text();
  return out;
}

// Row for row in step with ItemTexts; SaveArticle pairs the two lists by index.
QStringList Tfrm_sys_article_editor::ContentTexts() const {
  QStringList out;
  for (int r = 0; r < sgItems->rowCount(); ++r) out << sgItems->item(r, colArticleContent)->text();
  return out;
}

// Sends all rows of the grid, including those with empty contents. The caller must first put the
// code, name and operation into SessionParam, because the recordset holds only items and contents.
bool Tfrm_sys_article_editor::SaveArticle() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(ArtS("sArticleItem"), TVelFieldType::ftWideString, kArticleTextSize);
  rs->AddField(ArtS("sContent"), TVelFieldType::ftWideMemo, 0);
  const QStringList items = ItemTexts(), contents = ContentTexts();
  for (int r = 0; r < items.size(); ++r) rs->AppendRecord({items.at(r), contents.at(r)});
  rs->First();
  if (!Call(ArtS("Save"), VarFromRecordset(rs))) return false;
  // Takes over the code and stamp the server returned, so the next update sends the new stamp. If
  // no row comes back, both keep their values.
  if (TVelRecordsetPtr saved = VarToRecordset(rstrs); saved && !saved->IsEmpty()) {
    saved->First();
    FArticleCode = saved->AsString(ArtS("sArticleCode"));
    if (saved->HasField(ArtS("iStamp"))) FArticleStamp = saved->AsString(ArtS("iStamp"));
  }
  return true;
}

void Tfrm_sys_article_editor::btnAddClick() {
  QString code;
  if (!InputTextBox(ArtS("条款编号"), ArtS("请输入条款编号："), code, kArticleTextSize, false)) return;
  // The new article is saved with whatever contents the grid shows now, so the current article can
  // serve as its template.
  SessionParam->SetValue(ArtS("sArticleCode"), code.trimmed());
  SessionParam->SetValue(ArtS("sArticleName"), FArticleName);
  SessionParam->SetValue(ArtS("会话信息.操作名称"), ArtS("增加"));
  if (!SaveArticle()) return;
  // The new code is shown as the server stored it.
  cboArticleCodes->addItem(FArticleCode);
  // Selecting the new entry fires the change handler, which reloads the article from the server.
  cboArticleCodes->setCurrentIndex(cboArticleCodes->count() - 1);
  UpdateButtons();
}

void Tfrm_sys_article_editor::btnUpdateClick() {
  bool referenced = false;
  if (!CheckReferenced(referenced)) return;
  // A reference does not forbid a change, but it needs a Yes; No is the default button.
  if (referenced && VelDialogs::MessageBox(ArtS("当前条款已经被引用，是否确定需要修改其内容？"), ArtS("提示"), TVelMsgIcon::Warning,
                                           mbYes | mbNo, mbNo) != mrYes)
    return;
  SessionParam->SetValue(ArtS("sArticleCode"), FArticleCode);
  SessionParam->SetValue(ArtS("sArticleName"), FArticleName);
  SessionParam->SetValue(ArtS("会话信息.操作名称"), ArtS("修改"));
  // Sends the stamp that came with the article when it was last loaded or saved.
  SessionParam->SetValue(ArtS("iStamp"), FArticleStamp);
  if (SaveArticle()) VelDialogs::ShowInfo(ArtS("条款修改成功。"));
}

void Tfrm_sys_article_editor::btnDeleteClick() {
  bool referenced = false;
  if (!CheckReferenced(referenced)) return;
  // Unlike an update, a delete is refused outright when the article is referenced; otherwise it
  // still needs a Yes.
  if (referenced) {
    VelDialogs::ShowInfo(ArtS("当前条款已经被引用，不允许删除。"));
    return;
  }
  if (VelDialogs::MessageBox(ArtS("是否确定需要删除当前条款？"), ArtS("提示"), TVelMsgIcon::Warning, mbYes | mbNo, mbNo) != mrYes)
    return;
  SessionParam->SetValue(ArtS("sArticleCode"), FArticleCode);
  SessionParam->SetValue(ArtS("sArticleName"), FArticleName);
  if (!Call(ArtS("Delete"), RecordParam->Str())) return;
  {
    // Removing the current entry makes the box select a neighbour, which would load that article.
    // Signals stay blocked until the selection is empty.
    const QSignalBlocker block(cboArticleCodes);
    cboArticleCodes->removeItem(cboArticleCodes->currentIndex());
    cboArticleCodes->setCurrentIndex(-1);
  }
  // Done by hand because the blocked change handler did not run.
  ResetItems();
  UpdateButtons();
}

void Tfrm_sys_article_editor::btnOKClick() {
  if (cboArticleCodes->currentIndex() < 0) {
    VelDialogs::ShowInfo(ArtS("请选择或新建一个条款"));
    return;
  }
  // Saves nothing: contents reach the server only through btnAdd and btnUpdate, so text typed
  // since then is not kept.
  SetModalResult(mrOk);
}

bool ShowArticleEditor(const QVariant& GlobalParamstr, const QString& ArticleName, const QString& RefFieldName,
                       QString& ArticleCode) {
  Tfrm_sys_article_editor form;
  // The setters must come before FormInit, which already requests data with the global parameters,
  // article name and code.
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetArticleCode(ArticleCode);
  form.SetArticleName(ArticleName);
  form.SetRefFieldName(RefFieldName);
  form.FormInit();
  // On cancel the caller's code stays as it was, but articles added, changed or deleted meanwhile
  // are not restored.
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  ArticleCode = form.ArticleCode();
  return true;
}
