/*
 * Edits record fields that need more than a plain text box: two grids kept as XML, a picture, rich
 * text and two kinds of password entry. Each edit builds its controls on a panel that owns them,
 * so Track nulls a pointer once its control is destroyed and many methods test it before use. A
 * stored value comes in through DoSetValue, which drops what the controls held before, and
 * GetValue works from what they hold at that moment. For passwords, GetValidity has to pass before
 * GetValue is used, because only the first of the two entries goes into the value.
 */
#include "editors/widgets/VelSpecialEdit.h"

#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/VelConfiguration.h"
#include "core/VelCrypto.h"
#include "core/VelPasswordRule.h"
#include "editors/widgets/VelRichEditor.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDomDocument>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace VelSpecialEdit_cpp {

// Runs a function on every resize of the watched panel.
class TResizeWatcher : public QObject {
public:
  TResizeWatcher(QWidget* Panel, std::function<void()> OnResize) : QObject(Panel), FOnResize(std::move(OnResize)) {
    // The panel is also the watcher's parent, so the watcher goes when the panel does and needs no
    // other owner.
    Panel->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    // The panel already has its new size when this event arrives, so the function can read it from
    // there. The event is passed on, not consumed.
    if (E->type() == QEvent::Resize && FOnResize) FOnResize();
    return QObject::eventFilter(Watched, E);
  }

private:
  std::function<void()> FOnResize;
};

// The typed-character filter of the numeric columns of a grid.
class TScoreKeyFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, E);
    auto* edit = qobject_cast<QLineEdit*>(Watched);
    const QString typed = static_cast<QKeyEvent*>(E)->text();
    // Keys that carry no single printable character, such as Backspace or Enter, go on to the
    // editor; the score test below would refuse them and the cell could not be corrected.
    if (!edit || typed.size() != 1 || !typed[0].isPrint()) return false;
    // Returning true swallows the key. With "1.5" in the cell a second point is swallowed, while a
    // 7 goes through.
    return !VelScoreKeyAccepted(edit->text(), typed[0]);
  }
};

// Cell editors of a grid; the columns in Numeric take only score keys.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(QObject* Parent, QList<int> Numeric) : QStyledItemDelegate(Parent), FNumeric(std::move(Numeric)) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // The filter is a child of the cell editor and is freed with it, so every newly opened editor
    // gets its own.
    if (FNumeric.contains(Index.column()) && editor) editor->installEventFilter(new TScoreKeyFilter(editor));
    return editor;
  }

private:
  QList<int> FNumeric;
};

// The smallest number of data rows of each grid (a string grid of 20 and
// 10 rows less its title row).
constexpr int kAnswerRows = 19;
constexpr int kBandRows = 9;

QTableWidget* CreateGrid(QWidget* Parent, const QStringList& Headers, int DataRows, QList<int> Numeric) {
  auto* grid = new QTableWidget(DataRows, Headers.size(), Parent);
  grid->setHorizontalHeaderLabels(Headers);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is passed as the delegate's parent because setItemDelegate does not take ownership.
  grid->setItemDelegate(new TGridDelegate(grid, std::move(Numeric)));
  // One empty row always stays at the end, so any number of items can be
  // typed and every stored item has a row.
  QObject::connect(grid, &QTableWidget::itemChanged, grid, [grid](QTableWidgetItem* item) {
    // In a grid of 19 rows, text entered in row 18 makes it 20 rows; emptying a cell there adds
    // nothing.
    if (item->row() == grid->rowCount() - 1 && !item->text().isEmpty()) grid->setRowCount(grid->rowCount() + 1);
  });
  return grid;
}

QString CellText(const QTableWidget* Grid, int Row, int Col) {
  // A cell that was never filled has no item at all and reads as empty text.
  const QTableWidgetItem* item = Grid->item(Row, Col);
  return item ? item->text() : QString();
}

void SetCellText(QTableWidget* Grid, int Row, int Col, const QString& Text) {
  // The grid grows before the item is set, and by one row beyond it, to keep the spare last row.
  // With 19 rows, row 17 fits as it is, while row 18 raises the count to 20.
  if (Row >= Grid->rowCount() - 1) Grid->setRowCount(Row + 2);
  // The grid takes ownership of the new item and deletes the one it replaces.
  Grid->setItem(Row, Col, new QTableWidgetItem(Text));
}

