/*
 * Builds the report designer's modal dialogs as plain functions. An editing function fills widgets
 * from the caller's settings, runs the dialog and writes back only after OK and any checks, so
 * false means the caller's values are unchanged. The two choosers return their result directly,
 * with -1 or an empty string for no choice. Most build on one small form dialog, and the data set
 * and variable editors add an editable table whose cells are read back by row and column. The
 * dialogs live on the stack and are gone when the function returns, so results are copied out of
 * the widgets first.
 */
#include "platform/report/widgets/VelRptDesignerDialogs.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace VelRptDesignerDialogsImpl {

// A dialog with a form above OK and Cancel.
class TFormDialog : public QDialog {
public:
  // Body stacks the form above the buttons. Callers put a large widget in with insertWidget(0,
  // widget, 1), which places it above the form and gives it the spare height.
  TFormDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    Form = new QFormLayout;
    layout->addLayout(Form);
    Body = layout;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
  // Names the widget and hands it to the form, whose dialog then owns and deletes it. It returns
  // the same typed pointer, so a caller can create, add and keep a control in one statement.
  template <class W>
  W* Row(const QString& caption, const char* name, W* w) {
    w->setObjectName(QLatin1String(name));
    Form->addRow(caption, w);
    return w;
  }
  QDoubleSpinBox* Number(const QString& caption, const char* name, double value, double max = 10000) {
    auto* s = new QDoubleSpinBox;
    // The range must come before the value: a new spin box stops at 99.99, so a paper width of 210
    // would be cut down. With one decimal, 12.34 is held as 12.3, and that is what OK gives back.
    s->setRange(0, max);
    s->setDecimals(1);
    s->setValue(value);
    return Row(caption, name, s);
  }
  // Blocks until the dialog closes; the widgets still hold their values afterwards, so callers
  // read them once this returns true.
  bool Run() { return VelDialogs::ExecModal(this) == QDialog::Accepted; }
  QFormLayout* Form = nullptr;
  QVBoxLayout* Body = nullptr;
};

// A table of rows with 增加 and 删除 under it.
QTableWidget* RowTable(TFormDialog& d, const QStringList& headers) {
  auto* table = new QTableWidget(0, int(headers.size()));
  table->setObjectName(QStringLiteral("Rows"));
  table->setHorizontalHeaderLabels(headers);
  table->horizontalHeader()->setStretchLastSection(true);
  d.Body->insertWidget(0, table, 1);
  auto* add = new QPushButton(QStringLiteral("增加"));
  add->setObjectName(QStringLiteral("Add"));
  auto* del = new QPushButton(QStringLiteral("删除"));
  del->setObjectName(QStringLiteral("Delete"));
  d.Form->addRow(add, del);
  // The new row has no cell items until the user types in it, so readers must go through Cell.
  QObject::connect(add, &QPushButton::clicked, table, [table] { table->insertRow(table->rowCount()); });
  QObject::connect(del, &QPushButton::clicked, table, [table] {
    // With no current cell currentRow is -1 and the button does nothing.
    if (table->currentRow() >= 0) table->removeRow(table->currentRow());
  });
  return table;
}

// A cell never filled has no item and reads as empty text.
QString Cell(QTableWidget* t, int r, int c) {
  const QTableWidgetItem* it = t->item(r, c);
  return it ? it->text() : QString();
}

// The table takes ownership of the new item and deletes the one it replaces.
void SetCell(QTableWidget* t, int r, int c, const QString& text) { t->setItem(r, c, new QTableWidgetItem(text)); }

}  // namespace VelRptDesignerDialogsImpl

using namespace VelRptDesignerDialogsImpl;

// Returns the chosen row, counted from 0, or -1 on Cancel. An empty list also gives -1 on OK,
// because it has no current row.
int VelRptChooseItem(QWidget* parent, const QString& title, const QStringList& items) {
  TFormDialog d(parent, title);
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("Items"));
  list->addItems(items);
  if (!items.isEmpty()) list->setCurrentRow(0);
  d.Body->insertWidget(0, list, 1);
  if (!d.Run()) return -1;
  return list->currentRow();
}

