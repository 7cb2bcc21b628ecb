/*
 * Filters the rows already in a grid by the text typed into a search edit. FSearch tells whether
 * the edit holds the user's text or the grey hint, and BuildFilter gives an empty filter while it
 * is off. A text change, Enter or a new choice of columns leads through BuildFilter to FilterBy,
 * which sets the grid. Initialize creates the controls and has to run before the user can search.
 */
#include "runtime/widgets/VelQuickFilter.h"

#include "controls/VelEdit.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/sys_filter_field_sel_frm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

QString VelQuickFilterText(const QStringList& Fields, const QString& Text) {
  if (Text.isEmpty()) return QString();
  QString value = Text;
  // A quote would end the literal early. For the fields name and city, the text O'B gives name
  // like '%O''B%' or city like '%O''B%'.
  value.replace(QLatin1Char('\''), QStringLiteral("''"));
  QStringList terms;
  for (const QString& field : Fields) terms << field + QStringLiteral(" like '%") + value + QStringLiteral("%'");
  return terms.join(QStringLiteral(" or "));
}

QString TVelQuickFilter::HintText() { return QStringLiteral("输入相关内容进行模糊筛选"); }

TVelQuickFilter::TVelQuickFilter(TVELDBGrids* Grid, QWidget* AParent) : QObject(AParent), FGrid(Grid), FParent(AParent) {}

TVelQuickFilter::~TVelQuickFilter() = default;

void TVelQuickFilter::Initialize() {
  // Call this once, on a panel that has no layout yet: Qt does not replace a widget's existing
  // layout.
  auto* layout = new QHBoxLayout(FParent);
  layout->setContentsMargins(4, 0, 4, 0);
  auto* caption = new QLabel(QStringLiteral("对列表中的内容进行筛选"), FParent);
  layout->addWidget(caption);
  FSearchEdit = new TVelEdit(FParent);
  FSearchEdit->setObjectName(QStringLiteral("edt_quick_filter"));
  FSearchEdit->setMinimumWidth(160);
  QAction* search = FSearchEdit->addAction(FParent->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
  search->setObjectName(QStringLiteral("act_quick_filter_fields"));
  search->setToolTip(QStringLiteral("选择筛选的字段"));
  connect(search, &QAction::triggered, this, [this]() { ChooseFields(); });
  layout->addWidget(FSearchEdit, 1);
  FImmediateSearchCheckBox = new QCheckBox(QStringLiteral("立即筛选"), FParent);
  FImmediateSearchCheckBox->setObjectName(QStringLiteral("chk_immediate_search"));
  // FImmediateSearch is only read here, so SetImmediateSearch has to come before Initialize to
  // show in the box. Later the box itself is asked.
  FImmediateSearchCheckBox->setChecked(FImmediateSearch);
  layout->addWidget(FImmediateSearchCheckBox);
  FSearch = false;
  ShowHint();
  FSearchEdit->installEventFilter(this);
  connect(FSearchEdit, &QLineEdit::textChanged, this, [this](const QString&) { EditChanged(); });
}

void TVelQuickFilter::ShowHint() {
  if (!FSearchEdit) return;
  QPalette palette = FSearchEdit->palette();
  palette.setColor(QPalette::Text, FSearch ? QColor(Qt::black) : FSearchEdit->palette().color(QPalette::Disabled, QPalette::Text));
  FSearchEdit->setPalette(palette);
  if (!FSearch) {
    // Signals are blocked so that the hint is not reported as typed text. While FSearch is on, the
    // text is left alone and only its colour changes.
    const QSignalBlocker block(FSearchEdit);
    FSearchEdit->setText(HintText());
  }
}

void TVelQuickFilter::Clear() {
  FilterBy(QString());
  // Must be off before ShowHint, which would otherwise keep the typed text. The chosen columns in
  // FSearchFields survive a Clear.
  FSearch = false;
  ShowHint();
}

void TVelQuickFilter::FilterBy(const QString& Filter) {
  FGrid->Set_Filter(Filter);
  FGrid->Set_Filtered(!Filter.isEmpty());
}

QStringList TVelQuickFilter::SearchableFields() const {
  QStringList result;
  const TVelRecordsetPtr& data = FGrid->DataSet();
  if (!data) return result;
  for (const TVelGridColumn& column : FGrid->Columns()) {
    if (!column.Visible || column.FieldName.isEmpty()) continue;
    const int index = data->FieldIndex(column.FieldName);
    // A column whose field is not in the dataset has no definition to look up, so it is left out.
    if (index < 0) continue;
    // Every text column, however its table declares it (a sized string or a
    // text without a size, as the business server's own tables do).
    if (!VelFieldTypeIsText(data->FieldDefs().at(index).DataType)) continue;
    result << column.FieldName + QLatin1Char('=') + column.Caption();
  }
  return result;
}

static QStringList FieldNames(const QStringList& Lines) {
  QStringList names;
  // Cuts at the first equals sign: name=Title gives name, whatever the title contains.
  for (const QString& line : Lines) names << line.section(QLatin1Char('='), 0, 0);
  return names;
}

QString TVelQuickFilter::BuildFilter() {
  if (!FSearch || !FSearchEdit || FSearchEdit->text().isEmpty()) return QString();
  // An empty list stands for all text columns. It is filled on first use and then kept, so columns
  // shown later are not searched until the fields are chosen or set again.
  if (FSearchFields.isEmpty()) FSearchFields = FieldNames(SearchableFields());
  return VelQuickFilterText(FSearchFields, FSearchEdit->text());
}

void TVelQuickFilter::ChooseFields() {
  const QStringList all = SearchableFields();
  if (FSearchFields.isEmpty()) FSearchFields = FieldNames(all);
  Tfrm_sys_filter_field_sel dialog(FParent);
  dialog.SetFields(all);
  dialog.SetSelected(FSearchFields);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  FSearchFields = dialog.Selected();
  // Applied at once, whether or not immediate filtering is ticked. While the hint shows,
  // BuildFilter is empty and this switches filtering off.
  FilterBy(BuildFilter());
}

void TVelQuickFilter::EditChanged() {
  if (FSearch && FImmediateSearchCheckBox && FImmediateSearchCheckBox->isChecked()) FilterBy(BuildFilter());
}

bool TVelQuickFilter::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FSearchEdit) {
    if (e->type() == QEvent::FocusIn) {
      // Only the hint is cleared, and this must happen before FSearch goes on; text the user typed
      // earlier stays when the focus returns.
      if (!FSearch) {
        const QSignalBlocker block(FSearchEdit);
        FSearchEdit->clear();
      }
      FSearch = true;
      ShowHint();
    } else if (e->type() == QEvent::FocusOut) {
      // An edit left empty goes back to the hint, while typed text keeps the search on.
      FSearch = !FSearchEdit->text().isEmpty();
      ShowHint();
    } else if (e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      // With the box ticked every change has already filtered, so Enter is passed on. Otherwise it
      // filters and is taken; on an empty edit it removes the filter.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !FImmediateSearchCheckBox->isChecked()) {
        FilterBy(BuildFilter());
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, e);
}