void ClearGrid(QTableWidget* Grid, int DataRows) {
  // This leaves the headings and the row count alone, so rows added for a longer value are cut off
  // by the next step.
  Grid->clearContents();
  Grid->setRowCount(DataRows);
}

// The root element of a stored XML value; a null element for an empty
// value. Raises EVelError for text that is not XML.
QDomElement ParseItems(const QVariant& Value, QDomDocument& Doc) {
  if (VarIsEmpty(Value) || VarIsNull(Value)) return {};
  // Bytes and text go to different parsers. Text of blanks alone counts as empty, but a byte value
  // does so only at length zero.
  if (Value.typeId() == QMetaType::QByteArray) {
    if (Value.toByteArray().isEmpty()) return {};
    Doc = VelParseXmlBytes(Value.toByteArray());
  } else {
    const QString text = Value.toString();
    if (text.trimmed().isEmpty()) return {};
    Doc = VelParseXml(text);
  }
  // The element only refers into the tree of Doc, which is why the caller supplies the document
  // and must keep it alive while using the element.
  return Doc.documentElement();
}

// BMP bytes of a picture; "" (text) when there is none.
QVariant ImageBytes(const QImage& Image) {
  if (Image.isNull()) return QString();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "BMP");
  return bytes;
}

// A new value document and its root "items".
QDomElement NewItems(QDomDocument& Doc) {
  Doc = CreateXmlDocument();
  QDomElement root = Doc.createElement(QStringLiteral("items"));
  Doc.appendChild(root);
  return root;
}

bool ClipboardHoldsImage() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

}  // namespace VelSpecialEdit_cpp

using namespace VelSpecialEdit_cpp;

// ---- TVelSpecialEdit -------------------------------------------------------

TVelSpecialEdit::TVelSpecialEdit(QWidget* AParent) : FParent(AParent) {}

TVelSpecialEdit::~TVelSpecialEdit() = default;

void TVelSpecialEdit::FillParent(QWidget* Child, std::function<void(int)> Resized) {
  if (!FParent) return;
  QPointer<QWidget> child(Child);
  QPointer<QWidget> panel(FParent);
  // Holds guarded pointers and not the edit itself: the watcher belongs to the panel and can still
  // run after the edit or the child is gone.
  auto place = [child, panel, Resized] {
    if (!child || !panel) return;
    child->setGeometry(panel->rect());
    if (Resized) Resized(panel->width());
  };
  new TResizeWatcher(FParent, place);
  // Places the child once now, since the watcher acts only on later resizes.
  place();
}

bool VelScoreKeyAccepted(const QString& Text, QChar Ch) {
  if (Ch == QLatin1Char('-')) return Text.isEmpty();
  if (Ch == QLatin1Char('.')) return !Text.contains(QLatin1Char('.'));
  // Compares with '0' to '9' directly, so digits of other scripts, which QChar::isDigit would
  // accept, are refused.
  return Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9');
}

// ---- TVelAnswerAndScoresEdit ---------------------------------------------

TVelAnswerAndScoresEdit::TVelAnswerAndScoresEdit(QWidget* AParent) : TVelGridSpecialEdit(AParent) {
  FMinColSpan = 2;
  FMinRowSpan = 3;
  FGrid = CreateGrid(AParent, {QStringLiteral("答案"), QStringLiteral("得分")}, kAnswerRows, {1});
  Track(FGrid);
  QPointer<QTableWidget> grid(FGrid);
  FillParent(FGrid, [grid](int width) {
    if (!grid) return;
    // A panel 400 wide gives 280 to the answers and 60 to the scores. Below 140 the answer column
    // stays at 20, so it never shrinks to nothing or gets a negative width.
    grid->setColumnWidth(0, qMax(20, width - 120));
    grid->setColumnWidth(1, 60);
  });
}

// Rows without an answer are skipped even if they hold a score, so gaps between rows close up when
// the value is next shown. With no answers at all the result is still a document with an empty
// root.
QVariant TVelAnswerAndScoresEdit::GetValue() const {
  QDomDocument doc;
  QDomElement root = NewItems(doc);
  for (int row = 0; FGrid && row < FGrid->rowCount(); ++row) {
    const QString answer = CellText(FGrid, row, 0).trimmed();
    if (answer.isEmpty()) continue;
    QDomElement item = doc.createElement(QStringLiteral("item"));
    root.appendChild(item);
    AddTextChildNode(item, QStringLiteral("answer"), answer);
    AddTextChildNode(item, QStringLiteral("scores"), CellText(FGrid, row, 1));
  }
  return VelXmlToText(doc);
}

