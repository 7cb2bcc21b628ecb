/*
 * Builds the report designer's window and turns user actions into edits of one report definition.
 * Commands, inspector edits and drops run their work inside Change, which saves the report as
 * bytes before and after and pushes both onto the undo stack; undo and redo load those bytes back
 * through Restore. Objects are remembered by name across such a load, because the selection is a
 * list of plain pointers into the report. Repaint then brings page tabs, trees, inspector, actions
 * and canvas in line with the report. FSyncing is raised while those widgets are being filled, so
 * that their signals are not taken for user input.
 */
#include "platform/report/widgets/VelRptDesigner.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/widgets/VelRptDesignerDialogs.h"
#include "platform/report/widgets/VelRptPreview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace VelRptDesignerImpl {

// CopyCmd stores a small serialized report under this type. PasteCmd and UpdateActions look for
// exactly this type, so ordinary text on the clipboard does not enable pasting.
const char* const ClipFormat = "application/x-velmor-report-views";

// Reads every attribute of an object as text.
class TPropReader : public TVelRptAttrs {
public:
  struct TProp {
    QString Name, Value;
    // Stays empty for free text and numbers; otherwise it holds the accepted words, which the
    // inspector shows as a tooltip.
    QStringList Choices;
  };
  QList<TProp> Props;
  void Text(const char* name, QString& value, const QString&) override { Props.append({name, value, {}}); }
  void Number(const char* name, double& value, double) override {
    // Ten significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3. A value with
    // more digits is shown shortened, so typing the shown text back can change it slightly.
    Props.append({name, QString::number(value, 'g', 10), {}});
  }
  void Integer(const char* name, int& value, int) override { Props.append({name, QString::number(value), {}}); }
  void Bool(const char* name, bool& value, bool) override {
    Props.append({name, value ? QStringLiteral("True") : QStringLiteral("False"), {QStringLiteral("False"), QStringLiteral("True")}});
  }
  // Binary attributes have no text form, so they are left out here and get no inspector row.
  void Bytes(const char*, QByteArray&) override {}
  void Choice(const char* name, int& value, int, const QStringList& names) override {
    // An index outside the names gives an empty text, since QStringList::value returns a default
    // there.
    Props.append({name, names.value(value), names});
  }
};

// Sets one attribute from text; Ok stays false when it does not fit.
class TPropWriter : public TVelRptAttrs {
public:
  TPropWriter(const QString& name, const QString& value, bool apply = true)
      : FName(name), FValue(value), FApply(apply) {}
  bool Found = false, Ok = false;
  void Text(const char* name, QString& value, const QString&) override {
    if (!Hit(name)) return;
    if (FApply) value = FValue;
    Ok = true;
  }
  void Number(const char* name, double& value, double) override {
    if (!Hit(name)) return;
    bool ok = false;
    // The value is written only after a full conversion, so "12abc" leaves the old number in place
    // and Ok false.
    const double v = FValue.trimmed().toDouble(&ok);
    if (ok && FApply) value = v;
    Ok = ok;
  }
  void Integer(const char* name, int& value, int) override {
    if (!Hit(name)) return;
    bool ok = false;
    const int v = FValue.trimmed().toInt(&ok);
    if (ok && FApply) value = v;
    Ok = ok;
  }
  void Bool(const char* name, bool& value, bool) override {
    if (!Hit(name)) return;
    const QString v = FValue.trimmed().toLower();
    // Accepts 1 and 0 besides the words True and False that TPropReader produces, in upper or
    // lower case.
    Ok = v == QLatin1String("true") || v == QLatin1String("false") || v == QLatin1String("1") || v == QLatin1String("0");
    if (Ok && FApply) value = v == QLatin1String("true") || v == QLatin1String("1");
  }
  void Bytes(const char*, QByteArray&) override {}
  void Choice(const char* name, int& value, int, const QStringList& names) override {
    if (!Hit(name)) return;
    // The text has to equal one of the names, case included; what is stored is its index in the
    // list.
    const int i = int(names.indexOf(FValue.trimmed()));
    if (i >= 0 && FApply) value = i;
    Ok = i >= 0;
  }

private:
  // The name is compared with case. Found is set before the value is looked at, so a caller can
  // tell a missing attribute from a bad value.
  bool Hit(const char* name) {
    if (FName != QLatin1String(name)) return false;
    Found = true;
    return true;
  }
  QString FName, FValue;
  bool FApply;
};

QList<TPropReader::TProp> PropsOf(TVelRptObject* o) {
  TPropReader r;
  o->Attributes(r);
  return r.Props;
}

// The order of band types on a page: a new band goes after the last band
// of the same or an earlier kind.
int BandRank(TVelRptBandType t) {
  switch (t) {
    case TVelRptBandType::ReportTitle: return 0;
    case TVelRptBandType::PageHeader: return 1;
    case TVelRptBandType::ColumnHeader: return 2;
    case TVelRptBandType::GroupHeader: return 3;
    case TVelRptBandType::MasterData: return 4;
    case TVelRptBandType::DetailData: return 5;
    case TVelRptBandType::GroupFooter: return 6;
    case TVelRptBandType::Footer: return 7;
    case TVelRptBandType::ReportSummary: return 8;
    case TVelRptBandType::PageFooter: return 9;
  }
  // Reached only by a value outside the cases above; it is then ranked with the master data.
  return 4;
}

// Gives the stem that UniqueName completes with a number. Bands are not listed because AddBand
// takes their stem from VelRptBandTypeName.
QString KindPrefix(TVelRptKind kind) {
  switch (kind) {
    case TVelRptKind::Memo: return QStringLiteral("Memo");
    case TVelRptKind::Line: return QStringLiteral("Line");
    case TVelRptKind::Picture: return QStringLiteral("Picture");
    case TVelRptKind::Barcode: return QStringLiteral("BarCode");
    case TVelRptKind::SubReport: return QStringLiteral("SubReport");
    case TVelRptKind::Page: return QStringLiteral("Page");
    case TVelRptKind::DataSet: return QStringLiteral("DataSet");
    case TVelRptKind::Variable: return QStringLiteral("Variable");
    default: return QStringLiteral("Object");
  }
}

// Returns null for a kind that is not a view, which AddView checks. The kinds here are the same
// five that VelRptIsView accepts, so a new kind of view has to be added to both.
std::unique_ptr<TVelRptView> NewView(TVelRptKind kind) {
  switch (kind) {
    case TVelRptKind::Memo: return std::make_unique<TVelRptMemo>();
    case TVelRptKind::Line: return std::make_unique<TVelRptLine>();
    case TVelRptKind::Picture: return std::make_unique<TVelRptPicture>();
    case TVelRptKind::Barcode: return std::make_unique<TVelRptBarcode>();
    case TVelRptKind::SubReport: return std::make_unique<TVelRptSubReport>();
    default: return nullptr;
  }
}

// AddView uses these sizes when the user clicks instead of dragging out a rectangle. A line gets
// height 0 and so starts out level.
QSizeF DefaultSize(TVelRptKind kind) {
  switch (kind) {
    case TVelRptKind::Line: return {100, 0};
    case TVelRptKind::Picture: return {64, 64};
    case TVelRptKind::Barcode: return {150, 60};
    case TVelRptKind::SubReport: return {200, 40};
    default: return {100, 20};
  }
}


// The data tree: a dragged field or variable carries its expression.
class TDataTree : public QTreeWidget {
public:
  explicit TDataTree(const TVelRptDesigner& d) : D(d) {}

protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    // Only the first dragged item counts. A null result means that Qt starts no drag, which is
    // what happens for headings without an expression.
    return items.isEmpty() ? nullptr : D.TreeMimeData(items.front());
  }

private:
  const TVelRptDesigner& D;
};

}  // namespace VelRptDesignerImpl

using namespace VelRptDesignerImpl;

// One undoable step: the definition before and after it, and the selection.
class TVelRptDesignCommand : public QUndoCommand {
public:
  TVelRptDesignCommand(TVelRptDesigner& d, const QString& text, QByteArray before, QByteArray after,
                       QStringList selBefore, QStringList selAfter)
      : QUndoCommand(text),
        D(d),
        FBefore(std::move(before)),
        FAfter(std::move(after)),
        FSelBefore(std::move(selBefore)),
        FSelAfter(std::move(selAfter)) {}
  void undo() override { D.Restore(FBefore, FSelBefore); }
  // QUndoStack::push calls redo at once, but Change has already carried out the edit by then. The
  // first call is therefore skipped; without that the report would be reloaded after each edit,
  // and object pointers still held by the caller could dangle.
  void redo() override {
    if (FFirst) {
      FFirst = false;
      return;
    }
    D.Restore(FAfter, FSelAfter);
  }

private:
  TVelRptDesigner& D;
  QByteArray FBefore, FAfter;
  QStringList FSelBefore, FSelAfter;
  bool FFirst = true;
};

