/*
 * Lets the user edit a function's parameters in place in a list. FormInit turns the parameter rows
 * into list rows, each with a TVelParamItem whose control passes changes to the item and to the
 * list cell. PlaceEditors keeps the current row's control over its value cell as the list moves or
 * resizes. The recordset is written only by btnOKClick, so closing with the cancel button leaves
 * it as it was. FormInit reads the recordset and the read-only flag, so both must be set before it
 * runs.
 */
#include "runtime/widgets/sys_option_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The fixed rules are compared first because "s=是;否" would also pass as a list rule. They allow no
// inner spaces: "i = i" falls through to text. The list form is looser: "S = a;b" splits at the
// first "=" into "S " and " a;b", giving the items " a" and "b" with the space kept. Items is
// written only for pvtSelect and may be null.
TVelParamValueType VelParamValueType(const QString& Reference, QStringList* Items) {
  const QString r = Reference.trimmed();
  if (r.compare(QStringLiteral("s=是;否"), Qt::CaseInsensitive) == 0) return pvtBoolean;
  if (r.isEmpty() || r.compare(QStringLiteral("i=s"), Qt::CaseInsensitive) == 0) return pvtString;
  if (r.compare(QStringLiteral("i=i"), Qt::CaseInsensitive) == 0) return pvtInteger;
  if (r.compare(QStringLiteral("i=f"), Qt::CaseInsensitive) == 0) return pvtFloat;
  const int eq = r.indexOf(QLatin1Char('='));
  if (eq > 0 && r.left(eq).trimmed().toLower() == QStringLiteral("s") && !r.mid(eq + 1).isEmpty()) {
    if (Items) *Items = r.mid(eq + 1).split(QLatin1Char(';'));
    return pvtSelect;
  }
  return pvtString;
}

// Exactly one of the three control pointers is set here, which Control() relies on. Each control
// gets its starting value before its signal is connected, so building an item never calls
// SetValue.
TVelParamItem::TVelParamItem(QWidget* AOwner, QTreeWidgetItem* AListItem, qint64 Id, const QString& AValue,
                             const QString& AReference)
    : FOwner(AOwner), FListItem(AListItem), FId(Id), FValue(AValue), FReference(AReference) {
  QStringList items;
  FValueType = VelParamValueType(AReference, &items);
  switch (FValueType) {
    case pvtBoolean:
      FCheckBox = new QCheckBox(AOwner);
      FCheckBox->setFixedSize(14, 14);
      FCheckBox->setBackgroundRole(QPalette::Base);
      FCheckBox->setAutoFillBackground(true);
      // A value other than "是" shows as unticked, but FValue keeps the original text until the box
      // is toggled. An empty value thus stays empty on OK instead of turning into "否".
      FCheckBox->setChecked(AValue == QStringLiteral("是"));
      QObject::connect(FCheckBox, &QCheckBox::toggled, FCheckBox,
                       [this](bool on) { SetValue(on ? QStringLiteral("是") : QStringLiteral("否")); });
      break;
    case pvtSelect:
      FComboBox = new QComboBox(AOwner);
      FComboBox->addItems(items);
      // A value that is not in the list gives index -1: the box shows no choice and FValue keeps
      // the old value until the user picks one.
      FComboBox->setCurrentIndex(items.indexOf(AValue));
      QObject::connect(FComboBox, &QComboBox::currentTextChanged, FComboBox, [this](const QString& t) { SetValue(t); });
      break;
    default:
      FEdit = new QLineEdit(AValue, AOwner);
      // Number rules take digits only, and a float one point; no sign.
      if (FValueType == pvtInteger)
        FEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FEdit));
      else if (FValueType == pvtFloat)
        FEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), FEdit));
      // The lambda holds this, so the item must not move in memory; FItems therefore stores
      // pointers to items, and copying is deleted. The control is the connection's context, so the
      // connection ends with it.
      QObject::connect(FEdit, &QLineEdit::textChanged, FEdit, [this](const QString& t) { SetValue(t); });
      break;
  }
  Control()->hide();
}

// The controls are children of the panel but are deleted here, so that FItems.clear() in FormInit
// also removes the old editors from the panel. Deleting the two null pointers does nothing.
TVelParamItem::~TVelParamItem() {
  delete FCheckBox;
  delete FComboBox;
  delete FEdit;
}

QWidget* TVelParamItem::Control() const {
  if (FCheckBox) return FCheckBox;
  if (FComboBox) return FComboBox;
  return FEdit;
}

// Runs on each change of the control, so the item is up to date whenever OK is pressed. Only the
// item and the list cell change here, not the recordset.
void TVelParamItem::SetValue(const QString& Value) {
  if (Value == FValue) return;
  FValue = Value;
  FListItem->setText(1, Value);
}