void TVelAnswerAndScoresEdit::DoSetValue(const QVariant& Value) {
  if (!FGrid) return;
  ClearGrid(FGrid, kAnswerRows);
  try {
    QDomDocument doc;
    const QDomElement root = ParseItems(Value, doc);
    int row = 0;
    // Takes each child element as one row without looking at its tag name. For an empty value the
    // root is null, has no children, and the grid stays blank.
    for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement(), ++row) {
      const QString scores = GetChildText(item, QStringLiteral("scores"));
      SetCellText(FGrid, row, 0, GetChildText(item, QStringLiteral("answer")));
      // A missing or empty score is shown as 0. A row saved with a blank score therefore comes
      // back as "0" and is stored as "0" the next time.
      SetCellText(FGrid, row, 1, scores.isEmpty() ? QStringLiteral("0") : scores);
    }
  } catch (const EVelError&) {
    // A value that is not XML shows an empty grid.
    ClearGrid(FGrid, kAnswerRows);
  }
}

// ---- TVelScoresGradingEdit -----------------------------------------------

TVelScoresGradingEdit::TVelScoresGradingEdit(QWidget* AParent) : TVelGridSpecialEdit(AParent) {
  FMinColSpan = 3;
  FMinRowSpan = 5;
  FGrid = CreateGrid(AParent, {QStringLiteral("开始分数"), QStringLiteral("结束分数"), QStringLiteral("评价")}, kBandRows,
                     {0, 1});
  Track(FGrid);
  FGrid->setColumnWidth(0, 80);
  FGrid->setColumnWidth(1, 80);
  QPointer<QTableWidget> grid(FGrid);
  FillParent(FGrid, [grid](int width) {
    // The two score columns take 160, so a panel 400 wide gives the third column 200 and leaves 40
    // free. It stays at 20 once the panel is narrower than 220.
    if (grid) grid->setColumnWidth(2, qMax(20, width - 200));
  });
}

QVariant TVelScoresGradingEdit::GetValue() const {
  QDomDocument doc;
  QDomElement root = NewItems(doc);
  for (int row = 0; FGrid && row < FGrid->rowCount(); ++row) {
    // Cells are taken as typed, without the trimming that the answers get, so a cell holding only
    // a space counts as filled.
    const QString begin = CellText(FGrid, row, 0), end = CellText(FGrid, row, 1), descr = CellText(FGrid, row, 2);
    // A band is stored only when all three cells are filled.
    if (begin.isEmpty() || end.isEmpty() || descr.isEmpty()) continue;
    QDomElement item = doc.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("begin"), begin);
    item.setAttribute(QStringLiteral("end"), end);
    item.setAttribute(QStringLiteral("descr"), descr);
    root.appendChild(item);
  }
  return VelXmlToText(doc);
}

void TVelScoresGradingEdit::DoSetValue(const QVariant& Value) {
  if (!FGrid) return;
  ClearGrid(FGrid, kBandRows);
  try {
    QDomDocument doc;
    const QDomElement root = ParseItems(Value, doc);
    int row = 0;
    for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement(), ++row) {
      // An absent attribute reads as empty text. Such a band is still shown, but GetValue leaves
      // it out until the gap is filled.
      SetCellText(FGrid, row, 0, item.attribute(QStringLiteral("begin")));
      SetCellText(FGrid, row, 1, item.attribute(QStringLiteral("end")));
      SetCellText(FGrid, row, 2, item.attribute(QStringLiteral("descr")));
    }
  } catch (const EVelError&) {
    // The grid keeps the bands read so far.
  }
}

// ---- TVelImageEdit ---------------------------------------------------------

