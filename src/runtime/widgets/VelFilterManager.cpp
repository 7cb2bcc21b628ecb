/*
 * Shows one check box per filter definition and joins the on or off texts of all of them into
 * filter, where and having conditions. Initialize must run first: it builds the boxes and records
 * the starting texts. Each click composes again and reports which of the three texts differ from
 * the last ones.
 */
#include "runtime/widgets/VelFilterManager.h"

#include "definitions/VelFunctionSchema.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QWidget>

QString VelJoinFilterPieces(const QStringList& Pieces) {
  QString result;
  for (const QString& piece : Pieces) {
    // Empty pieces are skipped, so "a=1", "" and "b=2" give "a=1 AND b=2" without a dangling AND.
    if (piece.isEmpty()) continue;
    if (!result.isEmpty()) result += QStringLiteral(" AND ");
    result += piece;
  }
  return result;
}

TVelFilterTexts VelComposeFilterTexts(const QList<const TVelFilterInfo*>& Filters, const QList<bool>& Ticked) {
  QStringList filter, where, having;
  for (int i = 0; i < Filters.size(); ++i) {
    const TVelFilterInfo* info = Filters.at(i);
    // A filter without an entry in Ticked counts as not ticked.
    const bool on = i < Ticked.size() && Ticked.at(i);
    filter << (on ? info->OnFilterString() : info->OffFilterString());
    where << (on ? info->OnWhereString() : info->OffWhereString());
    having << (on ? info->OnHavingString() : info->OffHavingString());
  }
  return {VelJoinFilterPieces(filter), VelJoinFilterPieces(where), VelJoinFilterPieces(having)};
}

TVelFilterManager::TVelFilterManager(QWidget* AOwner, QList<const TVelFilterInfo*> Filters)
    : FFilters(std::move(Filters)), FOwner(AOwner) {
  if (FOwner) FOwner->setVisible(!FFilters.isEmpty());
}

TVelFilterManager::~TVelFilterManager() = default;

void TVelFilterManager::Initialize() {
  for (int i = 0; i < FFilters.size(); ++i) {
    const TVelFilterInfo* info = FFilters.at(i);
    auto* box = new QCheckBox(info->Caption(), FOwner);
    box->setObjectName(QStringLiteral("chk_filter_%1").arg(i));
    // A caption 50 wide gives a box of 74, and the next visible box starts 82 further right. A
    // hidden box takes no space but still contributes its texts.
    const int width = QFontMetrics(box->font()).horizontalAdvance(info->Caption()) + 16 + 8;
    box->setGeometry(FLeft, FOwner ? (FOwner->height() - box->sizeHint().height()) / 2 : 0, width, box->sizeHint().height());
    box->setChecked(info->Checked());
    box->setEnabled(info->Enabled());
    QObject::connect(box, &QCheckBox::clicked, box, [this](bool) { FilterClick(); });
    FFilterControls << box;
    if (info->Visible())
      FLeft += width + 8;
    else
      box->hide();
  }
  Compose();
  // The starting texts are what the first click is compared with.
  FLast = FTexts;
}

void TVelFilterManager::Compose() {
  QList<bool> ticked;
  for (QCheckBox* box : FFilterControls) ticked << box->isChecked();
  FTexts = VelComposeFilterTexts(FFilters, ticked);
}

void TVelFilterManager::FilterClick() {
  Compose();
  TVelFilterChangedKinds kinds = 0;
  if (FTexts.Filter != FLast.Filter) kinds |= fckFilter;
  if (FTexts.Where != FLast.Where) kinds |= fckWhere;
  if (FTexts.Having != FLast.Having) kinds |= fckHaving;
  // Stored before the handler runs, so a click raised from inside it is compared with the new
  // texts.
  FLast = FTexts;
  if (kinds != 0 && FOnChanged) FOnChanged(this, kinds);
}