TVelRptDesigner::TVelRptDesigner(TVelRptReport& report, QWidget* parent)
    : QWidget(parent), FReport(report), FFontName(VelRptDefaultFont()) {
  FUndo = new QUndoStack(this);
  FCanvas = new TVelRptDesignCanvas(*this);
  FScroll = new QScrollArea;
  FScroll->setWidget(FCanvas);
  FScroll->setWidgetResizable(false);
  FScroll->setBackgroundRole(QPalette::Dark);
  FPageTabs = new QTabBar;
  FPageTabs->setShape(QTabBar::RoundedSouth);
  FInspector = new QTableWidget(0, 2);
  FInspector->setObjectName(QStringLiteral("Inspector"));
  FInspector->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
  FInspector->verticalHeader()->hide();
  FInspector->horizontalHeader()->setStretchLastSection(true);
  FDataTree = new TDataTree(*this);
  FDataTree->setObjectName(QStringLiteral("DataTree"));
  FDataTree->setHeaderLabel(QStringLiteral("数据"));
  FDataTree->setDragEnabled(true);
  FDataTree->setDragDropMode(QAbstractItemView::DragOnly);
  FReportTree = new QTreeWidget;
  FReportTree->setObjectName(QStringLiteral("ReportTree"));
  FReportTree->setHeaderLabel(QStringLiteral("报表结构"));

  // Has to come before the toolbar is filled and before the first Repaint, because both fetch
  // actions through CommandAction and use the result without a null check.
  MakeActions();

  auto* bar = new QToolBar;
  FObjectBar = bar;
  bar->setObjectName(QStringLiteral("ObjectBar"));
  auto* tools = new QActionGroup(this);
  const std::vector<std::pair<QString, TVelRptTool>> toolList = {
      {QStringLiteral("选择"), TVelRptTool::Select},    {QStringLiteral("文本"), TVelRptTool::Memo},
      {QStringLiteral("线条"), TVelRptTool::Line},      {QStringLiteral("图片"), TVelRptTool::Picture},
      {QStringLiteral("条码"), TVelRptTool::Barcode},   {QStringLiteral("子报表"), TVelRptTool::SubReport}};
  for (const auto& [caption, tool] : toolList) {
    QAction* a = bar->addAction(caption);
    a->setCheckable(true);
    a->setChecked(tool == TVelRptTool::Select);
    // The tool number stored here is how SetTool recognises the tool buttons among the other
    // actions of the bar.
    a->setData(int(tool));
    tools->addAction(a);
    // The click comes long after toolList has gone out of scope, so the lambda keeps its own copy
    // of the tool.
    const TVelRptTool t = tool;
    connect(a, &QAction::triggered, this, [this, t] { SetTool(t); });
  }
  auto* bandButton = new QToolButton;
  bandButton->setText(QStringLiteral("插入区"));
  bandButton->setPopupMode(QToolButton::InstantPopup);
  auto* bandMenu = new QMenu(bandButton);
  // Relies on the band types being numbered without gaps from 0 to ReportSummary; a type numbered
  // after ReportSummary would not appear in the menu.
  for (int t = 0; t <= int(TVelRptBandType::ReportSummary); ++t) {
    const auto type = TVelRptBandType(t);
    connect(bandMenu->addAction(VelRptBandTypeName(type)), &QAction::triggered, this, [this, type] {
      // Change runs the lambda before it returns, so capturing band by reference works. It stays
      // null when there is no current page, and then nothing is selected.
      TVelRptBand* band = nullptr;
      Change(QStringLiteral("插入区"), [&] { band = AddBand(type); });
      if (band) Select({FReport.FindObject(band->Name())});
    });
  }
  bandButton->setMenu(bandMenu);
  bar->addWidget(bandButton);
  bar->addSeparator();
  for (const char* name : {"UndoCmd", "RedoCmd", "CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd", "BringToFrontCmd",
                           "SendToBackCmd", "GroupCmd", "UngroupCmd", "AlignLeftsCmd", "AlignTopsCmd"})
    bar->addAction(CommandAction(QLatin1String(name)));
  bar->addSeparator();
  connect(bar->addAction(QStringLiteral("放大")), &QAction::triggered, this, [this] { SetZoom(FZoom * 1.25); });
  connect(bar->addAction(QStringLiteral("缩小")), &QAction::triggered, this, [this] { SetZoom(FZoom / 1.25); });

  auto* centre = new QWidget;
  auto* cl = new QVBoxLayout(centre);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  cl->addWidget(FScroll, 1);
  cl->addWidget(FPageTabs);
  auto* side = new QSplitter(Qt::Vertical);
  FSidePanel = side;
  side->addWidget(FReportTree);
  side->addWidget(FInspector);
  side->addWidget(FDataTree);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(centre);
  split->addWidget(side);
  split->setStretchFactor(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(split, 1);

  // The signal also fires while RebuildPageTabs removes and adds tabs, and with -1 when the last
  // tab goes; both cases are ignored.
  connect(FPageTabs, &QTabBar::currentChanged, this, [this](int i) {
    if (!FSyncing && i >= 0) SetPageIndex(i);
  });
  connect(FUndo, &QUndoStack::cleanChanged, this, [this] {
    UpdateActions();
    emit modifiedChanged(IsModified());
  });
  connect(FUndo, &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
  // cellChanged also fires when RebuildInspector fills the table; InspectorEdited drops those
  // calls by looking at FSyncing.
  connect(FInspector, &QTableWidget::cellChanged, this, &TVelRptDesigner::InspectorEdited);
  // Turns tree items back into objects through the names stored under UserRole. The objects are
  // collected before Select runs, because Select clears and rebuilds the tree's selection.
  connect(FReportTree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FSyncing) return;
    std::vector<TVelRptObject*> sel;
    for (QTreeWidgetItem* it : FReportTree->selectedItems())
      if (TVelRptObject* o = FReport.FindObject(it->data(0, Qt::UserRole).toString())) sel.push_back(o);
    for (TVelRptObject* o : sel) {
      // Climbs to the page that holds the object and shows it. The index is set directly rather
      // than through SetPageIndex, which would clear the selection and rebuild this tree while its
      // own signal is being handled. With objects on several pages, the page of the last one is
      // shown.
      TVelRptObject* p = o;
      while (p && p->Kind() != TVelRptKind::Page) p = p->Parent();
      const auto pages = FReport.Pages();
      const auto at = std::find(pages.begin(), pages.end(), p);
      if (at != pages.end() && int(at - pages.begin()) != FPageIndex) {
        FPageIndex = int(at - pages.begin());
        RebuildPageTabs();
      }
    }
    Select(sel);
  });
  Repaint();
}

TVelRptDesigner::~TVelRptDesigner() {
  // The children die after the members; their last signals find no designer.
  for (QObject* sender : {static_cast<QObject*>(FUndo), static_cast<QObject*>(FReportTree),
                          static_cast<QObject*>(FInspector), static_cast<QObject*>(FPageTabs)})
    sender->disconnect(this);
}

// Guards the static_casts to TVelRptView made in this code. Pages, bands, data sets and variables
// answer false, so they are passed over by moving, grouping and copying.
bool VelRptIsView(const TVelRptObject* o) {
  switch (o->Kind()) {
    case TVelRptKind::Memo:
    case TVelRptKind::Line:
    case TVelRptKind::Picture:
    case TVelRptKind::Barcode:
    case TVelRptKind::SubReport: return true;
    default: return false;
  }
}