// Returns an empty string when the user cancels. Opening accepts only an existing file, while
// saving also takes a new name, and a name typed without an extension gets fr3.
QString VelRptAskFileName(QWidget* parent, bool open, const QString& title) {
  QFileDialog dialog(parent, title, QString(), QStringLiteral("报表定义(*.fr3);;所有文件(*)"));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("fr3"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (VelDialogs::ExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

bool VelRptEditPageSettings(QWidget* parent, TVelRptPageSettings& s) {
  TFormDialog d(parent, QStringLiteral("页面设置"));
  struct TPaper {
    const char* Name;
    double W, H;
  };
  static const TPaper papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};
  auto* paper = d.Row(QStringLiteral("纸张"), "Paper", new QComboBox);
  for (const TPaper& p : papers) paper->addItem(QLatin1String(p.Name));
  paper->addItem(QStringLiteral("自定义"));
  auto* orient = d.Row(QStringLiteral("方向"), "Orientation", new QComboBox);
  orient->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
  auto* width = d.Number(QStringLiteral("宽度(mm)"), "PaperWidth", s.PaperWidth);
  auto* height = d.Number(QStringLiteral("高度(mm)"), "PaperHeight", s.PaperHeight);
  auto* left = d.Number(QStringLiteral("左边距(mm)"), "LeftMargin", s.LeftMargin, 500);
  auto* top = d.Number(QStringLiteral("上边距(mm)"), "TopMargin", s.TopMargin, 500);
  auto* right = d.Number(QStringLiteral("右边距(mm)"), "RightMargin", s.RightMargin, 500);
  auto* bottom = d.Number(QStringLiteral("下边距(mm)"), "BottomMargin", s.BottomMargin, 500);
  // Sorting the sides lets one table serve both orientations: 297 x 210 gives lo 210 and hi 297,
  // which matches A4.
  const double lo = std::min(s.PaperWidth, s.PaperHeight), hi = std::max(s.PaperWidth, s.PaperHeight);
  // Starts on the custom entry, which sits just after the papers in the table; a paper within half
  // a millimetre on both sides replaces it.
  paper->setCurrentIndex(int(std::size(papers)));
  for (size_t i = 0; i < std::size(papers); ++i)
    if (qAbs(papers[i].W - lo) < 0.5 && qAbs(papers[i].H - hi) < 0.5) paper->setCurrentIndex(int(i));
  // Only a width greater than the height counts as landscape, so a square sheet shows as portrait.
  orient->setCurrentIndex(s.PaperWidth > s.PaperHeight ? 1 : 0);
  // Puts the chosen paper's size in the fields, sides swapped for landscape: A5 becomes 210 x 148.
  // The custom entry has no size and leaves the fields as they are.
  auto apply = [&] {
    const int i = paper->currentIndex();
    if (i < 0 || i >= int(std::size(papers))) return;
    const bool landscape = orient->currentIndex() == 1;
    width->setValue(landscape ? papers[i].H : papers[i].W);
    height->setValue(landscape ? papers[i].W : papers[i].H);
  };
  // Connected after the initial choices are set, so opening the dialog doesn't replace a stored
  // size such as 210.3 with the table's 210. The handlers hold references to locals, which works
  // because the dialog runs within this function.
  QObject::connect(paper, &QComboBox::currentIndexChanged, &d, apply);
  QObject::connect(orient, &QComboBox::currentIndexChanged, &d, [&] {
    if (paper->currentIndex() < int(std::size(papers))) {
      apply();
    } else {
      // A custom size has no table entry, so turning the sheet swaps the two fields; w keeps the
      // old width while it is overwritten.
      const double w = width->value();
      width->setValue(height->value());
      height->setValue(w);
    }
  });
  if (!d.Run()) return false;
  // Some printable area must remain: on paper 210 wide, margins of 105 and 105 are refused. The
  // settings are still untouched here.
  if (width->value() <= left->value() + right->value() || height->value() <= top->value() + bottom->value()) {
    VelDialogs::ShowWarning(QStringLiteral("页边距超出了纸张的大小。"));
    return false;
  }
  // Values are given by position and must follow the field order of TVelRptPageSettings.
  // Orientation isn't stored; it is implied by width and height.
  s = {width->value(), height->value(), left->value(), top->value(), right->value(), bottom->value()};
  return true;
}

// Text goes in and comes out as plain text with its line breaks, untrimmed.
bool VelRptEditText(QWidget* parent, const QString& title, QString& text) {
  TFormDialog d(parent, title);
  auto* edit = new QPlainTextEdit(text);
  edit->setObjectName(QStringLiteral("Text"));
  d.Body->insertWidget(0, edit, 1);
  if (!d.Run()) return false;
  text = edit->toPlainText();
  return true;
}

bool VelRptEditBarcode(QWidget* parent, TVelRptBarcodeSettings& s) {
  TFormDialog d(parent, QStringLiteral("条码"));
  auto* kind = d.Row(QStringLiteral("类型"), "Kind", new QComboBox);
  // The position in this list is the stored Kind, from 0 for Code 128 to 3 for QR, so reordering
  // the entries would change the meaning of saved settings.
  kind->addItems({QStringLiteral("Code 128"), QStringLiteral("Code 39"), QStringLiteral("EAN-13"), QStringLiteral("QR")});
  kind->setCurrentIndex(s.Kind);
  auto* expr = d.Row(QStringLiteral("表达式"), "Expression", new QLineEdit(s.Expression));
  auto* show = d.Row(QString(), "ShowText", new QCheckBox(QStringLiteral("显示文字")));
  show->setChecked(s.ShowText);
  if (!d.Run()) return false;
  s = {kind->currentIndex(), expr->text().trimmed(), show->isChecked()};
  return true;
}

// A null replaceWith makes this the find dialog; otherwise it also shows and returns the
// replacement. Both texts are kept untrimmed, so spaces can be searched for.
bool VelRptAskFind(QWidget* parent, QString& text, QString* replaceWith) {
  TFormDialog d(parent, replaceWith ? QStringLiteral("替换") : QStringLiteral("查找"));
  auto* find = d.Row(QStringLiteral("查找内容"), "FindText", new QLineEdit(text));
  QLineEdit* with = replaceWith ? d.Row(QStringLiteral("替换为"), "ReplaceText", new QLineEdit(*replaceWith)) : nullptr;
  if (!d.Run()) return false;
  text = find->text();
  if (with) *replaceWith = with->text();
  return true;
}

bool VelRptEditDataSets(QWidget* parent, std::vector<TVelRptDataSetSettings>& sets) {
  TFormDialog d(parent, QStringLiteral("数据集"));
  auto* t = RowTable(d, {QStringLiteral("名称"), QStringLiteral("用户名称"), QStringLiteral("类型"), QStringLiteral("SQL"),
                         QStringLiteral("FunctionName"), QStringLiteral("LogicName"), QStringLiteral("WhereStr"),
                         QStringLiteral("HavingStr")});
  // The index in this list is the stored Kind: Master 0, Sql 1, Logic 2. An index outside it shows
  // as an empty cell.
  const QStringList kinds = {QStringLiteral("Master"), QStringLiteral("Sql"), QStringLiteral("Logic")};
  t->setRowCount(int(sets.size()));
  for (int r = 0; r < int(sets.size()); ++r) {
    const auto& s = sets[size_t(r)];
    const QStringList cells = {s.Name,         s.UserName,    kinds.value(s.Kind), s.Sql,
                               s.FunctionName, s.LogicName,   s.WhereStr,          s.HavingStr};
    for (int c = 0; c < cells.size(); ++c) SetCell(t, r, c, cells[c]);
  }
  if (!d.Run()) return false;
  // Rows are gathered in a separate list so that a bad row found halfway leaves the caller's sets
  // whole.
  std::vector<TVelRptDataSetSettings> out;
  for (int r = 0; r < t->rowCount(); ++r) {
    // The columns are read in the order they were filled. The kind must match exactly, including
    // case: "sql" gives -1. Sql, WhereStr and HavingStr keep their outer spaces.
    TVelRptDataSetSettings s{Cell(t, r, 0).trimmed(), Cell(t, r, 1).trimmed(), int(kinds.indexOf(Cell(t, r, 2).trimmed())),
                             Cell(t, r, 3), Cell(t, r, 4).trimmed(), Cell(t, r, 5).trimmed(), Cell(t, r, 6),
                             Cell(t, r, 7)};
    // Tested before the kind, so a row added and left blank is dropped without a warning. A row
    // with neither name is dropped even if other cells are filled.
    if (s.Name.isEmpty() && s.UserName.isEmpty()) continue;
    if (s.Kind < 0) {
      VelDialogs::ShowWarning(QStringLiteral("数据集“%1”的类型应为 Master、Sql 或 Logic。").arg(s.UserName));
      return false;
    }
    // A set with only a user name takes it as its name too, so no set returned has an empty name.
    if (s.Name.isEmpty()) s.Name = s.UserName;
    out.push_back(s);
  }
  sets = std::move(out);
  return true;
}

bool VelRptEditVariables(QWidget* parent, std::vector<TVelRptVariableSettings>& vars) {
  TFormDialog d(parent, QStringLiteral("变量"));
  auto* t = RowTable(d, {QStringLiteral("类别"), QStringLiteral("名称"), QStringLiteral("值")});
  t->setRowCount(int(vars.size()));
  for (int r = 0; r < int(vars.size()); ++r) {
    SetCell(t, r, 0, vars[size_t(r)].Category);
    SetCell(t, r, 1, vars[size_t(r)].Name);
    SetCell(t, r, 2, vars[size_t(r)].Value);
  }
  if (!d.Run()) return false;
  // Cleared only after OK, and nothing below can fail, so no separate list is needed. Rows without
  // a name are dropped, duplicates are kept, and the value is not trimmed.
  vars.clear();
  for (int r = 0; r < t->rowCount(); ++r)
    if (!Cell(t, r, 1).trimmed().isEmpty()) vars.push_back({Cell(t, r, 0).trimmed(), Cell(t, r, 1).trimmed(), Cell(t, r, 2)});
  return true;
}

// The name is trimmed and may come back empty.
bool VelRptEditReportOptions(QWidget* parent, QString& name, bool& twoPasses) {
  TFormDialog d(parent, QStringLiteral("报表选项"));
  auto* n = d.Row(QStringLiteral("名称"), "Name", new QLineEdit(name));
  auto* two = d.Row(QString(), "DoublePass", new QCheckBox(QStringLiteral("两遍处理")));
  two->setChecked(twoPasses);
  if (!d.Run()) return false;
  name = n->text().trimmed();
  twoPasses = two->isChecked();
  return true;
}

bool VelRptEditDesignerOptions(QWidget* parent, double& grid, bool& snap) {
  TFormDialog d(parent, QStringLiteral("设计选项"));
  auto* g = d.Number(QStringLiteral("网格大小"), "GridSize", grid, 100);
  // Raises the lower limit from 0, so the grid returned lies between 1 and 100; a stored 0.5
  // shows, and comes back, as 1.
  g->setMinimum(1);
  auto* s = d.Row(QString(), "Snap", new QCheckBox(QStringLiteral("对齐网格")));
  s->setChecked(snap);
  if (!d.Run()) return false;
  grid = g->value();
  snap = s->isChecked();
  return true;
}
