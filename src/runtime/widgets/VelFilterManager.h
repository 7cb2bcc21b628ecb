#pragma once
// The filter panel of a function window: one check box per filter of the
// function schema. Each box contributes its On or Off texts to a client
// filter, a where text and a having text; a click that changes any of the
// three reports which ones changed, so the owner filters its grid or
// queries again only when it must.
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>

class QCheckBox;
class QWidget;
class TVelFilterInfo;

enum TVelFilterChangedKind : int { fckFilter = 0x1, fckWhere = 0x2, fckHaving = 0x4 };
using TVelFilterChangedKinds = int;

// The texts of one filter for its state; a piece pair.
struct TVelFilterTexts {
  QString Filter;
  QString Where;
  QString Having;
};

// Joins the pieces with " AND " (empty pieces skipped, no brackets added).
QString VelJoinFilterPieces(const QStringList& Pieces);
// The three texts of the filters in order, each ticked or not.
TVelFilterTexts VelComposeFilterTexts(const QList<const TVelFilterInfo*>& Filters, const QList<bool>& Ticked);

class TVelFilterManager {
public:
  using TVelFilterChangedEvent = std::function<void(TVelFilterManager* Sender, TVelFilterChangedKinds ChangedKinds)>;

  // Shows AOwner exactly when Filters has at least one filter. The filters
  // are the schema's (borrowed, in schema order).
  TVelFilterManager(QWidget* AOwner, QList<const TVelFilterInfo*> Filters);
  ~TVelFilterManager();

  // Creates the boxes and works out the first texts without reporting.
  void Initialize();

  QString FilterString() const { return FTexts.Filter; }
  QString WhereString() const { return FTexts.Where; }
  QString HavingString() const { return FTexts.Having; }
  void SetOnChanged(TVelFilterChangedEvent e) { FOnChanged = std::move(e); }
  // The box of the filter at Index (in schema order).
  QCheckBox* FilterControl(int Index) const { return FFilterControls.value(Index); }
  int FilterControlCount() const { return int(FFilterControls.size()); }

  // What a click on a box does (public so that tests drive it).
  void FilterClick();

private:
  void Compose();

  QList<const TVelFilterInfo*> FFilters;
  QWidget* FOwner;
  int FLeft = 8;
  QList<QCheckBox*> FFilterControls;
  TVelFilterTexts FTexts;
  TVelFilterTexts FLast;
  TVelFilterChangedEvent FOnChanged;
};
