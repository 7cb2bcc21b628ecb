/*
 * Hosts the report engine's designer and a preview on two tabs around one shared report object.
 * The constructor builds only the empty shell; the caller then sets Report and, if there is one,
 * DataInfo, and calls FormInit, which creates the designer, the preview and the menus. Menu items
 * mirror designer commands, while the tools menu calls methods here that edit the report inside
 * the designer's Change. Closing passes through done, which uses the designer's modified flag to
 * decide whether to ask about saving.
 */
#include "reports/widgets/sys_report_designer_frm.h"

#include "editors/widgets/VelThemeManager.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/widgets/VelRptDesigner.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/VelReport.h"
#include "reports/widgets/sys_report_config_frm.h"
#include "reports/widgets/sys_report_fields_frm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace SysReportDesignerImpl {
QString RD(const char* utf8) { return QString::fromUtf8(utf8); }

// A menu item that runs a designer command and follows its state.
void Bind(QMenu* menu, const QString& caption, QAction* command) {
  // The command must not be null, since its name and state are read at once. The item keeps no
  // state of its own: sync copies enabled, checked and shortcut from the command.
  QAction* item = menu->addAction(caption);
  item->setObjectName(command->objectName());
  item->setCheckable(command->isCheckable());
  auto sync = [item, command] {
    item->setEnabled(command->isEnabled());
    item->setChecked(command->isChecked());
    item->setShortcut(command->shortcut());
  };
  // The first copy is made by hand because the changed signal reports only later changes.
  sync();
  // With the item as context object, the connection ends when the item is destroyed, so sync
  // cannot touch a dead item.
  QObject::connect(command, &QAction::changed, item, sync);
  QObject::connect(item, &QAction::triggered, command, [command] {
    // A checkable command toggles itself.
    command->trigger();
  });
}
}  // namespace SysReportDesignerImpl

using namespace SysReportDesignerImpl;

