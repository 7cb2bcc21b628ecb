#pragma once
// The quick filter of a function window: a search edit with an "立即筛选"
// box above the record list. It narrows the rows already loaded to those in
// which any chosen text column contains the typed text, without asking the
// server; the search glyph chooses the columns.
#include <QObject>
#include <QStringList>

class QCheckBox;
class QWidget;
class TVELDBGrids;
class TVelEdit;

// The client filter for Text over Fields: "f like '%Text%'" per field,
// joined with " or "; quotes in Text doubled. Empty without fields or text.
QString VelQuickFilterText(const QStringList& Fields, const QString& Text);

class TVelQuickFilter : public QObject {
  Q_OBJECT

public:
  TVelQuickFilter(TVELDBGrids* Grid, QWidget* AParent);
  ~TVelQuickFilter() override;

  // Creates the caption, the edit and the box in the panel.
  void Initialize();
  // Removes the filter and puts the grey hint back.
  void Clear();
  // The grid's filter text; filtering is on exactly when Filter is not empty.
  void FilterBy(const QString& Filter);
  // The filter of the edit's text over the chosen columns (all searchable
  // columns when none are chosen); empty while the hint shows.
  QString BuildFilter();
  // "field=title" per visible text column of the grid, in column order.
  QStringList SearchableFields() const;
  // Asks for the columns to search (the search glyph).
  void ChooseFields();

  bool ImmediateSearch() const { return FImmediateSearch; }
  void SetImmediateSearch(bool Value) { FImmediateSearch = Value; }
  bool Searching() const { return FSearch; }
  const QStringList& SearchFields() const { return FSearchFields; }
  void SetSearchFields(const QStringList& Fields) { FSearchFields = Fields; }
  TVelEdit* SearchEdit() const { return FSearchEdit; }
  QCheckBox* ImmediateSearchCheckBox() const { return FImmediateSearchCheckBox; }

  static QString HintText();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void ShowHint();
  void EditChanged();

  TVELDBGrids* FGrid;
  QWidget* FParent;
  TVelEdit* FSearchEdit = nullptr;
  QCheckBox* FImmediateSearchCheckBox = nullptr;
  bool FSearch = false;
  bool FImmediateSearch = false;
  QStringList FSearchFields;
};
