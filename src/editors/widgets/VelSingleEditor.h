#pragma once
// TVelSingleEditor: the editor of one record. For each edit of a form
// definition it creates one input with its caption, lays the inputs out in
// group boxes (rows and columns at absolute places), loads and returns the
// values as parameter strings, validates them and wires the in-edit buttons
// (lookup, numbering, data provider, search, large text, edit actions).
// Descendants change the containers, the column rule or the events through
// the virtual steps below (docs/editors.md).
#include "core/VelCollections.h"
#include "editors/widgets/VelBaseEditor.h"

#include <QHash>
#include <QPointer>
#include <map>
#include <QVariant>
#include <memory>
#include <vector>

class QObject;
class QMenu;
class QChar;
class TVelEdit;
class TVelGlossaryEdit;
class TVelMemoryEdit;
class TVelDateTimeEdit;
class TVelFloatEdit;
class TVelIntegerEdit;
class TVelMemo;
class TVelSingleEditorEvents;
class TVelSpecialEdit;
class TVelSearchEngines;

class TVelSingleEditor : public TVelBaseEditor {
  VEL_CLASS(TVelSingleEditor, TVelBaseEditor)

public:
  TVelSingleEditor(QWidget* AOwner, TVelFormInfo* FormInfo);
  ~TVelSingleEditor() override;

  // ---- the protocol ----
  // Raises "程序错误，未传递窗体的定义信息。" without a form definition.
  void Initialize() override;
  // Checks the edits in order and stops at the first that fails (its
  // control shows its own message); hidden edits pass.
  bool Validate() override;
  void Reset() override;
  void RefreshDataDics() override;
  // By FullName, capitals ignored (the two edits of a range switch together).
  void SetEnabled(const QString& Name, bool Enabled) override;
  void SetVisible(const QString& Name, bool Visible) override;
  void SetFocus() override;
  QVariant GetValue(const QString& Name) const override;
  void SetValue(const QString& Name, const QVariant& Value) override;
  // Every value under the edit's Name and again under its FieldName, the
  // name mappings, and "会话信息.数据字典字符串" for new values typed into
  // editable dictionaries.
  QVariant GetSessionParamstr() const override;
  void SetSessionParamstr(const QVariant& Value) override;
  void DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) override;
  void DataDicLoaded(TVelDataDicItem& Item) override;

  // An empty edit returns 0 (number kinds) or "" instead of Unassigned.
  bool ModifyMode() const { return FModifyMode; }
  void SetModifyMode(bool Value) { FModifyMode = Value; }
  int InputControlWidth() const { return FInputControlWidth; }
  void SetInputControlWidth(int Value) { FInputControlWidth = Value; }
  int InputControlYSpace() const { return FInputControlYSpace; }
  void SetInputControlYSpace(int Value) { FInputControlYSpace = Value; }
  int InputControlXSpace() const { return FInputControlXSpace; }
  int InputControlHeight() const { return FInputControlHeight; }
  int PromptLabelWidth() const { return FPromptLabelWidth; }
  // Extra session names (key) and the edit whose value each copies (value).
  TVelKeyValues& ParamNameMappings() { return FParamNameMappings; }

  // The controls in creation order (tests and hosts read them).
  int ControlCount() const { return int(FEdits.size()); }
  QWidget* ControlAt(int Index) const { return FEdits.at(size_t(Index)).Control; }
  QString ControlName(int Index) const { return FEdits.at(size_t(Index)).Name; }
  QWidget* Control(const QString& Name) const;
  // True for a special edit whose class this program does not have (a
  // plain text edit stands in for it).
  bool IsPlaceholder(const QString& Name) const;
  // The special edit of that name, or null.
  TVelSpecialEdit* SpecialEdit(const QString& Name) const;
  // The text a search button remembered for the search menu.
  const QString& SearchEngineValue() const { return FSearchEngineValue; }
  QMenu* SearchEngineMenu() const { return FSearchEngineMenu.get(); }

  // ---- the steps descendants change ----
  virtual QWidget* CreateGroupBox(QWidget* AOwner, const QString& Caption);
  virtual TVelEdit* CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelGlossaryEdit* CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelMemoryEdit* CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelDateTimeEdit* CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelFloatEdit* CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelIntegerEdit* CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual TVelMemo* CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo);
  virtual int GetColumnCount();
  virtual void LayoutControls();
  virtual void EditChange(QObject* Sender);
  virtual void EditEnter(QObject* Sender);
  virtual void EditExit(QObject* Sender);
  // Set Key to a null character to swallow it.
  virtual void EditKeyPress(QObject* Sender, QChar& Key);

  // ---- building blocks of the layouts ----
  // Makes every control in the group box of its group, then lays out the
  // groups in GetColumnCount columns.
  void BuildGroups(QWidget* Owner);
  // Makes the control of one edit in Container (every edit in one container
  // when Container is given; otherwise the group's).
  QWidget* CreateEditControl(QWidget* Container, TVelEditInfo& EditInfo);
  // Places the visible controls of Container in Columns columns and sizes it.
  void LayoutGroup(QWidget* Container, int Columns);
  // The widest caption of all edits + 10, at least 65.
  int MeasurePromptLabelWidth() const;
  // The column rule over the visible edits: ceil(cells / max(1, 18 - groups)),
  // at least 2, at least the widest ColSpan.
  static int ColumnRule(int Cells, int Widest, int Groups);
  // The edit info of a control (or of a widget inside it).
  TVelEditInfo* EditInfoOf(QObject* Control) const;
  // The containers made by BuildGroups, in creation order.
  const std::vector<QWidget*>& Containers() const { return FContainers; }
  // Stacks the containers under each other at left 8 and sizes the owner.
  void StackContainers(QWidget* Owner, int FirstTop);