TVelImageEdit::TVelImageEdit(QWidget* AParent) : TVelSpecialEdit(AParent) {
  FMinColSpan = 2;
  FMinRowSpan = 3;
  FScrollBox = new QScrollArea(AParent);
  // The label keeps the size that ShowImage gives it, and the scroll area shows scroll bars when
  // the picture is larger than the panel.
  FScrollBox->setWidgetResizable(false);
  FScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FImage = new QLabel;
  FImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FImage->resize(0, 0);
  FScrollBox->setWidget(FImage);
  FillParent(FScrollBox);
  Track(FScrollBox);
  Track(FImage);

  // The menu has no parent widget; the edit owns it through the smart pointer, unlike the controls
  // on the panel.
  FPopupMenu = std::make_unique<QMenu>();
  FPopupMenu->addAction(QStringLiteral("打开..."), this, [this] { OpenFile(); });
  FPasteMenuItem = FPopupMenu->addAction(QStringLiteral("粘贴"), this, [this] { PasteFromClipboard(); });
  FPopupMenu->addAction(QStringLiteral("清除"), this, [this] { ClearImage(); });
  // Whether the clipboard holds a picture is asked each time the menu opens.
  connect(FPopupMenu.get(), &QMenu::aboutToShow, this, [this] { FPasteMenuItem->setEnabled(ClipboardHoldsImage()); });
  // Both widgets need the menu: the label covers only the picture and is 0 × 0 without one, so
  // clicks beside it reach the scroll area.
  for (QWidget* w : {static_cast<QWidget*>(FScrollBox), static_cast<QWidget*>(FImage)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
      FPopupMenu->popup(w->mapToGlobal(pos));
    });
  }
}

// Defined here, where QMenu is a complete type, because the smart pointer to it needs that for
// deletion and the header only declares the class.
TVelImageEdit::~TVelImageEdit() = default;

QImage TVelImageEdit::Image() const {
  if (!FImage) return {};
  // The label's pixmap is the only place the picture is kept. Without one, the result is a null
  // image.
  return FImage->pixmap().toImage();
}

// Shows a picture at its own size. The label is resized by hand because the scroll area does not
// do it, and a null image empties the label and shrinks it to nothing.
void TVelImageEdit::ShowImage(const QImage& Image) {
  if (!FImage) return;
  if (Image.isNull()) {
    FImage->setPixmap(QPixmap());
    FImage->resize(0, 0);
    return;
  }
  FImage->setPixmap(QPixmap::fromImage(Image));
  FImage->resize(Image.size());
}

bool TVelImageEdit::LoadFromFile(const QString& FileName) {
  const QImage image = VelReadPictureFile(FileName);
  // Tested before ShowImage, which would take a null image as a request to clear the picture.
  if (image.isNull()) return false;
  ShowImage(image);
  return true;
}

void TVelImageEdit::OpenFile() {
  const QString file = VelFileDialogs::OpenFileName(FParent, QStringLiteral("打开"), QStringLiteral("位图文件(*.bmp)|*.bmp"));
  if (!file.isEmpty()) LoadFromFile(file);
}

void TVelImageEdit::PasteFromClipboard() {
  const QImage image = QApplication::clipboard()->image();
  // Checked here as well as in the menu, since this method can be called directly; without an
  // image the current picture stays.
  if (!image.isNull()) ShowImage(image);
}

void TVelImageEdit::ClearImage() { ShowImage(QImage()); }

// Encodes anew on each call, so a picture that was stored in another format, PNG for example, is
// returned as BMP.
QVariant TVelImageEdit::GetValue() const { return ImageBytes(Image()); }

void TVelImageEdit::DoSetValue(const QVariant& Value) {
  ClearImage();
  if (VarIsEmpty(Value) || VarIsNull(Value)) return;
  // Anything but a byte array is treated as no picture, including the empty text that GetValue
  // returns for one. The old picture is already cleared, so unreadable bytes also leave the edit
  // blank.
  const QByteArray bytes = Value.typeId() == QMetaType::QByteArray ? Value.toByteArray() : QByteArray();
  if (bytes.isEmpty()) return;
  QImage image;
  if (image.loadFromData(bytes)) ShowImage(image);
}

// ---- TVelRichEdit ----------------------------------------------------------

TVelRichEdit::TVelRichEdit(QWidget* AParent) : TVelSpecialEdit(AParent) {
  FRichEdit = new TVelRichEditor(AParent);
  Track(FRichEdit);
}

TVelRichEditor* TVelRichEdit::RichEditor() const { return FRichEdit; }

QVariant TVelRichEdit::GetValue() const {
  // An empty byte array but not a null one, so the type of the value stays the same when the
  // control is gone.
  if (!FRichEdit) return QByteArray("");
  return FRichEdit->SaveToBytes();
}