Tfrm_sys_report_designer::Tfrm_sys_report_designer(QWidget* parent) : QDialog(parent) {
  setWindowTitle(RD("报表设计"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1200, 800);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  pgcMain = new QTabWidget;
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  ts_design = new QWidget;
  ts_design->setObjectName(QStringLiteral("ts_design"));
  ts_preview = new QWidget;
  ts_preview->setObjectName(QStringLiteral("ts_preview"));
  pgcMain->addTab(ts_design, RD("报表设计"));
  pgcMain->addTab(ts_preview, RD("报表预览"));
  TVelThemeManager::Instance().SetPageControlTheme(pgcMain);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(pgcMain);
}

// Covers a window destroyed without passing through done. After done has run, Current answers null
// and nothing is left to delete.
Tfrm_sys_report_designer::~Tfrm_sys_report_designer() {
  if (Tfrm_sys_report_fields* fields = Tfrm_sys_report_fields::Current()) delete fields;
}

// Report must be set before this call, as it is used unchecked; DataInfo may be null. Call it
// once: a second run would add every menu again and build a second designer and preview.
void Tfrm_sys_report_designer::FormInit() {
  frxPreview = new TVelRptPreviewWidget;
  frxPreview->setObjectName(QStringLiteral("frxPreview"));
  auto* pl = new QVBoxLayout(ts_preview);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(frxPreview);

  TVelRptReport& report = Report->Report();
  // Runs before the designer is constructed, so the designer starts on a report that already has
  // its page and band.
  if (report.Pages().empty()) {
    // An empty report: one page with a master band to start on.
    auto* band = report.Add<TVelRptPage>(QStringLiteral("Page1"))->Add<TVelRptBand>(QStringLiteral("MasterData1"));
    band->BandType = TVelRptBandType::MasterData;
    band->DataSet = QStringLiteral("Master");
    band->Height = 24;
  }
  frxDesigner = new TVelRptDesigner(report);
  frxDesigner->setObjectName(QStringLiteral("frxDesigner"));
  frxDesigner->SetDefaultFont(font().family(), font().pointSizeF());
  auto* dl = new QVBoxLayout(ts_design);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(frxDesigner);
  connect(frxDesigner, &TVelRptDesigner::saveRequested, this, &Tfrm_sys_report_designer::SaveReport);
  connect(frxDesigner, &TVelRptDesigner::modifiedChanged, this, [this](bool modified) {
    setWindowTitle(RD("报表设计") + (modified ? QStringLiteral(" *") : QString()));
  });
  // Connected only now because PageChanged hands frxPreview to the report, and that widget does
  // not exist before FormInit.
  connect(pgcMain, &QTabWidget::currentChanged, this, &Tfrm_sys_report_designer::PageChanged);

  struct TItem {
    const char* Caption;
    const char* Command;
  };
  // Each entry pairs a caption with the name of a designer command. The caption is only text; the
  // name decides what runs and which state the item follows.
  auto menu = [this](const QString& title, std::initializer_list<TItem> items) {
    QMenu* m = MainMenu1->addMenu(title);
    for (const TItem& i : items) Bind(m, QString::fromUtf8(i.Caption), frxDesigner->CommandAction(QLatin1String(i.Command)));
    return m;
  };
  menu(RD("文件(&F)"), {{"New...", "NewItemCmd"},
                        {"New Report", "NewReportCmd"},
                        {"New Page", "NewPageCmd"},
                        {"New Dialog", "NewDialogCmd"},
                        {"Open...", "OpenCmd"},
                        {"Save", "SaveCmd"},
                        {"Save as...", "SaveAsCmd"},
                        {"Preview", "PreviewCmd"},
                        {"Page settings...", "PageSettingsCmd"}});
  menu(RD("编辑(&E)"), {{"Undo", "UndoCmd"},
                        {"Redo", "RedoCmd"},
                        {"Cut", "CutCmd"},
                        {"Copy", "CopyCmd"},
                        {"Paste", "PasteCmd"},
                        {"Delete", "DeleteCmd"},
                        {"Delete Page", "DeletePageCmd"},
                        {"Select All", "SelectAllCmd"},
                        {"Group", "GroupCmd"},
                        {"Ungroup", "UngroupCmd"},
                        {"Edit", "EditCmd"},
                        {"Find", "FindCmd"},
                        {"Replace", "ReplaceCmd"},
                        {"Find Next", "FindNextCmd"},
                        {"Bring to Front", "BringToFrontCmd"},
                        {"Send to Back", "SendToBackCmd"}});
  menu(RD("报表(&R)"), {{"Data...", "ReportDataCmd"},
                        {"Variables...", "VariablesCmd"},
                        {"Styles...", "ReportStylesCmd"},
                        {"Options...", "ReportOptionsCmd"}});
  QMenu* view = MainMenu1->addMenu(RD("视图(&V)"));
  QMenu* bars = view->addMenu(QStringLiteral("Toolbars"));
  // TItem is spelled out in each entry because a range-for over a braced list has to deduce one
  // element type from it.
  for (const TItem& i : {TItem{"Standard", "StandardTBCmd"}, TItem{"Text", "TextTBCmd"}, TItem{"Frame", "FrameTBCmd"},
                         TItem{"Alignment Palette", "AlignTBCmd"}, TItem{"Object Inspector", "InspectorTBCmd"},
                         TItem{"Data Tree", "DataTreeTBCmd"}, TItem{"Report Tree", "ReportTreeTBCmd"}})
    Bind(bars, QString::fromUtf8(i.Caption), frxDesigner->CommandAction(QLatin1String(i.Command)));
  for (const TItem& i : {TItem{"Rulers", "ShowRulersCmd"}, TItem{"Guides", "ShowGuidesCmd"},
                         TItem{"Delete Guides", "DeleteGuidesCmd"}, TItem{"Options...", "OptionsCmd"}})
    Bind(view, QString::fromUtf8(i.Caption), frxDesigner->CommandAction(QLatin1String(i.Command)));
  menu(RD("帮助(&H)"), {{"Help Contents...", "HelpContentsCmd"}, {"About Velmor Report...", "AboutCmd"}});
  QMenu* tools = MainMenu1->addMenu(RD("工具(&T)"));
  connect(tools->addAction(RD("设置...")), &QAction::triggered, this, &Tfrm_sys_report_designer::EditConfig);
  QAction* fields = tools->addAction(RD("字段对照表"));
  fields->setObjectName(QStringLiteral("actFields"));
  // Decided once, here: setting DataInfo after FormInit leaves the item disabled.
  fields->setEnabled(DataInfo != nullptr);
  connect(fields, &QAction::triggered, this, &Tfrm_sys_report_designer::ShowFieldList);
  connect(tools->addAction(RD("在水平方向自动排列")), &QAction::triggered, this,
          &Tfrm_sys_report_designer::ArrangeHorizontally);
  connect(tools->addAction(RD("在垂直方向自动排列")), &QAction::triggered, this,
          &Tfrm_sys_report_designer::ArrangeVertically);
  // The preview command only switches the tab. The switch raises currentChanged, and PageChanged
  // then fills the preview. If the preview tab is already in front, no signal comes and the report
  // is not run again.
  frxDesigner->OnPreview = [this] { pgcMain->setCurrentWidget(ts_preview); };
}

// Calls Preview anew on every switch to the preview tab; switching back to the design tab does
// nothing.
void Tfrm_sys_report_designer::PageChanged(int index) {
  if (pgcMain->widget(index) == ts_preview && Report) Report->Preview(frxPreview);
}

// The modified flag is cleared only when Save answers true. done relies on this, reading the flag
// afterwards to learn whether the save went through.
void Tfrm_sys_report_designer::SaveReport() {
  if (Report->Save()) frxDesigner->SetModified(false);
}

void Tfrm_sys_report_designer::EditConfig() {
  TVelRptReport& report = Report->Report();
  // The settings live in the report itself, as the text of a memo with this fixed name. Without
  // such a memo the window opens on an empty string, and the memo is added only after the user
  // confirms.
  auto* config = dynamic_cast<TVelRptMemo*>(report.FindObject(QStringLiteral("VELMOR_CONFIG")));
  QString xml = config ? config->Text : QString();
  if (!VelEditReportConfig(xml)) return;
  frxDesigner->Change(RD("设置"), [&] {
    auto* memo = dynamic_cast<TVelRptMemo*>(report.FindObject(QStringLiteral("VELMOR_CONFIG")));
    if (!memo) {
      memo = report.Add<TVelRptMemo>(QStringLiteral("VELMOR_CONFIG"));
      // The memo only carries data, so it is hidden to keep the XML out of the printed report.
      memo->Visible = false;
    }
    memo->Text = xml;
  });
  // Reached after every confirmed window, even when the text is the same as before, since the two
  // are not compared.
  frxDesigner->SetModified(true);
}

void Tfrm_sys_report_designer::ShowFieldList() { Tfrm_sys_report_fields::ShowFields(DataInfo, this); }

void Tfrm_sys_report_designer::ArrangeHorizontally() {
  const auto views = frxDesigner->SelectedViews();
  // Leaves before Change, so a selection with nothing to arrange does not go through the designer
  // as an edit.
  if (views.size() < 2) return;
  frxDesigner->Change(RD("在水平方向自动排列"), [&] { VelArrangeViews(views, true); });
}

void Tfrm_sys_report_designer::ArrangeVertically() {
  const auto views = frxDesigner->SelectedViews();
  if (views.size() < 2) return;
  frxDesigner->Change(RD("在垂直方向自动排列"), [&] { VelArrangeViews(views, false); });
}

// QDialog sends accept, reject, Esc and the window's close button through here, so the question
// about unsaved work sits in one place. Returning without calling QDialog::done keeps the window
// open. Answering No falls through and closes without saving. The null check covers a window
// closed before FormInit.
void Tfrm_sys_report_designer::done(int result) {
  if (frxDesigner && frxDesigner->IsModified()) {
    const int answer = VelDialogs::MessageBox(RD("报表已经修改，是否保存？"), RD("提示"), TVelMsgIcon::Question,
                                              mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return;
    if (answer == mrYes) {
      SaveReport();
      if (frxDesigner->IsModified()) return;  // refused: the message was shown, the work stays
    }
  }
  // Finishing a dialog does not by itself delete its child windows, so the field list is removed
  // explicitly.
  if (Tfrm_sys_report_fields* fields = Tfrm_sys_report_fields::Current()) delete fields;
  QDialog::done(result);
}

// Sorts the pointers by insertion, then lays the views edge to edge from the first. Example,
// horizontal, as left/width: A 50/30, B 10/20, C 100/40. The order becomes B, A, C; B stays at 10
// and pos starts at 30, A moves to 30, C to 60, and both take B's top. The vector is a copy, but
// the views it points to are moved, so the pointers must be valid.
bool VelArrangeViews(std::vector<TVelRptView*> Views, bool Horizontal) {
  auto edge = [Horizontal](const TVelRptView* v) { return Horizontal ? v->Left : v->Top; };
  std::vector<TVelRptView*> ordered;
  for (TVelRptView* v : Views) {
    // Stops at the first view whose edge is not smaller, which puts a tie in front. If P and then
    // Q both start at 10, Q ends up first and becomes the view the others line up with.
    auto at = ordered.begin();
    while (at != ordered.end() && edge(*at) < edge(v)) ++at;
    ordered.insert(at, v);
  }
  if (ordered.size() < 2) return false;
  const TVelRptView* first = ordered.front();
  // pos is the far edge of the last placed view and so the near edge of the next. Sizes never
  // change, and gaps or overlaps between the views disappear.
  double pos = Horizontal ? first->Left + first->Width : first->Top + first->Height;
  for (size_t i = 1; i < ordered.size(); ++i) {
    TVelRptView* v = ordered[i];
    if (Horizontal) {
      v->Top = first->Top;
      v->Left = pos;
      pos += v->Width;
    } else {
      v->Left = first->Left;
      v->Top = pos;
      pos += v->Height;
    }
  }
  return true;
}