// Makes one QAction per table row. The command name becomes the object name, by which
// CommandAction finds the action later, so a renamed row needs the same change wherever that name
// is looked up.
void TVelRptDesigner::MakeActions() {
  struct TCmd {
    const char* Name;
    QString Caption;
    QKeySequence Key;
    void (TVelRptDesigner::*Slot)();
    bool Checkable;
  };
  const std::vector<TCmd> cmds = {
      {"NewItemCmd", QStringLiteral("新建对象..."), {}, &TVelRptDesigner::NewItemCmd, false},
      {"NewReportCmd", QStringLiteral("新建报表"), {}, &TVelRptDesigner::NewReportCmd, false},
      {"NewPageCmd", QStringLiteral("新建页"), {}, &TVelRptDesigner::NewPageCmd, false},
      {"NewDialogCmd", QStringLiteral("新建对话框"), {}, &TVelRptDesigner::NewDialogCmd, false},
      {"OpenCmd", QStringLiteral("打开..."), {}, &TVelRptDesigner::OpenCmd, false},
      {"SaveCmd", QStringLiteral("保存"), QKeySequence::Save, &TVelRptDesigner::SaveCmd, false},
      {"SaveAsCmd", QStringLiteral("另存为..."), {}, &TVelRptDesigner::SaveAsCmd, false},
      {"PreviewCmd", QStringLiteral("预览"), {}, &TVelRptDesigner::PreviewCmd, false},
      {"PageSettingsCmd", QStringLiteral("页面设置..."), {}, &TVelRptDesigner::PageSettingsCmd, false},
      {"UndoCmd", QStringLiteral("撤销"), QKeySequence::Undo, &TVelRptDesigner::UndoCmd, false},
      {"RedoCmd", QStringLiteral("重做"), QKeySequence::Redo, &TVelRptDesigner::RedoCmd, false},
      {"CutCmd", QStringLiteral("剪切"), QKeySequence::Cut, &TVelRptDesigner::CutCmd, false},
      {"CopyCmd", QStringLiteral("复制"), QKeySequence::Copy, &TVelRptDesigner::CopyCmd, false},
      {"PasteCmd", QStringLiteral("粘贴"), QKeySequence::Paste, &TVelRptDesigner::PasteCmd, false},
      {"DeleteCmd", QStringLiteral("删除"), QKeySequence::Delete, &TVelRptDesigner::DeleteCmd, false},
      {"DeletePageCmd", QStringLiteral("删除页"), {}, &TVelRptDesigner::DeletePageCmd, false},
      {"SelectAllCmd", QStringLiteral("全选"), QKeySequence::SelectAll, &TVelRptDesigner::SelectAllCmd, false},
      {"GroupCmd", QStringLiteral("组合"), {}, &TVelRptDesigner::GroupCmd, false},
      {"UngroupCmd", QStringLiteral("取消组合"), {}, &TVelRptDesigner::UngroupCmd, false},
      {"EditCmd", QStringLiteral("编辑..."), {}, &TVelRptDesigner::EditCmd, false},
      {"FindCmd", QStringLiteral("查找..."), QKeySequence::Find, &TVelRptDesigner::FindCmd, false},
      {"ReplaceCmd", QStringLiteral("替换..."), QKeySequence::Replace, &TVelRptDesigner::ReplaceCmd, false},
      {"FindNextCmd", QStringLiteral("查找下一个"), QKeySequence::FindNext, &TVelRptDesigner::FindNextCmd, false},
      {"BringToFrontCmd", QStringLiteral("置于顶层"), {}, &TVelRptDesigner::BringToFrontCmd, false},
      {"SendToBackCmd", QStringLiteral("置于底层"), {}, &TVelRptDesigner::SendToBackCmd, false},
      {"ReportDataCmd", QStringLiteral("数据集..."), {}, &TVelRptDesigner::ReportDataCmd, false},
      {"VariablesCmd", QStringLiteral("变量..."), {}, &TVelRptDesigner::VariablesCmd, false},
      {"ReportStylesCmd", QStringLiteral("样式..."), {}, &TVelRptDesigner::ReportStylesCmd, false},
      {"ReportOptionsCmd", QStringLiteral("报表选项..."), {}, &TVelRptDesigner::ReportOptionsCmd, false},
      {"StandardTBCmd", QStringLiteral("标准工具栏"), {}, &TVelRptDesigner::StandardTBCmd, true},
      {"TextTBCmd", QStringLiteral("文本工具栏"), {}, &TVelRptDesigner::TextTBCmd, true},
      {"FrameTBCmd", QStringLiteral("边框工具栏"), {}, &TVelRptDesigner::FrameTBCmd, true},
      {"AlignTBCmd", QStringLiteral("对齐工具栏"), {}, &TVelRptDesigner::AlignTBCmd, true},
      {"InspectorTBCmd", QStringLiteral("对象检查器"), {}, &TVelRptDesigner::InspectorTBCmd, true},
      {"DataTreeTBCmd", QStringLiteral("数据树"), {}, &TVelRptDesigner::DataTreeTBCmd, true},
      {"ReportTreeTBCmd", QStringLiteral("报表树"), {}, &TVelRptDesigner::ReportTreeTBCmd, true},
      {"ShowRulersCmd", QStringLiteral("标尺"), {}, &TVelRptDesigner::ShowRulersCmd, true},
      {"ShowGuidesCmd", QStringLiteral("参考线"), {}, &TVelRptDesigner::ShowGuidesCmd, true},
      {"DeleteGuidesCmd", QStringLiteral("删除参考线"), {}, &TVelRptDesigner::DeleteGuidesCmd, false},
      {"OptionsCmd", QStringLiteral("设计选项..."), {}, &TVelRptDesigner::OptionsCmd, false},
      {"HelpContentsCmd", QStringLiteral("帮助..."), {}, &TVelRptDesigner::HelpContentsCmd, false},
      {"AboutCmd", QStringLiteral("关于报表引擎..."), {}, &TVelRptDesigner::AboutCmd, false},
      {"AlignLeftsCmd", QStringLiteral("左对齐"), {}, &TVelRptDesigner::AlignLeftsCmd, false},
      {"AlignTopsCmd", QStringLiteral("顶端对齐"), {}, &TVelRptDesigner::AlignTopsCmd, false},
  };
  for (const TCmd& c : cmds) {
    auto* a = new QAction(c.Caption, this);
    a->setObjectName(QLatin1String(c.Name));
    a->setCheckable(c.Checkable);
    // Checkable commands start switched on. This happens before the connection is made, and
    // setChecked does not emit triggered, so no slot runs during set-up.
    if (c.Checkable) a->setChecked(true);
    if (!c.Key.isEmpty()) {
      a->setShortcut(c.Key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(a, &QAction::triggered, this, c.Slot);
    FActions.append(a);
  }
  CommandAction(QStringLiteral("NewDialogCmd"))->setEnabled(false);
  CommandAction(QStringLiteral("ReportStylesCmd"))->setEnabled(false);
  CommandAction(QStringLiteral("HelpContentsCmd"))->setEnabled(false);
  for (const char* name : {"StandardTBCmd", "TextTBCmd", "FrameTBCmd", "AlignTBCmd"})
    CommandAction(QLatin1String(name))->setEnabled(false);
}

// Searches the list by exact name and returns null for an unknown one. The callers here use the
// result directly, so the name they pass must match a row of the table in MakeActions to the
// letter.
QAction* TVelRptDesigner::CommandAction(const QString& name) const {
  for (QAction* a : FActions)
    if (a->objectName() == name) return a;
  return nullptr;
}

// Works out the enabled state afresh from the selection, undo stack, clipboard, page count and
// search text. It has to be called after a change to one of these that does not already pass
// through Repaint or Select, as CopyCmd and FindCmd do.
void TVelRptDesigner::UpdateActions() {
  const bool views = !SelectedViews().empty();
  CommandAction(QStringLiteral("UndoCmd"))->setEnabled(FUndo->canUndo());
  CommandAction(QStringLiteral("RedoCmd"))->setEnabled(FUndo->canRedo());
  for (const char* name : {"CutCmd", "CopyCmd", "BringToFrontCmd", "SendToBackCmd", "EditCmd"})
    CommandAction(QLatin1String(name))->setEnabled(views);
  // Deleting goes by the whole selection and not just its views, since a selected band can be
  // deleted too.
  CommandAction(QStringLiteral("DeleteCmd"))->setEnabled(!FSelection.empty());
  CommandAction(QStringLiteral("GroupCmd"))->setEnabled(SelectedViews().size() > 1);
  bool grouped = false;
  // One grouped view in the selection is enough to allow ungrouping.
  for (TVelRptView* v : SelectedViews()) grouped = grouped || v->GroupIndex > 0;
  CommandAction(QStringLiteral("UngroupCmd"))->setEnabled(grouped);
  CommandAction(QStringLiteral("AlignLeftsCmd"))->setEnabled(SelectedViews().size() > 1);
  CommandAction(QStringLiteral("AlignTopsCmd"))->setEnabled(SelectedViews().size() > 1);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  CommandAction(QStringLiteral("PasteCmd"))->setEnabled(clip && clip->hasFormat(QLatin1String(ClipFormat)));
  CommandAction(QStringLiteral("DeletePageCmd"))->setEnabled(FReport.Pages().size() > 1);
  CommandAction(QStringLiteral("FindNextCmd"))->setEnabled(!FFindText.isEmpty());
}

// Two sources count: FModified, set from outside through SetModified, and the distance of the undo
// stack from its clean point. Undoing back to that point makes the report unmodified again, unless
// FModified is set.
bool TVelRptDesigner::IsModified() const { return FModified || !FUndo->isClean(); }

// Passing false also makes the current undo position the new clean point, so a later undo past it
// counts as a modification. FModified is set before setClean because the handler of cleanChanged
// asks IsModified.
void TVelRptDesigner::SetModified(bool modified) {
  const bool was = IsModified();
  FModified = modified;
  if (!modified) FUndo->setClean();
  if (was != IsModified()) emit modifiedChanged(IsModified());
}

// The order matters: page index and selection are put right first, because the steps below use the
// index and follow the selected pointers.
void TVelRptDesigner::Repaint() {
  const auto pages = FReport.Pages();
  // Undoing a new page or deleting the last one can leave the index past the end. With index 2 and
  // two pages left it becomes 1; with no pages it becomes 0 and CurrentPage returns null.
  if (FPageIndex >= int(pages.size())) FPageIndex = std::max(0, int(pages.size()) - 1);
  // Objects removed by the owner leave the selection.
  const auto all = FReport.AllObjects();
  // The selected pointers are compared but not followed, so an object that has already been freed
  // can still be dropped from the list.
  std::erase_if(FSelection, [&](TVelRptObject* o) { return std::find(all.begin(), all.end(), o) == all.end(); });
  RebuildPageTabs();
  RebuildTrees();
  RebuildInspector();
  UpdateActions();
  FCanvas->UpdateSize();
  FCanvas->update();
}

// Without FSyncing the tab signals would reach SetPageIndex, which clears the selection and calls
// Repaint, which leads back here.
void TVelRptDesigner::RebuildPageTabs() {
  FSyncing = true;
  while (FPageTabs->count()) FPageTabs->removeTab(0);
  for (TVelRptPage* p : FReport.Pages()) FPageTabs->addTab(p->Name());
  FPageTabs->setCurrentIndex(FPageIndex);
  FSyncing = false;
}

// An index out of range is ignored. The selection is dropped on a switch, so commands do not go on
// working on views of the page just left.
void TVelRptDesigner::SetPageIndex(int index) {
  const int count = int(FReport.Pages().size());
  if (index < 0 || index >= count) return;
  FPageIndex = index;
  FSelection.clear();
  Repaint();
  emit selectionChanged();
}

TVelRptPage* TVelRptDesigner::CurrentPage() const {
  const auto pages = FReport.Pages();
  return FPageIndex >= 0 && FPageIndex < int(pages.size()) ? pages[size_t(FPageIndex)] : nullptr;
}

// Holds the factor between 0.25 and 8. At a zoom of 7 the enlarge button asks for 8.75 and gets 8.
void TVelRptDesigner::SetZoom(double zoom) {
  FZoom = std::clamp(zoom, 0.25, 8.0);
  FCanvas->UpdateSize();
  FCanvas->update();
}

// Sizes below 1, zero and negative ones included, become 1.
void TVelRptDesigner::SetGrid(double size, bool snap) {
  FGridSize = std::max(1.0, size);
  FSnap = snap;
  FCanvas->update();
}

// An empty family or a size of zero or less leaves that half as it was. The font is used by
// AddView for new memos; existing memos keep theirs.
void TVelRptDesigner::SetDefaultFont(const QString& family, double size) {
  if (!family.isEmpty()) FFontName = family;
  if (size > 0) FFontSize = size;
}

void TVelRptDesigner::SetTool(TVelRptTool tool) {
  FTool = tool;
  // The bar also owns other actions. A QToolBar's own show/hide action is checkable as well but
  // carries no data, and testing the data keeps it from being changed here.
  for (QAction* a : FObjectBar->findChildren<QAction*>())
    if (a->isCheckable() && a->data().isValid()) a->setChecked(a->data().toInt() == int(tool));
  FCanvas->setCursor(tool == TVelRptTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

// Keeps the order of selection, which the align commands depend on: they take the first view as
// the reference.
std::vector<TVelRptView*> TVelRptDesigner::SelectedViews() const {
  std::vector<TVelRptView*> out;
  for (TVelRptObject* o : FSelection)
    if (VelRptIsView(o)) out.push_back(static_cast<TVelRptView*>(o));
  return out;
}

// Sets the selection and brings tree, inspector and actions in line with it. Null pointers and
// repeated objects are dropped, so results of FindObject can be passed straight in.
void TVelRptDesigner::Select(const std::vector<TVelRptObject*>& objects) {
  std::vector<TVelRptObject*> sel;
  auto add = [&](TVelRptObject* o) {
    if (o && std::find(sel.begin(), sel.end(), o) == sel.end()) sel.push_back(o);
  };
  for (TVelRptObject* o : objects) {
    add(o);
    // A grouped view brings its group.
    if (o && VelRptIsView(o) && static_cast<TVelRptView*>(o)->GroupIndex > 0 && o->Parent())
      for (const auto& c : o->Parent()->Children())
        if (VelRptIsView(c.get()) && static_cast<TVelRptView*>(c.get())->GroupIndex == static_cast<TVelRptView*>(o)->GroupIndex)
          add(c.get());
  }
  FSelection = std::move(sel);
  // Marks the tree items by name. Without FSyncing, itemSelectionChanged would call Select again
  // from inside this loop.
  FSyncing = true;
  FReportTree->clearSelection();
  for (QTreeWidgetItemIterator it(FReportTree); *it; ++it)
    for (TVelRptObject* o : FSelection)
      if ((*it)->data(0, Qt::UserRole).toString() == o->Name()) (*it)->setSelected(true);
  FSyncing = false;
  RebuildInspector();
  UpdateActions();
  FCanvas->update();
  emit selectionChanged();
}

QStringList TVelRptDesigner::SelectionNames() const {
  QStringList names;
  for (TVelRptObject* o : FSelection) names.append(o->Name());
  return names;
}

// Runs one edit and records it as one undo step. The edit is called before this method returns, so
// lambdas may capture locals by reference. An edit that frees selected objects has to empty
// FSelection itself: SelectionNames below reads the names from those pointers before Repaint has
// filtered them.
void TVelRptDesigner::Change(const QString& text, const std::function<void()>& change) {
  const QByteArray before = FReport.SaveToBytes();
  const QStringList selBefore = SelectionNames();
  change();
  // Done before the second save, so that shifted band positions belong to the same step and are
  // undone with it.
  for (TVelRptPage* p : FReport.Pages()) NormalizeBands(p);
  const QByteArray after = FReport.SaveToBytes();
  // An edit that leaves the saved bytes as they were adds no undo step and does not mark the
  // report as modified; dropping a field outside the bands is such a case.
  if (before == after) {
    Repaint();
    return;
  }
  // The stack takes ownership of the command and discards steps that could still have been redone.
  FUndo->push(new TVelRptDesignCommand(*this, text, before, after, selBefore, SelectionNames()));
  Repaint();
}

// Replaces the report's contents with saved bytes, for undo, redo and opening a file. The
// selection comes as names, since pointers from before the load can no longer be used; names that
// are not found are skipped.
void TVelRptDesigner::Restore(const QByteArray& bytes, const QStringList& selection) {
  std::map<QString, TVelRecordsetPtr> rows;
  // The live recordsets are set aside before loading and handed back to data sets with the same
  // display name, ignoring case. Without this the data tree would lose its fields after an undo.
  for (TVelRptDataSet* ds : FReport.DataSets()) rows[ds->DisplayName().toLower()] = ds->Recordset;
  FReport.LoadFromBytes(bytes);
  for (TVelRptDataSet* ds : FReport.DataSets())
    if (const auto it = rows.find(ds->DisplayName().toLower()); it != rows.end()) ds->Recordset = it->second;
  FSelection.clear();
  for (const QString& n : selection)
    if (TVelRptObject* o = FReport.FindObject(n)) FSelection.push_back(o);
  Repaint();
  emit selectionChanged();
}

// Stacks the bands from the top margin down, each below a caption strip, and stores the result in
// Top. Margins are in millimetres and positions in 1/96 inch, hence 96 / 25.4: a margin of 10 mm
// is about 37.8 units.
void TVelRptDesigner::NormalizeBands(TVelRptPage* page) {
  double y = page->TopMargin * 96.0 / 25.4;
  for (TVelRptBand* b : page->Bands()) {
    // Top orders the bands; whole units keep the definition readable.
    y += TVelRptDesignCanvas::CaptionHeight;
    // Just the stored value is rounded while y keeps its fraction, so rounding errors do not add
    // up. If the caption were 20 high, a 10 mm margin would give y = 57.8 and Top 58; after a
    // height of 40 the next band has y = 117.8 and Top 118.
    b->Top = std::round(y);
    y += b->Height;
  }
}

// Repeats the walk of NormalizeBands without rounding and returns where the band's body starts,
// below its caption. It follows the order and heights of the bands, not their stored Top. The band
// must have a page as its parent; for a band missing from the page's list the end of the last band
// is returned.
double TVelRptDesigner::BandBodyTop(const TVelRptBand* band) const {
  auto* page = static_cast<const TVelRptPage*>(band->Parent());
  double y = page->TopMargin * 96.0 / 25.4;
  for (TVelRptBand* b : page->Bands()) {
    y += TVelRptDesignCanvas::CaptionHeight;
    if (b == band) return y;
    y += b->Height;
  }
  return y;
}

// Finds the band whose body covers the point's height; the horizontal position is not looked at.
// Margins and caption strips belong to no band and give null.
TVelRptBand* TVelRptDesigner::BandAt(const QPointF& p) const {
  TVelRptPage* page = CurrentPage();
  if (!page) return nullptr;
  for (TVelRptBand* b : page->Bands()) {
    const double top = BandBodyTop(b);
    // A band of height 0 is treated as 1 unit high so that it can still be hit.
    if (p.y() >= top && p.y() < top + std::max(b->Height, 1.0)) return b;
  }
  return nullptr;
}

// Converts the view's position, which is relative to its band, to page coordinates. A view without
// a band or page gives an empty rectangle.
QRectF TVelRptDesigner::ViewRect(const TVelRptView* v) const {
  const auto* band = v->Parent() && v->Parent()->Kind() == TVelRptKind::Band
                         ? static_cast<const TVelRptBand*>(v->Parent())
                         : nullptr;
  if (!band || !band->Parent()) return {};
  const auto* page = static_cast<const TVelRptPage*>(band->Parent());
  // Lines may have a negative width or height, which normalized turns round: with Left 50 and
  // Width -30 the rectangle runs from 20 to 50, plus the left margin.
  return QRectF(page->LeftMargin * 96.0 / 25.4 + v->Left, BandBodyTop(band) + v->Top, v->Width, v->Height)
      .normalized();
}

// Takes the lowest free number, counting from 1. With Memo1 and Memo3 in use the result is Memo2,
// so names of deleted objects come back into use.
QString TVelRptDesigner::UniqueName(const QString& prefix) const {
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!FReport.FindObject(name)) return name;
  }
}

// Takes all children from the parent and adds them back one by one except the wanted one, which
// keeps the others in order. The caller receives ownership; ignoring the result destroys the
// object. The object must have a parent, and lists of that parent's children must not be walked
// during the call.
std::unique_ptr<TVelRptObject> TVelRptDesigner::Detach(TVelRptObject* object) {
  TVelRptObject* parent = object->Parent();
  std::unique_ptr<TVelRptObject> taken;
  for (auto& c : parent->TakeChildren()) {
    if (c.get() == object)
      taken = std::move(c);
    else
      parent->Add(std::move(c));
  }
  return taken;
}

// Creates a view in the band under the top left corner of the rectangle, given in page
// coordinates. Returns null outside the bands or for a kind that is not a view. It records no undo
// step itself; DropText calls it inside Change for that reason.
TVelRptView* TVelRptDesigner::AddView(TVelRptKind kind, const QRectF& pageRect) {
  TVelRptBand* band = BandAt(pageRect.topLeft());
  TVelRptPage* page = CurrentPage();
  if (!band || !page) return nullptr;
  std::unique_ptr<TVelRptView> v = NewView(kind);
  if (!v) return nullptr;
  v->SetName(UniqueName(KindPrefix(kind)));
  QRectF r = pageRect;
  // Both sides must be under 4 to count as a click. A drag of 100 by 2 is kept as drawn, while one
  // of 3 by 2 gets the default size.
  if (r.width() < 4 && r.height() < 4) r.setSize(DefaultSize(kind));
  // The reverse of ViewRect: left margin and band position are subtracted, because a view is
  // stored relative to its band.
  v->Left = r.left() - page->LeftMargin * 96.0 / 25.4;
  v->Top = r.top() - BandBodyTop(band);
  v->Width = r.width();
  // An almost level drag makes an exactly level line: 120 by 3 becomes a line of width 120 and
  // height 0.
  v->Height = kind == TVelRptKind::Line && pageRect.height() < 4 ? 0 : r.height();
  if (kind == TVelRptKind::Memo) {
    auto* m = static_cast<TVelRptMemo*>(v.get());
    m->FontName = FFontName;
    m->FontSize = FFontSize;
  }
  return static_cast<TVelRptView*>(band->Add(std::move(v)));
}

// Adds a band to the current page at the place its type calls for, or returns null without a page.
// Like AddView it leaves the undo step to its caller.
TVelRptBand* TVelRptDesigner::AddBand(TVelRptBandType type) {
  TVelRptPage* page = CurrentPage();
  if (!page) return nullptr;
  const auto bands = page->Bands();
  double top = 0;
  for (TVelRptBand* b : bands)
    if (BandRank(b->BandType) <= BandRank(type)) top = b->Top + 0.5;
  auto* band = page->Add<TVelRptBand>(UniqueName(VelRptBandTypeName(type)));
  band->BandType = type;
  band->Height = type == TVelRptBandType::MasterData ? 24 : 40;
  band->Top = top;
  // Data bands are tied to the first data set as a starting value; without data sets the name is
  // left as it is.
  if (type == TVelRptBandType::MasterData || type == TVelRptBandType::DetailData) {
    const auto sets = FReport.DataSets();
    if (!sets.empty()) band->DataSet = sets.front()->DisplayName();
  }
  // Replaces the provisional half position with a whole one before the band is returned.
  NormalizeBands(page);
  return band;
}

// The rectangle of size zero makes AddView use the default memo size. Outside the bands memo stays
// null, the definition is unchanged and no undo step is made.
TVelRptMemo* TVelRptDesigner::DropText(const QString& text, const QPointF& pagePoint) {
  TVelRptMemo* memo = nullptr;
  Change(QStringLiteral("插入字段"), [&] {
    memo = static_cast<TVelRptMemo*>(AddView(TVelRptKind::Memo, QRectF(pagePoint, QSizeF(0, 0))));
    if (memo) memo->Text = text;
  });
  // The pointer is still good here because Change does not reload the report.
  if (memo) Select({memo});
  return memo;
}

// The expression is kept under UserRole + 1. Headings, data sets and categories have none and give
// null; otherwise the caller owns the returned object.
QMimeData* TVelRptDesigner::TreeMimeData(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const QString text = item->data(0, Qt::UserRole + 1).toString();
  if (text.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

// Fills both trees from scratch. Items of the data tree carry the expression to insert under
// UserRole + 1, items of the report tree carry the object's name under UserRole; dragging and
// selecting rely on these two roles.
void TVelRptDesigner::RebuildTrees() {
  FSyncing = true;
  FDataTree->clear();
  auto* sets = new QTreeWidgetItem(FDataTree, {QStringLiteral("数据集")});
  for (TVelRptDataSet* ds : FReport.DataSets()) {
    auto* dsItem = new QTreeWidgetItem(sets, {ds->DisplayName()});
    // Field names come from the live recordset, so a data set that has none is listed without
    // fields.
    if (ds->Recordset)
      for (const QString& f : ds->Recordset->FieldNames()) {
        auto* it = new QTreeWidgetItem(dsItem, {f});
        // Field Amount of data set Orders becomes [Orders."Amount"].
        it->setData(0, Qt::UserRole + 1, QStringLiteral("[%1.\"%2\"]").arg(ds->DisplayName(), f));
      }
  }
  auto* vars = new QTreeWidgetItem(FDataTree, {QStringLiteral("变量")});
  std::map<QString, QTreeWidgetItem*> cats;
  for (const auto& c : FReport.Children()) {
    if (c->Kind() != TVelRptKind::Variable) continue;
    auto* v = static_cast<TVelRptVariable*>(c.get());
    if (v->Name().startsWith(QLatin1Char(' '))) continue;  // a category of the older engines
    // A reference into the map: a category seen for the first time gives a null entry, which the
    // next line fills, so later variables of that category find the same node.
    QTreeWidgetItem*& cat = cats[v->Category];
    if (!cat) cat = new QTreeWidgetItem(vars, {v->Category.isEmpty() ? QStringLiteral("(无类别)") : v->Category});
    auto* it = new QTreeWidgetItem(cat, {v->Name()});
    it->setData(0, Qt::UserRole + 1, QStringLiteral("[%1]").arg(v->Name()));
  }
  auto* funcs = new QTreeWidgetItem(FDataTree, {QStringLiteral("函数")});
  std::map<QString, QTreeWidgetItem*> fcats;
  for (const TVelRptFunction& f : FReport.Functions()) {
    QTreeWidgetItem*& cat = fcats[f.Category];
    if (!cat) cat = new QTreeWidgetItem(funcs, {f.Category});
    auto* it = new QTreeWidgetItem(cat, {f.Name});
    it->setToolTip(0, f.Declaration + QLatin1Char('\n') + f.Description);
    // The brackets come with empty parentheses for the user to fill in: a function named Sum gives
    // [Sum()].
    it->setData(0, Qt::UserRole + 1, QStringLiteral("[%1()]").arg(f.Name));
  }
  FDataTree->expandToDepth(1);

  FReportTree->clear();
  for (TVelRptPage* p : FReport.Pages()) {
    auto* pi = new QTreeWidgetItem(FReportTree, {p->Name()});
    pi->setData(0, Qt::UserRole, p->Name());
    for (TVelRptBand* b : p->Bands()) {
      auto* bi = new QTreeWidgetItem(pi, {b->Name()});
      bi->setData(0, Qt::UserRole, b->Name());
      for (const auto& c : b->Children()) {
        auto* ci = new QTreeWidgetItem(bi, {c->Name()});
        ci->setData(0, Qt::UserRole, c->Name());
      }
    }
  }
  FReportTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FReportTree->expandAll();
  // Clearing the tree has removed its highlighting, so it is set again from FSelection.
  for (QTreeWidgetItemIterator it(FReportTree); *it; ++it)
    for (TVelRptObject* o : FSelection)
      if ((*it)->data(0, Qt::UserRole).toString() == o->Name()) (*it)->setSelected(true);
  FSyncing = false;
}

// Shows the properties shared by the selected objects, starting with those of the first and
// striking out what another object lacks. An empty selection leaves the table empty.
void TVelRptDesigner::RebuildInspector() {
  FSyncing = true;
  FInspector->setRowCount(0);
  if (!FSelection.empty()) {
    QList<TPropReader::TProp> common = PropsOf(FSelection.front());
    for (size_t i = 1; i < FSelection.size(); ++i) {
      const auto props = PropsOf(FSelection[i]);
      QList<TPropReader::TProp> kept;
      for (auto p : common) {
        // Names are unique in a report, so Name is offered for a single object only.
        if (p.Name == QLatin1String("Name")) continue;
        const auto it = std::find_if(props.begin(), props.end(), [&](const auto& q) { return q.Name == p.Name; });
        if (it == props.end()) continue;
        // Differing values are shown as blank: two memos with widths 100 and 150 get an empty
        // Width cell, while an equal Left keeps its number. The loop works on copies, so p may be
        // altered here.
        if (it->Value != p.Value) p.Value.clear();
        kept.append(p);
      }
      common = kept;
    }
    FInspector->setRowCount(int(common.size()));
    for (int r = 0; r < common.size(); ++r) {
      auto* name = new QTableWidgetItem(common[r].Name);
      // Leaves out the editable flag, so the name column cannot be changed.
      name->setFlags(Qt::ItemIsEnabled);
      FInspector->setItem(r, 0, name);
      auto* value = new QTableWidgetItem(common[r].Value);
      if (!common[r].Choices.isEmpty()) value->setToolTip(common[r].Choices.join(QStringLiteral(", ")));
      FInspector->setItem(r, 1, value);
    }
  }
  FSyncing = false;
}

// Passes a value typed by the user to SetProperty. Both texts are copied first, because a
// successful change rebuilds the table and deletes its items.
void TVelRptDesigner::InspectorEdited(int row, int column) {
  if (FSyncing || column != 1) return;
  const QString name = FInspector->item(row, 0)->text();
  const QString value = FInspector->item(row, 1)->text();
  if (!SetProperty(name, value)) {
    VelDialogs::ShowWarning(QStringLiteral("属性“%1”的值“%2”无效。").arg(name, value));
    // Puts the old value back into the cell after a refusal.
    RebuildInspector();
  }
}

// Sets one attribute on the whole selection in one undo step, or on none of the objects. Returns
// false for an empty selection or a value that does not fit.
bool TVelRptDesigner::SetProperty(const QString& name, const QString& value) {
  if (FSelection.empty()) return false;
  if (name == QLatin1String("Name")) {
    const QString n = value.trimmed();
    TVelRptObject* other = FReport.FindObject(n);
    // A new name must not be blank, must go to a single object and must not belong to another one.
    // Undo, selection and the trees find objects by name, so a duplicate would lead them to the
    // wrong object.
    if (n.isEmpty() || FSelection.size() != 1 || (other && other != FSelection.front())) return false;
  }
  // Every object must take the value before any does.
  for (TVelRptObject* o : FSelection) {
    TPropWriter check(name, value, false);
    o->Attributes(check);
    // An object without the attribute is not a reason to refuse; the writing pass below leaves it
    // alone. With "abc" as a width, the refusal comes before one of the objects has been changed.
    if (check.Found && !check.Ok) return false;
  }
  Change(QStringLiteral("修改属性 %1").arg(name), [&] {
    for (TVelRptObject* o : FSelection) {
      TPropWriter w(name, value);
      o->Attributes(w);
    }
  });
  return true;
}

// Returns the value shared by the selected objects, or an empty text if two of them differ.
// Objects without the property are passed over.
QString TVelRptDesigner::Property(const QString& name) const {
  QString out;
  bool first = true;
  for (TVelRptObject* o : FSelection)
    for (const auto& p : PropsOf(o))
      if (p.Name == name) {
        if (!first && p.Value != out) return {};
        out = p.Value;
        first = false;
      }
  return out;
}

// Changes the positions within the bands; the views keep their parent band even when moved beyond
// its edge. Selected bands stay where they are.
void TVelRptDesigner::MoveSelection(double dx, double dy) {
  if (SelectedViews().empty()) return;
  Change(QStringLiteral("移动"), [&] {
    for (TVelRptView* v : SelectedViews()) {
      v->Left += dx;
      v->Top += dy;
    }
  });
}

void TVelRptDesigner::SizeSelection(double dw, double dh) {
  if (SelectedViews().empty()) return;
  Change(QStringLiteral("调整大小"), [&] {
    for (TVelRptView* v : SelectedViews()) {
      // A negative size gives a line its direction, so lines may pass through zero while other
      // views stop there. With a width of 10 and dw of -15 a line gets -5 and a memo 0.
      v->Width = v->Kind() == TVelRptKind::Line ? v->Width + dw : std::max(0.0, v->Width + dw);
      v->Height = v->Kind() == TVelRptKind::Line ? v->Height + dh : std::max(0.0, v->Height + dh);
    }
  });
}

void TVelRptDesigner::AlignLeftsCmd() {
  const auto views = SelectedViews();
  if (views.size() < 2) return;
  Change(QStringLiteral("左对齐"), [&] {
    // The reference edge is read once, from the first selected view. Edges come from ViewRect and
    // not from Left, so that a line drawn to the left is aligned by its visible edge.
    const double left = ViewRect(views.front()).left();
    // Moves by the difference instead of assigning Left, which keeps the offset of a line with
    // negative width: with Left 50, Width -30 and a reference edge at 10 beyond the margin, Left
    // becomes 40.
    for (TVelRptView* v : views) v->Left += left - ViewRect(v).left();
  });
}

void TVelRptDesigner::AlignTopsCmd() {
  const auto views = SelectedViews();
  if (views.size() < 2) return;
  Change(QStringLiteral("顶端对齐"), [&] {
    const double top = ViewRect(views.front()).top();
    for (TVelRptView* v : views) v->Top += top - ViewRect(v).top();
  });
}

// ---- commands ----

void TVelRptDesigner::NewItemCmd() {
  // The order has to follow TVelRptTool after Select, because the chosen index plus one becomes
  // the tool: the first entry has index 0 and gives tool 1.
  const QStringList kinds = {QStringLiteral("文本"), QStringLiteral("线条"), QStringLiteral("图片"),
                             QStringLiteral("条码"), QStringLiteral("子报表")};
  const int i = VelRptChooseItem(this, QStringLiteral("新建对象"), kinds);
  // Nothing is created yet; the tool is only made active. A negative index means that no choice
  // was made.
  if (i >= 0) SetTool(TVelRptTool(i + 1));
}

void TVelRptDesigner::NewReportCmd() {
  if (IsModified() && !VelDialogs::Confirm(QStringLiteral("当前报表尚未保存，是否新建报表？"), false)) return;
  // Starting afresh is an ordinary undo step, so the previous report can be brought back.
  Change(QStringLiteral("新建报表"), [&] {
    std::map<QString, TVelRecordsetPtr> rows;
    // The recordsets of the master data sets are collected before Clear removes them, then bound
    // again under the same names.
    for (TVelRptDataSet* ds : FReport.DataSets())
      if (ds->DataSetKind == TVelRptDataSetKind::Master) rows[ds->DisplayName()] = ds->Recordset;
    FReport.Clear();
    FReport.DoublePass = false;
    for (const auto& [name, rs] : rows) FReport.BindDataSet(name, rs);
    auto* page = FReport.Add<TVelRptPage>(QStringLiteral("Page1"));
    FPageIndex = 0;
    // Clear has removed the selected objects, and Change would otherwise ask the old pointers for
    // their names.
    FSelection.clear();
    auto* title = page->Add<TVelRptBand>(QStringLiteral("ReportTitle1"));
    title->BandType = TVelRptBandType::ReportTitle;
    title->Height = 40;
    auto* master = page->Add<TVelRptBand>(QStringLiteral("MasterData1"));
    master->BandType = TVelRptBandType::MasterData;
    master->Height = 24;
    // Top only has to place this band after the title; NormalizeBands, called by Change, sets the
    // final positions.
    master->Top = 1;
    // The map is sorted, so this is the first name in sort order, not the first data set of the
    // old report.
    if (!rows.empty()) master->DataSet = rows.begin()->first;
  });
}

void TVelRptDesigner::NewPageCmd() {
  Change(QStringLiteral("新建页"), [&] { FReport.Add<TVelRptPage>(UniqueName(QStringLiteral("Page"))); });
  SetPageIndex(int(FReport.Pages().size()) - 1);
}

void TVelRptDesigner::NewDialogCmd() {}

void TVelRptDesigner::DeletePageCmd() {
  TVelRptPage* page = CurrentPage();
  // The last page cannot be deleted. Afterwards Repaint moves the page index back if it points
  // past the end.
  if (!page || FReport.Pages().size() < 2) return;
  Change(QStringLiteral("删除页"), [&] {
    FSelection.clear();
    // The returned pointer is not kept, so the page is destroyed here together with what it holds.
    Detach(page);
  });
}

void TVelRptDesigner::OpenCmd() {
  const QString file = VelRptAskFileName(this, true, QStringLiteral("打开报表"));
  if (file.isEmpty()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    VelDialogs::ShowError(QStringLiteral("不能打开文件 %1。").arg(file));
    return;
  }
  const QByteArray bytes = f.readAll();
  try {
    // The bytes are first loaded into a throwaway report. A file that cannot be read raises the
    // error there, before the open report is touched.
    TVelRptReport probe;
    probe.LoadFromBytes(bytes);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
    return;
  }
  Change(QStringLiteral("打开"), [&] {
    FSelection.clear();
    // Going through Restore keeps the live recordsets of data sets with the same display name, and
    // the surrounding Change makes opening a file undoable.
    Restore(bytes, {});
  });
}

// Only announces the request; storing the report is left to the receiver, and the modified state
// stays as it is here.
void TVelRptDesigner::SaveCmd() { emit saveRequested(); }

// Writes the current definition to a chosen file without touching the modified state.
void TVelRptDesigner::SaveAsCmd() {
  const QString file = VelRptAskFileName(this, false, QStringLiteral("另存为"));
  if (file.isEmpty()) return;
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(FReport.SaveToBytes()) < 0) {
    VelDialogs::ShowError(QStringLiteral("不能写入文件 %1。").arg(file));
  }
}

void TVelRptDesigner::PreviewCmd() {
  // A hook set by the owner takes the place of the built-in preview.
  if (OnPreview) {
    OnPreview();
    return;
  }
  VelRptShowReport(FReport, QStringLiteral("预览"), this);
}

void TVelRptDesigner::PageSettingsCmd() {
  TVelRptPage* page = CurrentPage();
  if (!page) return;
  // The dialog works on a copy, so cancelling leaves the page as it was. A new top margin also
  // shifts the bands, through NormalizeBands in Change.
  TVelRptPageSettings s{page->PaperWidth, page->PaperHeight, page->LeftMargin, page->TopMargin, page->RightMargin,
                        page->BottomMargin};
  if (!VelRptEditPageSettings(this, s)) return;
  Change(QStringLiteral("页面设置"), [&] {
    page->PaperWidth = s.PaperWidth;
    page->PaperHeight = s.PaperHeight;
    page->LeftMargin = s.LeftMargin;
    page->TopMargin = s.TopMargin;
    page->RightMargin = s.RightMargin;
    page->BottomMargin = s.BottomMargin;
  });
}

void TVelRptDesigner::UndoCmd() { FUndo->undo(); }
void TVelRptDesigner::RedoCmd() { FUndo->redo(); }

// Returns the selected views packed as a report with one page and one band. The views are moved
// out of a second copy of the report, made by saving and loading, so the live report is not
// disturbed. Views from different bands end up together in the one band, in the order of selection
// and with their positions unchanged.
QByteArray TVelRptDesigner::CopySelection() const {
  TVelRptReport copy;
  copy.LoadFromBytes(FReport.SaveToBytes());
  TVelRptReport clip;
  auto* band = clip.Add<TVelRptPage>(QStringLiteral("Page1"))->Add<TVelRptBand>(QStringLiteral("Clip"));
  for (TVelRptView* v : SelectedViews()) {
    TVelRptObject* o = copy.FindObject(v->Name());
    if (!o) continue;
    TVelRptObject* parent = o->Parent();
    // The same taking and re-adding as in Detach, with the wanted view going to the clip band.
    for (auto& c : parent->TakeChildren()) {
      if (c.get() == o)
        band->Add(std::move(c));
      else
        parent->Add(std::move(c));
    }
  }
  return clip.SaveToBytes();
}

void TVelRptDesigner::CopyCmd() {
  if (SelectedViews().empty()) return;
  auto* data = new QMimeData;
  data->setData(QLatin1String(ClipFormat), CopySelection());
  QApplication::clipboard()->setMimeData(data);
  // The clipboard now holds the designer's format, so pasting has to be enabled.
  UpdateActions();
}

void TVelRptDesigner::CutCmd() {
  if (SelectedViews().empty()) return;
  // The copy must come first, because DeleteCmd empties the selection. Only the deletion becomes
  // an undo step.
  CopyCmd();
  DeleteCmd();
}

void TVelRptDesigner::PasteCmd() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(QLatin1String(ClipFormat))) return;
  TVelRptReport clip;
  // Data that cannot be loaded is ignored without a message.
  try {
    clip.LoadFromBytes(data->data(QLatin1String(ClipFormat)));
  } catch (const EVelError&) {
    return;
  }
  TVelRptPage* page = CurrentPage();
  if (!page || clip.Pages().empty() || clip.Pages().front()->Bands().empty()) return;
  TVelRptBand* target = nullptr;
  // The target is the first selected band, or the band of the first selected view, whichever comes
  // first in the selection.
  for (TVelRptObject* o : FSelection) {
    if (o->Kind() == TVelRptKind::Band) target = static_cast<TVelRptBand*>(o);
    else if (VelRptIsView(o) && o->Parent() && o->Parent()->Kind() == TVelRptKind::Band)
      target = static_cast<TVelRptBand*>(o->Parent());
    if (target) break;
  }
  // With no suitable selection on the current page, the first master data band is used, and
  // failing that the first band of the page.
  if (!target || target->Parent() != page) {
    const auto bands = page->Bands();
    if (bands.empty()) return;
    target = bands.front();
    for (TVelRptBand* b : bands)
      if (b->BandType == TVelRptBandType::MasterData) {
        target = b;
        break;
      }
  }
  std::vector<QString> pasted;
  Change(QStringLiteral("粘贴"), [&] {
    for (auto& c : clip.Pages().front()->Bands().front()->TakeChildren()) {
      // A view keeps its name if that is free. Each view is added before the next is checked, so
      // new names cannot clash: with Memo1 and Memo2 present, a pasted pair of the same names
      // becomes Memo3 and Memo4.
      if (FReport.FindObject(c->Name())) c->SetName(UniqueName(KindPrefix(c->Kind())));
      // The name is noted before the view is moved away, and the new selection is looked up by it
      // afterwards.
      pasted.push_back(c->Name());
      target->Add(std::move(c));
    }
  });
  std::vector<TVelRptObject*> sel;
  for (const QString& n : pasted) sel.push_back(FReport.FindObject(n));
  Select(sel);
}

void TVelRptDesigner::DeleteCmd() {
  if (FSelection.empty()) return;
  Change(QStringLiteral("删除"), [&] {
    // Empties FSelection before objects are freed, since Change reads the selected names after
    // this lambda.
    const auto sel = std::exchange(FSelection, {});
    // Sorted before anything is deleted (a detached object is freed), then
    // views first, so that a band deleted with its views is still there.
    std::vector<TVelRptObject*> views, bands;
    for (TVelRptObject* o : sel) {
      if (VelRptIsView(o))
        views.push_back(o);
      else if (o->Kind() == TVelRptKind::Band)
        bands.push_back(o);
    }
    for (TVelRptObject* o : views) Detach(o);
    for (TVelRptObject* o : bands) Detach(o);
  });
  Select({});
}

// Selects what lies in the bands of the current page, not the bands themselves.
void TVelRptDesigner::SelectAllCmd() {
  TVelRptPage* page = CurrentPage();
  if (!page) return;
  std::vector<TVelRptObject*> all;
  for (TVelRptBand* b : page->Bands())
    for (const auto& c : b->Children()) all.push_back(c.get());
  Select(all);
}

void TVelRptDesigner::GroupCmd() {
  const auto views = SelectedViews();
  if (views.size() < 2) return;
  // Takes an index above the highest one in the whole report, so the new group does not merge with
  // an old one: if 3 is the highest, the new group is 4. Views that were in another group move to
  // the new one.
  int next = 1;
  for (TVelRptObject* o : FReport.AllObjects())
    if (VelRptIsView(o)) next = std::max(next, static_cast<TVelRptView*>(o)->GroupIndex + 1);
  Change(QStringLiteral("组合"), [&] {
    for (TVelRptView* v : views) v->GroupIndex = next;
  });
}

void TVelRptDesigner::UngroupCmd() {
  Change(QStringLiteral("取消组合"), [&] {
    // Select brings in the other group members beside a view, so a group is normally dissolved as
    // a whole. If nothing was grouped, Change records no step.
    for (TVelRptView* v : SelectedViews()) v->GroupIndex = 0;
  });
}

// Opens the editor that suits the one selected view: text for memos, settings for barcodes, a file
// for pictures. Lines and subreports have none, and the dialogs work on copies until they are
// accepted.
void TVelRptDesigner::EditCmd() {
  const auto views = SelectedViews();
  if (views.size() != 1) return;
  TVelRptView* v = views.front();
  if (v->Kind() == TVelRptKind::Memo) {
    QString text = static_cast<TVelRptMemo*>(v)->Text;
    if (VelRptEditText(this, QStringLiteral("文本"), text))
      Change(QStringLiteral("编辑"), [&] { static_cast<TVelRptMemo*>(v)->Text = text; });
  } else if (v->Kind() == TVelRptKind::Barcode) {
    auto* b = static_cast<TVelRptBarcode*>(v);
    TVelRptBarcodeSettings s{int(b->BarType), b->Expression, b->ShowText};
    if (VelRptEditBarcode(this, s))
      Change(QStringLiteral("条码"), [&] {
        b->BarType = TVelRptBarType(s.Kind);
        b->Expression = s.Expression;
        b->ShowText = s.ShowText;
      });
  } else if (v->Kind() == TVelRptKind::Picture) {
    const QString file = VelRptAskFileName(this, true, QStringLiteral("图片"));
    if (file.isEmpty()) return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    // The file's bytes are stored as they are, without checking that they form an image.
    Change(QStringLiteral("图片"), [&] { static_cast<TVelRptPicture*>(v)->Data = bytes; });
  }
}

// Searches memos by page, band and order in the band, ignoring case; start is an index into that
// list. A hit is selected and kept in FFindPos. With hits at 2 and 5, the first search stops at 2,
// the next starts at 3 and stops at 5, and the one after that finds nothing.
bool TVelRptDesigner::FindFrom(int start) {
  std::vector<TVelRptMemo*> memos;
  for (TVelRptPage* p : FReport.Pages())
    for (TVelRptBand* b : p->Bands())
      for (const auto& c : b->Children())
        if (c->Kind() == TVelRptKind::Memo) memos.push_back(static_cast<TVelRptMemo*>(c.get()));
  for (int i = start; i < int(memos.size()); ++i) {
    if (!memos[size_t(i)]->Text.contains(FFindText, Qt::CaseInsensitive)) continue;
    FFindPos = i;
    // These memos were collected from bands, so the parent's parent is the page.
    TVelRptObject* page = memos[size_t(i)]->Parent()->Parent();
    const auto pages = FReport.Pages();
    FPageIndex = int(std::find(pages.begin(), pages.end(), page) - pages.begin());
    RebuildPageTabs();
    Select({memos[size_t(i)]});
    return true;
  }
  // Resetting to -1 makes the next FindNextCmd start at index 0 again, so the search wraps round
  // after the message.
  FFindPos = -1;
  VelDialogs::ShowInfo(QStringLiteral("找不到“%1”。").arg(FFindText));
  return false;
}

void TVelRptDesigner::FindCmd() {
  QString text = FFindText;
  if (!VelRptAskFind(this, text, nullptr)) return;
  FFindText = text;
  FindFrom(0);
  // Needed even if nothing was found, since FindNextCmd is enabled by the search text alone.
  UpdateActions();
}

void TVelRptDesigner::FindNextCmd() {
  if (FFindText.isEmpty()) return;
  FindFrom(FFindPos + 1);
}

void TVelRptDesigner::ReplaceCmd() {
  QString text = FFindText, with = FReplaceText;
  if (!VelRptAskFind(this, text, &with) || text.isEmpty()) return;
  // Stored before Change, so that the Repaint in it already enables FindNextCmd.
  FFindText = text;
  FReplaceText = with;
  int count = 0;
  Change(QStringLiteral("替换"), [&] {
    // Covers the memos of the entire report in one undo step. Upper and lower case are treated
    // alike in the search, while the new text goes in exactly as typed.
    for (TVelRptObject* o : FReport.AllObjects())
      if (o->Kind() == TVelRptKind::Memo) {
        auto* m = static_cast<TVelRptMemo*>(o);
        count += int(m->Text.count(text, Qt::CaseInsensitive));
        m->Text.replace(text, with, Qt::CaseInsensitive);
      }
  });
  VelDialogs::ShowInfo(QStringLiteral("共替换了 %1 处。").arg(count));
}

void TVelRptDesigner::BringToFrontCmd() {
  const auto views = SelectedViews();
  if (views.empty()) return;
  // Moves the views to the end of their parent's list, in the order of selection: from A B C D
  // with A and C selected comes B D A C.
  Change(QStringLiteral("置于顶层"), [&] {
    for (TVelRptView* v : views) {
      // The parent is read before Detach, which takes the view out of it.
      TVelRptObject* parent = v->Parent();
      parent->Add(Detach(v));
    }
  });
}

void TVelRptDesigner::SendToBackCmd() {
  const auto views = SelectedViews();
  if (views.empty()) return;
  Change(QStringLiteral("置于底层"), [&] {
    // Runs backwards because each view is put in front of the ones before it. From A B C D with C
    // and D selected, D goes first, giving D A B C, then C, giving C D A B.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      TVelRptObject* parent = (*it)->Parent();
      std::unique_ptr<TVelRptObject> mine = Detach(*it);
      // Add puts a child at the end, so the list is emptied and refilled with the view in front.
      auto rest = parent->TakeChildren();
      parent->Add(std::move(mine));
      for (auto& c : rest) parent->Add(std::move(c));
    }
  });
}