Tfrm_sys_option::Tfrm_sys_option(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("选项"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(650, 409);
  auto* layout = new QVBoxLayout(this);
  pnlEditor = new QWidget(this);
  pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
  auto* panel = new QVBoxLayout(pnlEditor);
  panel->setContentsMargins(0, 0, 0, 0);
  lvParams = new QTreeWidget(pnlEditor);
  lvParams->setObjectName(QStringLiteral("lvParams"));
  lvParams->setRootIsDecorated(false);
  lvParams->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The list's own cell editing is off; the controls laid over the value column do that work.
  lvParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvParams->setUniformRowHeights(true);
  lvParams->setHeaderLabels({QStringLiteral("参数名称"), QStringLiteral("参数值"), QStringLiteral("说明")});
  lvParams->setColumnWidth(0, 200);
  lvParams->setColumnWidth(1, 120);
  lvParams->setColumnWidth(2, 292);
  panel->addWidget(lvParams);
  layout->addWidget(pnlEditor, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this]() { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this]() { reject(); });
  // The editors are plain children of pnlEditor, so the list does not move them along with its
  // cells. A new current row, vertical scrolling, a column resize and, through the event filter, a
  // viewport resize each place them again.
  connect(lvParams, &QTreeWidget::currentItemChanged, this, [this]() { PlaceEditors(); });
  connect(lvParams->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { PlaceEditors(); });
  connect(lvParams->header(), &QHeaderView::sectionResized, this, [this]() { PlaceEditors(); });
  lvParams->viewport()->installEventFilter(this);
}

// FItems is destroyed before the base class deletes the child widgets, so each control is deleted
// once, by its item.
Tfrm_sys_option::~Tfrm_sys_option() = default;

bool Tfrm_sys_option::FormInit() {
  const bool result = TVelForm::FormInit();
  lvParams->clear();
  FItems.clear();
  if (FFunctionParams) {
    const TVelRecordset& rows = *FFunctionParams;
    const int rid = rows.FieldIndex(QStringLiteral("rid"));
    const int name = rows.FieldIndex(QStringLiteral("sName"));
    const int value = rows.FieldIndex(QStringLiteral("sValue"));
    const int descr = rows.FieldIndex(QStringLiteral("sDescr"));
    const int type = rows.FieldIndex(QStringLiteral("sType"));
    const int reference = rows.FieldIndex(QStringLiteral("sReference"));
    // A column the recordset lacks has an index below 0 and reads as empty text. Without sType no
    // row counts as internal; without sReference each editor is a text box.
    auto text = [&rows](int r, int c) { return c < 0 ? QString() : rows.TextAt(r, c); };
    for (int r = 0; r < rows.RecordCount(); ++r) {
      if (text(r, type).trimmed() == QStringLiteral("内部")) continue;
      auto* item = new QTreeWidgetItem(lvParams, {text(r, name), text(r, value), text(r, descr)});
      // A read-only row still gets a null entry, because Item and PlaceEditors use the list row as
      // the index into FItems. Internal rows are left out of both: with A, an internal B and C,
      // list rows 0 and 1 are A and C, and so are FItems 0 and 1.
      FItems.push_back(FReadOnly ? nullptr
                                 : std::make_unique<TVelParamItem>(pnlEditor, item, text(r, rid).toLongLong(), text(r, value),
                                                                   text(r, reference)));
    }
  }
  btnOK->setVisible(!FReadOnly);
  btnCancel->setText(FReadOnly ? QStringLiteral("关闭") : QStringLiteral("取消"));
  return result;
}

TVelParamItem* Tfrm_sys_option::Item(int Row) const {
  return Row >= 0 && Row < int(FItems.size()) ? FItems[Row].get() : nullptr;
}

// Without a current item the index is -1, which matches no row, so all editors are hidden.
void Tfrm_sys_option::PlaceEditors() {
  const int current = lvParams->indexOfTopLevelItem(lvParams->currentItem());
  for (int row = 0; row < int(FItems.size()); ++row) {
    TVelParamItem* item = FItems[row].get();
    if (!item) continue;
    QWidget* editor = item->Control();
    if (row != current) {
      editor->hide();
      continue;
    }
    const QRect cell = lvParams->visualItemRect(lvParams->topLevelItem(row));
    // The value column starts where column 0 ends. With cell.left() at 0 and column 0 at 200 wide,
    // the editor begins at x 200 of the viewport; mapTo then turns this into pnlEditor
    // coordinates, since the panel is the editor's parent.
    const QPoint at = lvParams->viewport()->mapTo(pnlEditor, QPoint(lvParams->columnWidth(0) + cell.left(), cell.top()));
    // A check box keeps its 14 × 14 size and is centred in height: in a row 20 high it sits (20 -
    // 14) / 2 = 3 below the top. The other editors fill the cell.
    if (item->ValueType() == pvtBoolean)
      editor->move(at.x() + 2, at.y() + (cell.height() - editor->height()) / 2);
    else
      editor->setGeometry(at.x(), at.y(), lvParams->columnWidth(1), cell.height());
    editor->show();
    editor->raise();
    editor->setFocus();
  }
}

bool Tfrm_sys_option::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lvParams->viewport() && e->type() == QEvent::Resize) PlaceEditors();
  return TVelForm::eventFilter(watched, e);
}

// Values go back by rid, not by list row, because the recordset also holds the internal rows that
// the list leaves out. Each row with a matching rid gets the value. Null items of a read-only
// dialog are skipped, and nothing is written when rid or sValue is missing.
void Tfrm_sys_option::btnOKClick() {
  if (FFunctionParams) {
    TVelRecordset& rows = *FFunctionParams;
    const int rid = rows.FieldIndex(QStringLiteral("rid"));
    const int value = rows.FieldIndex(QStringLiteral("sValue"));
    for (const auto& item : FItems) {
      if (!item || rid < 0 || value < 0) continue;
      for (int r = 0; r < rows.RecordCount(); ++r)
        if (rows.TextAt(r, rid).toLongLong() == item->Id()) rows.SetCellValue(r, value, item->Value());
    }
  }
  accept();
}
