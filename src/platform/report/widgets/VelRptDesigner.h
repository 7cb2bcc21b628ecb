#pragma once
// The report designer: an embeddable widget over a report definition. It
// shows a page at a zoom with rulers, guides and a grid, the page's bands
// as captioned strips and their views painted as they print, and lets the
// user draw, move, size, select, align, group, copy and delete views, order
// and size bands, edit any property in the inspector, drop fields and
// variables from the data tree and edit data sets, variables, the page and
// the report in dialogs. Every change goes through one undo stack.
//
// The designer never writes the definition anywhere by itself: SaveCmd
// emits saveRequested and the owner stores the bytes. SaveAsCmd and OpenCmd
// write and read our format in a file the user picks.
//
// Commands are public slots; each has an action (CommandAction) whose
// enabled state follows the selection and the undo stack, so a window binds
// its menus to them.
#include "platform/report/VelRptModel.h"

#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QScrollArea;
class QMimeData;
class TVelRptDesignCanvas;

// Whether an object is a view (memo, line, picture, barcode, sub-report).
bool VelRptIsView(const TVelRptObject* object);

// What the object bar draws next.
enum class TVelRptTool { Select, Memo, Line, Picture, Barcode, SubReport };

class TVelRptDesigner : public QWidget {
  Q_OBJECT

public:
  // Designs Report, which the caller keeps alive and owns.
  explicit TVelRptDesigner(TVelRptReport& report, QWidget* parent = nullptr);
  ~TVelRptDesigner() override;

  TVelRptReport& Report() { return FReport; }
  QUndoStack* UndoStack() const { return FUndo; }
  // The report was changed since it was loaded or last saved.
  bool IsModified() const;
  // Marks the report changed (or saved: false); Repaint shows it.
  void SetModified(bool modified);
  // Rebuilds the trees and the inspector and paints the page again, after
  // the owner changed the report.
  void Repaint();

  // The page shown (from 0).
  int PageIndex() const { return FPageIndex; }
  void SetPageIndex(int index);
  TVelRptPage* CurrentPage() const;

  // Zoom: 1 is the paper's size on a 96 dpi screen.
  double Zoom() const { return FZoom; }
  void SetZoom(double zoom);
  double GridSize() const { return FGridSize; }
  bool SnapToGrid() const { return FSnap; }
  void SetGrid(double size, bool snap);
  bool ShowRulers() const { return FShowRulers; }
  const QList<double>& Guides() const { return FGuides; }

  // The font of new text views.
  void SetDefaultFont(const QString& family, double size);
  QString DefaultFontName() const { return FFontName; }
  double DefaultFontSize() const { return FFontSize; }

  TVelRptTool Tool() const { return FTool; }
  void SetTool(TVelRptTool tool);

  // The selected objects (views, bands or the page), in selection order.
  const std::vector<TVelRptObject*>& Selection() const { return FSelection; }
  // The selected views; their Left, Top, Width and Height are the places.
  std::vector<TVelRptView*> SelectedViews() const;
  void Select(const std::vector<TVelRptObject*>& objects);

  // Runs Change as one undoable step named Text; nothing is recorded when
  // the definition did not change.
  void Change(const QString& text, const std::function<void()>& change);

  // Adds a view of a kind in the band under the page point (1/96 inch from
  // the paper's corner); nullptr when no band is there.
  TVelRptView* AddView(TVelRptKind kind, const QRectF& pageRect);
  // Adds a band of a type at its place among the page's bands.
  TVelRptBand* AddBand(TVelRptBandType type);
  // A text view with Text at a page point, as a drop of the data tree makes.
  TVelRptMemo* DropText(const QString& text, const QPointF& pagePoint);
  // The data the data tree gives a dragged item ("[Master.\"nAmount\"]").
  QMimeData* TreeMimeData(QTreeWidgetItem* item) const;
  QTreeWidget* DataTree() const { return FDataTree; }
  QTreeWidget* ReportTree() const { return FReportTree; }
  QTableWidget* Inspector() const { return FInspector; }
  TVelRptDesignCanvas* Canvas() const { return FCanvas; }

  // Sets a property (by its name in the definition format) of every
  // selected object that has it; false when the value does not fit.
  bool SetProperty(const QString& name, const QString& value);
  // The value of a property common to the selection; empty when they differ.
  QString Property(const QString& name) const;

  // A name no object has yet: Prefix followed by the smallest free number.
  QString UniqueName(const QString& prefix) const;
  // Where a page point falls: the band whose body holds it, or nullptr.
  TVelRptBand* BandAt(const QPointF& pagePoint) const;
  // The top of a band's body on its page (1/96 inch).
  double BandBodyTop(const TVelRptBand* band) const;
  // The page rectangle of a view.
  QRectF ViewRect(const TVelRptView* view) const;

  // The action of a command by its slot name ("SaveCmd").
  QAction* CommandAction(const QString& name) const;