// Hands copies of the data set settings to the dialog, then replaces the data sets with newly
// built ones, which covers added, changed and removed entries alike.
void TVelRptDesigner::ReportDataCmd() {
  std::vector<TVelRptDataSetSettings> sets;
  for (TVelRptDataSet* ds : FReport.DataSets())
    sets.push_back({ds->Name(), ds->DisplayName(), int(ds->DataSetKind), ds->Sql, ds->FunctionName, ds->LogicName,
                    ds->WhereStr, ds->HavingStr});
  if (!VelRptEditDataSets(this, sets)) return;
  Change(QStringLiteral("数据集"), [&] {
    std::map<QString, TVelRecordsetPtr> rows;
    for (TVelRptDataSet* ds : FReport.DataSets()) {
      // Saved before Detach destroys the data set. The key is Name, which the dialog's list
      // carries along, so a changed display name does not lose the recordset.
      rows[ds->Name()] = ds->Recordset;
      Detach(ds);
    }
    for (const TVelRptDataSetSettings& s : sets) {
      const QString name = s.Name.isEmpty() ? UniqueName(QStringLiteral("DataSet")) : s.Name;
      auto* ds = FReport.Add<TVelRptDataSet>(name);
      // A user name equal to the name is stored as empty, because the dialog was given the display
      // name and not the stored user name.
      ds->UserName = s.UserName == name ? QString() : s.UserName;
      ds->DataSetKind = TVelRptDataSetKind(s.Kind);
      ds->Sql = s.Sql;
      ds->FunctionName = s.FunctionName;
      ds->LogicName = s.LogicName;
      ds->WhereStr = s.WhereStr;
      ds->HavingStr = s.HavingStr;
      if (const auto it = rows.find(name); it != rows.end()) ds->Recordset = it->second;
    }
  });
}