protected:
  // Empty number defaults become "0" (record forms); query forms leave
  // their number edits empty so they add no condition.
  virtual bool ZeroNumberDefaults() const { return true; }
  // Common settings of every control (name, hint, enabled, visible, caption,
  // empty flag, events).
  void ApplyCommon(QWidget* Control, TVelEditInfo& EditInfo);
  void AddEditButtons(QWidget* Control, TVelEditInfo& EditInfo);
  void ExecuteButton(const QString& EditName, int Index);
  void LoadSuggestions(TVelMemoryEdit* Edit, const TVelEditInfo& EditInfo);
  void ApplyColors(TVelMemoryEdit* Edit, const TVelEditInfo& EditInfo);
  void Search(int EngineIndex);
  // The large-text window on a text edit; OK writes the text back.
  void EditLargeText(const QString& Name);
  QWidget* CreateSpecialEdit(QWidget* Container, TVelEditInfo& EditInfo);
  // Container of a group in BuildGroups.
  QWidget* GroupContainer(QWidget* Owner, const QString& Group);

  struct TEditEntry {
    QString Name;
    QPointer<QWidget> Control;
    bool Placeholder = false;
  };
  std::vector<TEditEntry> FEdits;
  QHash<QString, int> FEditIndex;  // case-folded name -> position in FEdits
  const TEditEntry* Entry(const QString& Name) const;
  std::vector<QWidget*> FContainers;
  QHash<QString, QWidget*> FGroupContainers;

private:
  bool FModifyMode = false;
  TVelKeyValues FParamNameMappings;
  std::map<QString, std::unique_ptr<TVelSpecialEdit>> FSpecialEdits;  // by case-folded name
  std::unique_ptr<TVelSearchEngines> FSearchEngines;
  std::unique_ptr<QMenu> FSearchEngineMenu;
  QString FSearchEngineValue;
  int FPromptLabelWidth = 65;
  bool FPromptLabelMeasured = false;
  int FInputControlXSpace = 8;
  int FInputControlYSpace = 5;
  int FInputControlHeight = 20;
  int FInputControlWidth = 140;
  std::unique_ptr<TVelSingleEditorEvents> FEvents;
  friend class TVelSingleEditorEvents;
};
