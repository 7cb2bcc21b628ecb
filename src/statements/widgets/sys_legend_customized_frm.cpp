/*
 * Lets the user tick fields of the current record and builds an SQL condition from their values.
 * FormInit lists the schema's elements with their indexes, TickedElements turns ticks back into
 * indexes, and RetParamStr and WhereString look up element and record value by them. The schema
 * must be set before FormInit and stay the same until the answers are read, since the indexes
 * refer to it.
 */
#include "statements/widgets/sys_legend_customized_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/VelQueryWhere.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelOptionDialogs.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

bool IsNumericLegendType(const QString& DataType) {
  static const QStringList numeric{QStringLiteral("浮点"), QStringLiteral("数值"),   QStringLiteral("数量"),
                                   QStringLiteral("单价"), QStringLiteral("金额"),   QStringLiteral("百分比"),
                                   QStringLiteral("整形")};
  return numeric.contains(DataType);
}

// Doubling keeps a quote inside the SQL literal: O'Neil becomes O''Neil.
QString Doubled(const QString& Value) { return QString(Value).replace(QLatin1Char('\''), QStringLiteral("''")); }

}  // namespace

QString VelLegendWhereString(const std::vector<TVelLegendTerm>& Terms, bool Exact) {
  QString result;
  QString separator = QStringLiteral(" WHERE ");
  for (const TVelLegendTerm& t : Terms) {
    const QString column = t.TableName + QLatin1Char('.') + t.FieldName;
    QString term;
    // A numeric field whose value isn't a number, such as "abc", falls through to the quoted
    // forms, so unquoted text doesn't get into the SQL. One arg call fills both placeholders at
    // once, so a "%1" inside a value stays as it is.
    if (IsNumericLegendType(t.DataType) && VelIsFixedNumber(t.Value.trimmed()))
      term = QStringLiteral("%1 = %2").arg(column, t.Value.trimmed());
    else if (Exact)
      term = QStringLiteral("%1 = '%2'").arg(column, Doubled(t.Value));
    else
      term = QStringLiteral("%1 LIKE '%%2%'").arg(column, Doubled(t.Value));
    result += separator + term;
    separator = QStringLiteral(" AND ");
  }
  return result;
}

Tfrm_sys_legend_customized::Tfrm_sys_legend_customized(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_legend_customized"));
  setWindowTitle(QStringLiteral("设置联想条件"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(260, 330);
  FItems = new QTreeWidget(this);
  FItems->setObjectName(QStringLiteral("lv_items"));
  FItems->setGeometry(8, 8, 244, 258);
  FItems->setColumnCount(2);
  FItems->setHeaderHidden(true);
  FItems->setColumnWidth(0, 200);
  FItems->setColumnHidden(1, true);
  FItems->setRootIsDecorated(false);
  FItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  FItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FExact = new QCheckBox(QStringLiteral("精确匹配"), this);
  FExact->setObjectName(QStringLiteral("chk_Exact"));
  FExact->setGeometry(8, 272, 120, 20);
  FExact->setChecked(true);
  const TVelOkCancelButtons buttons =
      VelAddOkCancelButtons(this, 96, 298, QStringLiteral("btn_ok"), QStringLiteral("btn_cancel"), [this] { Confirm(); });
  FOK = buttons.OK;
  FCancel = buttons.Cancel;
}

Tfrm_sys_legend_customized::~Tfrm_sys_legend_customized() = default;

bool Tfrm_sys_legend_customized::FormInit() {
  const bool result = TVelForm::FormInit();
  // Clearing first keeps a repeated FormInit from listing the elements twice; it also drops
  // earlier ticks.
  FItems->clear();
  if (const TVelDataInfo* data = VelDefaultData(FFunctionSchema))
    for (int k = 0; k < data->ElementCount(); ++k) {
      const TVelElementInfo* e = data->Element(k);
      if (e->Group() == QStringLiteral("内部信息")) continue;
      // Skipped elements make row and index differ, so the index is stored with the item. If
      // element 1 of four is internal, rows 0, 1 and 2 hold "0", "2" and "3".
      auto* item = new QTreeWidgetItem(QStringList{e->Caption(), QString::number(k)});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
      FItems->addTopLevelItem(item);
    }
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

QList<int> Tfrm_sys_legend_customized::TickedElements() const {
  QList<int> ticked;
  for (int i = 0; i < FItems->topLevelItemCount(); ++i)
    if (const QTreeWidgetItem* item = FItems->topLevelItem(i); item->checkState(0) == Qt::Checked)
      ticked << item->text(1).toInt();
  return ticked;
}

// The record is read by full name, but the value is stored under the short name as well, so a
// reader may use either. Two ticked elements with the same field name share the short entry, and
// the later one in the list wins; their full names keep them apart.
QVariant Tfrm_sys_legend_customized::RetParamStr() const {
  TVelParameters set;
  const TVelDataInfo* data = VelDefaultData(FFunctionSchema);
  if (data)
    for (int k : TickedElements()) {
      const TVelElementInfo* e = data->Element(k);
      const QVariant value = FRecordParam.GetValue(e->FullName());
      set.SetValue(e->FieldName(), value);
      set.SetValue(e->FullName(), value);
    }
  return set.Str();
}

QString Tfrm_sys_legend_customized::WhereString() const {
  std::vector<TVelLegendTerm> terms;
  const TVelDataInfo* data = VelDefaultData(FFunctionSchema);
  if (data)
    for (int k : TickedElements()) {
      const TVelElementInfo* e = data->Element(k);
      // Values become text here; the data type that travels with them decides later whether they
      // are quoted.
      terms.push_back({e->TableName(), e->FieldName(), e->DataType(), FRecordParam.GetValue(e->FullName()).toString()});
    }
  return VelLegendWhereString(terms, FExact->isChecked());
}

void Tfrm_sys_legend_customized::Confirm() {
  // With nothing ticked the dialog stays open, as WhereString would be empty and so wouldn't
  // restrict the query.
  if (TickedElements().isEmpty()) {
    VelDialogs::MessageBox(QStringLiteral("请选择联想条件"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  SetModalResult(mrOk);
}