void TVelRptDesigner::VariablesCmd() {
  std::vector<TVelRptVariableSettings> vars;
  for (const auto& c : FReport.Children())
    if (c->Kind() == TVelRptKind::Variable) {
      auto* v = static_cast<TVelRptVariable*>(c.get());
      vars.push_back({v->Category, v->Name(), v->Value});
    }
  if (!VelRptEditVariables(this, vars)) return;
  Change(QStringLiteral("变量"), [&] {
    // The pointers are gathered first, because Detach takes apart the child list that this loop
    // walks.
    std::vector<TVelRptObject*> old;
    for (const auto& c : FReport.Children())
      if (c->Kind() == TVelRptKind::Variable) old.push_back(c.get());
    for (TVelRptObject* o : old) Detach(o);
    for (const auto& v : vars)
      if (!v.Name.trimmed().isEmpty()) FReport.AddVariable(v.Category, v.Name.trimmed(), v.Value);
  });
}

void TVelRptDesigner::ReportStylesCmd() {}

void TVelRptDesigner::ReportOptionsCmd() {
  QString name = FReport.Name();
  bool twoPasses = FReport.DoublePass;
  if (!VelRptEditReportOptions(this, name, twoPasses)) return;
  Change(QStringLiteral("报表选项"), [&] {
    FReport.SetName(name);
    FReport.DoublePass = twoPasses;
  });
}