  // Replaces PreviewCmd's own preview (prepare and show the engine's
  // preview window).
  std::function<void()> OnPreview;

  // The last text FindCmd / ReplaceCmd looked for.
  QString FindText() const { return FFindText; }

public slots:
  void NewItemCmd();
  void NewReportCmd();
  void NewPageCmd();
  void NewDialogCmd();
  void OpenCmd();
  void SaveCmd();
  void SaveAsCmd();
  void PreviewCmd();
  void PageSettingsCmd();
  void UndoCmd();
  void RedoCmd();
  void CutCmd();
  void CopyCmd();
  void PasteCmd();
  void DeleteCmd();
  void DeletePageCmd();
  void SelectAllCmd();
  void GroupCmd();
  void UngroupCmd();
  void EditCmd();
  void FindCmd();
  void ReplaceCmd();
  void FindNextCmd();
  void BringToFrontCmd();
  void SendToBackCmd();
  void ReportDataCmd();
  void VariablesCmd();
  void ReportStylesCmd();
  void ReportOptionsCmd();
  void StandardTBCmd();
  void TextTBCmd();
  void FrameTBCmd();
  void AlignTBCmd();
  void InspectorTBCmd();
  void DataTreeTBCmd();
  void ReportTreeTBCmd();
  void ShowRulersCmd();
  void ShowGuidesCmd();
  void DeleteGuidesCmd();
  void OptionsCmd();
  void HelpContentsCmd();
  void AboutCmd();

  // Moves the selected views by (Dx, Dy), or sizes them, as the arrow keys do.
  void MoveSelection(double dx, double dy);
  void SizeSelection(double dw, double dh);
  // Aligns the selected views' left edges with the first one's.
  void AlignLeftsCmd();
  void AlignTopsCmd();

signals:
  void saveRequested();
  void selectionChanged();
  void modifiedChanged(bool modified);

private:
  friend class TVelRptDesignCanvas;
  friend class TVelRptDesignCommand;
  void MakeActions();
  void UpdateActions();
  void RebuildTrees();
  void RebuildInspector();
  void RebuildPageTabs();
  void InspectorEdited(int row, int column);
  // Restores the definition from bytes, keeping the data sets' rows, and
  // the selection by names.
  void Restore(const QByteArray& bytes, const QStringList& selection);
  QStringList SelectionNames() const;
  void NormalizeBands(TVelRptPage* page);
  std::unique_ptr<TVelRptObject> Detach(TVelRptObject* object);
  QByteArray CopySelection() const;
  bool FindFrom(int start);

  TVelRptReport& FReport;
  QUndoStack* FUndo = nullptr;
  bool FModified = false;
  bool FRestoring = false;
  int FPageIndex = 0;
  double FZoom = 1;
  double FGridSize = 8;
  bool FSnap = false;
  bool FShowRulers = true;
  bool FShowGuides = true;
  QList<double> FGuides;
  QString FFontName;
  double FFontSize = 9;
  TVelRptTool FTool = TVelRptTool::Select;
  std::vector<TVelRptObject*> FSelection;
  QString FFindText, FReplaceText;
  int FFindPos = -1;
  QList<QAction*> FActions;
  TVelRptDesignCanvas* FCanvas = nullptr;
  QScrollArea* FScroll = nullptr;
  QTabBar* FPageTabs = nullptr;
  QTableWidget* FInspector = nullptr;
  QTreeWidget* FDataTree = nullptr;
  QTreeWidget* FReportTree = nullptr;
  QWidget* FObjectBar = nullptr;
  QWidget* FSidePanel = nullptr;
  bool FSyncing = false;
};

// The page on screen: rulers, grid, bands, views, handles and the mouse.
class TVelRptDesignCanvas : public QWidget {
  Q_OBJECT

public:
  explicit TVelRptDesignCanvas(TVelRptDesigner& designer);
  // Screen point of a page point and back (1/96 inch from the paper's corner).
  QPointF ToScreen(const QPointF& page) const;
  QPointF ToPage(const QPointF& screen) const;
  void UpdateSize();
  QSize sizeHint() const override;

  // The caption strip of a band, in 1/96 inch.
  static constexpr double CaptionHeight = 16;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  enum class TDrag { None, Move, Resize, Rubber, BandHeight, BandMove, Draw, Guide };
  // The handle (0..7 from top-left clockwise) of a selected view under a
  // page point; -1 when none.
  int HandleAt(const QPointF& page, TVelRptView** view) const;
  QRectF HandleRect(const QRectF& box, int handle) const;
  QRectF DraggedRect(const TVelRptView* view) const;
  double Snap(double value) const;

  TVelRptDesigner& D;
  TDrag FDrag = TDrag::None;
  QPointF FPress;  // page point
  QPointF FNow;
  int FHandle = -1;
  TVelRptView* FHandleView = nullptr;
  TVelRptBand* FBand = nullptr;
};
