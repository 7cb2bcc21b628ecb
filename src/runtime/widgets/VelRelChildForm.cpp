/*
 * Holds the link between a child window and its parent's row. AddForeignKey registers the keys,
 * Refresh stores one value per key, and ForceRefresh turns the stored values into a where clause
 * that it passes to the virtual RefreshByWhere, where a derived window loads its rows. Keys and
 * values are parallel lists matched by position. The remaining methods prepare the window's own
 * schema, choose its list grid and send its query to the matching proxy.
 */
#include "runtime/widgets/VelRelChildForm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QToolBar>

TVelRelChildForm::TVelRelChildForm(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {}

TVelRelChildForm::~TVelRelChildForm() = default;

// Appends an empty value along with the key, so both lists stay equally long and ForeignKeyWhere
// can run before the first Refresh.
void TVelRelChildForm::AddForeignKey(const QString& TableName, const QString& FieldName, bool IsAK, bool IsNumeric) {
  FForeignKeys.push_back(TVelForeignKey{TableName, FieldName, IsAK, IsNumeric});
  FForeignValues.append(QString());
}

void TVelRelChildForm::Refresh(const QStringList& Values) {
  // Checked before anything is stored, so a wrong count leaves the previous values in place.
  if (Values.size() != ForeignKeyCount())
    throw EVelError(QStringLiteral("传入的外键值数量与参于外键约束的字段数量不符。"));
  FForeignValues = Values;
  ForceRefresh();
}

QString TVelRelChildForm::ForeignKeyWhere() const {
  if (FForeignValues.size() != ForeignKeyCount())
    throw EVelError(QStringLiteral("外键数量和外键值的数量不等，不能进行强制刷新。"));
  // Accepts -12 or 3.50, but not an empty text, +5, .5 or 1e3.
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  QStringList terms;
  for (int i = 0; i < ForeignKeyCount(); ++i) {
    const TVelForeignKey& key = FForeignKeys[size_t(i)];
    // A key that does not restrict the rows adds no term; if no key restricts them, the clause is
    // empty and stands for all rows.
    if (!key.IsAK) continue;
    const QString value = FForeignValues[i];
    const QString column = key.TableName + QStringLiteral(".") + key.FieldName + QStringLiteral(" = ");
    // Text value O'Neil for T.Name gives T.Name = 'O''Neil'. A numeric key still holding its
    // initial empty value ends in the last branch, so the child lists nothing.
    if (!key.IsNumeric)
      terms << column + QStringLiteral("'") + QString(value).replace(QStringLiteral("'"), QStringLiteral("''")) + QStringLiteral("'");
    else if (number.match(value.trimmed()).hasMatch())
      terms << column + value.trimmed();
    else
      // Anything else would change what the clause does: no row matches.
      terms << QStringLiteral("1 = 0");
  }
  return terms.join(QStringLiteral(" AND "));
}

void TVelRelChildForm::ForceRefresh() { RefreshByWhere(ForeignKeyWhere()); }

void TVelRelChildForm::SetParentParamStr(const QVariant& Value) {
  // Cleared first because AddParamstr merges: a field missing from the new row would otherwise
  // keep the old row's value.
  FParentParam.Clear();
  FParentParam.AddParamstr(Value);
}

void TVelRelChildForm::SetParentGlobalParamStr(const QVariant& Value) {
  FParentGlobalParam.Clear();
  FParentGlobalParam.AddParamstr(Value);
}

QVariant TVelRelChildForm::GetForeignKeyParamStr() const {
  TVelParameters params;
  // Bounded by both lists, so unlike ForeignKeyWhere this does not raise when their lengths
  // differ.
  for (int i = 0; i < ForeignKeyCount() && i < FForeignValues.size(); ++i) {
    const TVelForeignKey& key = FForeignKeys[size_t(i)];
    params.SetValue(key.FieldName, FForeignValues[i]);
    params.SetValue(key.TableName + QStringLiteral("_") + key.FieldName, FForeignValues[i]);
  }
  return params.Str();
}

// Changes Schema in place. Edits are matched by field name alone, whatever their table, while grid
// columns need table and field: key T1.ID hides an edit on "id", but among the columns only
// "T1_ID".
void TVelRelChildForm::HideForeignKeyFields(TVelFunctionSchema& Schema) const {
  for (int f = 0; f < Schema.Forms().Count(); ++f) {
    const TVelFormInfo* form = Schema.Forms().GetItem(f);
    for (int e = 0; e < form->EditCount(); ++e) {
      TVelEditInfo* edit = form->Edit(e);
      for (const TVelForeignKey& key : FForeignKeys)
        if (edit->Visible() && edit->FieldName().compare(key.FieldName, Qt::CaseInsensitive) == 0) edit->SetVisible(false);
    }
  }
  if (const TVelGridInfo* grid = ListGrid(Schema)) {
    for (int c = 0; c < grid->ColumnCount(); ++c) {
      TVelGridColumnInfo* column = grid->Column(c);
      for (const TVelForeignKey& key : FForeignKeys)
        if (column->Visible() &&
            column->FullName().compare(key.TableName + QStringLiteral("_") + key.FieldName, Qt::CaseInsensitive) == 0)
          column->SetVisible(false);
    }
  }
}

TVelGridInfo* TVelRelChildForm::ListGrid(const TVelFunctionSchema& Schema) {
  // A voucher function's "Default" grid may exist without columns beside
  // its head grid.
  const TVelGridInfos& grids = Schema.Grids();
  const bool hasDefault = grids.Exists(QStringLiteral("Default"));
  // An empty "Default" grid is still returned when there is no "VoucherHeader" grid to use
  // instead.
  if (hasDefault && (grids.Default()->ColumnCount() > 0 || !grids.Exists(QStringLiteral("VoucherHeader"))))
    return grids.Default();
  return grids.VoucherHeader();
}

void TVelRelChildForm::LoadButtonGlyphs() {
  const QString dir = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  if (dir.isEmpty()) return;
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QAction* action : bar->actions()) {
      // Folder and caption are joined without a separator, so the configured folder has to end
      // with one. An action without a matching file keeps the icon it has.
      const QString path = dir + action->text() + QStringLiteral(".ico");
      if (!action->text().isEmpty() && QFileInfo(path).isFile()) action->setIcon(QIcon(path));
    }
}

std::shared_ptr<TVelFunctionSchema> TVelRelChildForm::CreateOwnSchema() {
  std::shared_ptr<TVelFunctionSchema> schema = CreateOwnFunctionSchema();
  HideForeignKeyFields(*schema);
  return schema;
}

int TVelRelChildForm::QueryChildRows(const QVariant& RecordParamstr, const QVariant& Session, int& rstno, QString& rststr,
                                     QVariant& rstrs) {
  // A pane in a voucher function's head grid lists its heads, one row per
  // voucher (its data reads a row per line).
  const TVelFunctionSchema* schema = FunctionSchema().get();
  // Having a head grid is not enough: if ListGrid prefers a filled "Default" grid, the rows come
  // from the data proxy, so that the query fits the grid that shows them.
  const bool heads = schema && schema->Grids().Exists(QStringLiteral("VoucherHeader")) &&
                     ListGrid(*schema) == schema->Grids().VoucherHeader();
  if (heads) {
    Tcio_sys_voucher proxy(VelSuiteLocation(*GlobalParam));
    return proxy.QueryHead(GlobalParamstr(), RecordParamstr, Session, rstno, rststr, rstrs);
  }
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(GlobalParamstr(), RecordParamstr, Session, rstno, rststr, rstrs);
}