void TVelRptDesigner::StandardTBCmd() {}
void TVelRptDesigner::TextTBCmd() {}
void TVelRptDesigner::FrameTBCmd() {}
void TVelRptDesigner::AlignTBCmd() {}

// A checkable action has already switched its state when triggered arrives, so the panel just
// follows it. The next two commands work the same way.
void TVelRptDesigner::InspectorTBCmd() { FInspector->setVisible(CommandAction(QStringLiteral("InspectorTBCmd"))->isChecked()); }
void TVelRptDesigner::DataTreeTBCmd() { FDataTree->setVisible(CommandAction(QStringLiteral("DataTreeTBCmd"))->isChecked()); }
void TVelRptDesigner::ReportTreeTBCmd() {
  FReportTree->setVisible(CommandAction(QStringLiteral("ReportTreeTBCmd"))->isChecked());
}

// The canvas size is worked out again as well as repainted here, whereas ShowGuidesCmd repaints
// only.
void TVelRptDesigner::ShowRulersCmd() {
  FShowRulers = CommandAction(QStringLiteral("ShowRulersCmd"))->isChecked();
  FCanvas->UpdateSize();
  FCanvas->update();
}

void TVelRptDesigner::ShowGuidesCmd() {
  FShowGuides = CommandAction(QStringLiteral("ShowGuidesCmd"))->isChecked();
  FCanvas->update();
}

// Guides are held by the designer and not in the report, so removing them makes no undo step and
// does not count as a modification.
void TVelRptDesigner::DeleteGuidesCmd() {
  FGuides.clear();
  FCanvas->update();
}

void TVelRptDesigner::OptionsCmd() {
  double grid = FGridSize;
  bool snap = FSnap;
  if (VelRptEditDesignerOptions(this, grid, snap)) SetGrid(grid, snap);
}

void TVelRptDesigner::HelpContentsCmd() {}

void TVelRptDesigner::AboutCmd() {
  VelDialogs::ShowInfo(QStringLiteral("Velmor 报表引擎\n报表定义格式版本 %1").arg(VelRptFormatVersion));
}