void TVelRichEdit::DoSetValue(const QVariant& Value) {
  if (!FRichEdit) return;
  // Cleared first, so that an empty value does not leave the previous record's text on show.
  FRichEdit->Clear();
  if (VarIsEmpty(Value) || VarIsNull(Value)) return;
  const QByteArray bytes =
      Value.typeId() == QMetaType::QByteArray ? Value.toByteArray() : Value.toString().toUtf8();
  if (!bytes.isEmpty()) FRichEdit->LoadFromBytes(bytes);
}

// ---- TVelPasswordEdit ------------------------------------------------------

TVelPasswordEdit::TVelPasswordEdit(QWidget* AParent) : TVelSpecialEdit(AParent) {
  FMinColSpan = 2;
  FMinRowSpan = 1;
  auto make = [AParent](int left) {
    auto* e = new TVelEdit(AParent);
    e->SetPasswordChar(QLatin1Char('*'));
    e->Set_Empty(true);
    e->SetBounds(left, 0, 140, e->height());
    e->show();
    return e;
  };
  FEdit1 = make(0);
  // The first edit spans 0 to 140, which leaves a gap of 73 before the second.
  FEdit2 = make(213);
  FEdit2->_EditLabel()->SetCaption(QStringLiteral("确认密码"));
  Track(FEdit1);
  Track(FEdit2);
}

QVariant TVelPasswordEdit::GetValue() const {
  const QString typed = FEdit1 ? FEdit1->GetText() : QString();
  // Nothing typed: the stored value stays as it was.
  if (typed.isEmpty() && (!FEdit2 || FEdit2->GetText().isEmpty())) return VarIsEmpty(FStored) ? QVariant(QString()) : FStored;
  // Reached as soon as either edit holds text, yet only the first is hashed. GetValidity must have
  // compared them before, or text in the second edit alone would yield the hash of an empty
  // password.
  return VelPasswordHash(typed);
}

bool TVelPasswordEdit::GetValidity() {
  if (!FEdit1 || !FEdit2 || FEdit1->GetText() == FEdit2->GetText()) return true;
  VelDialogs::ShowInfo(QStringLiteral("两次输入的密码不一致"));
  // The second entry is selected whole, so typing it again replaces it.
  FEdit2->setFocus();
  FEdit2->selectAll();
  return false;
}

void TVelPasswordEdit::DoSetValue(const QVariant& Value) {
  // Kept so that GetValue can hand it back unchanged when nothing is typed.
  FStored = Value;
  // Without this, text typed for one record would be hashed into the next one.
  for (TVelEdit* e : {FEdit1, FEdit2})
    if (e) e->Set_Value(QString());
}

// ---- TVelNewPasswordEdit ---------------------------------------------------

TVelNewPasswordEdit::TVelNewPasswordEdit(QWidget* AParent) : TVelPasswordEdit(AParent) {
  Edit1()->SetMaxLength(kVelPasswordMaxLength);
  Edit2()->SetMaxLength(kVelPasswordMaxLength);
}

// Returns plain text and not a hash, and empty text when nothing was typed; the stored value that
// the base class would hand back plays no part.
QVariant TVelNewPasswordEdit::GetValue() const { return Edit1()->GetText(); }

bool TVelNewPasswordEdit::GetValidity() {
  if (!TVelPasswordEdit::GetValidity()) return false;
  // Left empty: the business server says whether one is needed.
  if (Edit1()->GetText().isEmpty()) return true;
  // An empty answer means the password is accepted; otherwise it is the message to show. The
  // entries are known to match here, so checking the first is enough, and the focus goes there.
  const QString refusal = VelCheckNewPassword(Edit1()->GetText());
  if (refusal.isEmpty()) return true;
  VelDialogs::ShowInfo(refusal);
  Edit1()->setFocus();
  Edit1()->selectAll();
  return false;
}

// The record editor finds these classes by name through the registry. TVelGridSpecialEdit, which
// only serves as a base, is not in the list.
void RegisterSpecialEditClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelAnswerAndScoresEdit>();
  r.RegisterClass<TVelImageEdit>();
  r.RegisterClass<TVelRichEdit>();
  r.RegisterClass<TVelPasswordEdit>();
  r.RegisterClass<TVelNewPasswordEdit>();
  r.RegisterClass<TVelScoresGradingEdit>();
}
