/*
 * Offers the records of another function for choosing, as a window and as plain calls. SelectData
 * first tries a query without a window, using the where text VelExactWhere has turned into an
 * equality, and opens the window if that does not find exactly one record. The window takes its
 * list and selection from the base form and adds an area for related functions below, which
 * follows the current row.
 */
#include "runtime/widgets/sys_lookup_frm.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QRegularExpression>
#include <QVBoxLayout>

Tfrm_sys_lookup::Tfrm_sys_lookup(QWidget* AOwner, bool IsMdiChild) : TVelSelectionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据选择"));
  resize(705, 422);
  FGrid->setObjectName(QStringLiteral("grd_sys_lookup"));
  // The splitter and the panel join the layout that already holds the list, so they land below it.
  // Both stay hidden until FormInit knows whether there are related functions.
  QWidget* work = FGrid->parentWidget();
  spt_child = new QWidget(work);
  spt_child->setObjectName(QStringLiteral("spt_child"));
  spt_child->setFixedHeight(3);
  spt_child->hide();
  pnl_childs = new QWidget(work);
  pnl_childs->setObjectName(QStringLiteral("pnl_childs"));
  pnl_childs->setFixedHeight(196);
  pnl_childs->hide();
  FWorkLayout->addWidget(spt_child);
  FWorkLayout->addWidget(pnl_childs);
}

Tfrm_sys_lookup::~Tfrm_sys_lookup() = default;

bool Tfrm_sys_lookup::FormInit() {
  // Names TVelFunctionForm's step directly, so a FormInit of the nearer base class would not run
  // from here; InitSelection is called separately below.
  const bool result = TVelFunctionForm::FormInit();
  // Has to come first: the grid and the related functions are both built from FFunctionSchema.
  AttachOwnSchema();
  FDBGrid->Initialize(FFunctionSchema->Grids().Default());
  InitSelection(pnl_filter);
  FRelFunctions = VelCreateRelFunctions(*FFunctionSchema, pnl_childs, GlobalParamstr());
  spt_child->setVisible(FRelFunctions != nullptr);
  return result;
}

void Tfrm_sys_lookup::GridCellClick() { VelRelFunctionsFollowRow(FRelFunctions.get(), FActionGrid, FTableName); }

// For example "WHERE Name LIKE '%Ab%'" becomes " where name = 'ab'". The small letters let the
// plain replacements below match whatever case the caller used; quoted values are lowered too.
QString VelExactWhere(const QString& Where) {
  QString text = Where.trimmed().toLower();
  // One form whether the caller's text had the keyword or not.
  if (text.startsWith(QStringLiteral("where "))) text = text.mid(6).trimmed();
  text = QStringLiteral(" where ") + text;
  text.replace(QStringLiteral(" like "), QStringLiteral(" = "))
      .replace(QStringLiteral("'%"), QStringLiteral("'"))
      .replace(QStringLiteral("%'"), QStringLiteral("'"));
  // A pattern that names its escape character: the equality takes the
  // escaped characters as they are and has no escape clause.
  static const QRegularExpression escapeClause(QStringLiteral(" escape '(.)'"));
  // With "a like '%5\%%' escape '\'" the text is now " where a = '5\%' escape '\'"; removing the
  // clause and the escape character gives " where a = '5%'".
  const QRegularExpressionMatch m = escapeClause.match(text);
  if (!m.hasMatch()) return text;
  const QChar escape = m.captured(1).at(0);
  text.remove(escapeClause);
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the escape character and keeps the one after it, so a doubled one leaves a single one.
    // At the very end of the text it is kept, having nothing to escape.
    if (text[i] == escape && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

bool SelectData(const QVariant& GlobalParamstr, const QString& Caption, const QString& WhereString, bool AutoReturn,
                QVariant& RetParamstr) {
  if (AutoReturn && !WhereString.trimmed().isEmpty()) {
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(GlobalParamstr);
    schema.Initialize();
    TVelParameters session;
    session.SetValue(QStringLiteral("wherestr"), VelExactWhere(WhereString));
    session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    Tcio_sys_data proxy(VelSuiteLocation(schema.GlobalParam()));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // Any result but 1 ends the call with false and opens no window. No rows or several rows, in
    // contrast, go on to the window below.
    if (proxy.query(schema.GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return false;
    const TVelRecordsetPtr rows = VarToRecordset(rstrs);
    if (rows && rows->RecordCount() == 1) {
      RetParamstr = VelShortNameRowParamstr(*rows, 0);
      return true;
    }
  }
  Tfrm_sys_lookup form;
  form.setWindowTitle(Caption);
  form.SetGlobalParamstr(GlobalParamstr);
  // The window gets the caller's own text, not the equality, so its patterns still work as
  // patterns there.
  form.SetWhereString(WhereString);
  form.FormInit();
  if (form.ShowModal() != mrOk) return false;
  RetParamstr = form.RetParamstr();
  return true;
}

bool SelectDataDefault(const QVariant& GlobalParamstr, const QString& WhereString, bool AutoReturn, QVariant& RetParamstr) {
  return SelectData(GlobalParamstr, QStringLiteral("选择"), WhereString, AutoReturn, RetParamstr);
}
