#pragma once
// Toolbar actions that change what a statement shows:
// - TVelQueryButton asks query conditions in the dialog a button names
//   (Session, or "ClickSessionClassName") and answers them as the session
//   of the next query; the dialog is kept per button, with its entries.
// - TVelQueryBy queries the function's data again with a condition filled
//   from the current row ("$name" in "wherestr") and shows the rows.
// - TVelQueryOption chooses the group-by fields of a grid statement.
// - TVelSearchEngine searches the web for a field of the current row.
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelQuery.h"

class TVelQueryButton : public TVelActionButton {
  VEL_CLASS(TVelQueryButton, TVelActionButton)
public:
  TVelQueryButton();
  ~TVelQueryButton() override;

  // The grant check; the dialog (cancel: the base result, no query); then
  // every parameter line set into the session, "[clicksession.wherestr]"
  // standing for " where " and the dialog's condition; rec takes the
  // session parameter string (arParameter).
  TVelActionResult Execute(QVariant& rec) override;
  // The dialog kept for a button caption; null for none.
  TVelSessionDialog* CachedDialog(const QString& Caption) const { return FGBFCache.Find(Caption); }

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QStringLiteral("查询"); }

private:
  TVelQueryDialogCache FGBFCache;
};

class TVelQueryBy : public TVelActionButton {
  VEL_CLASS(TVelQueryBy, TVelActionButton)
public:
  // The current row becomes the record set; the lines of the button's
  // parameters go into the session; each "$name" of "wherestr" takes the
  // row's value of that name (quotes doubled inside a literal, only a
  // number outside one; anything else refuses the query); then the
  // function's query, whose rows replace the grid's. A failed query leaves
  // the grid as it was.
  TVelActionResult Execute(QVariant& rec) override;
};

class TVelQueryOption : public TVelActionButton {
  VEL_CLASS(TVelQueryOption, TVelActionButton)
public:
  // The option dialog over the data's non-statistics elements; OK answers
  // "查询选项.GroupBy字段" and "查询选项.多栏展开基准字段" (arParameter),
  // Cancel arNone.
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
};

class TVelSearchEngine : public TVelActionButton {
  VEL_CLASS(TVelSearchEngine, TVelActionButton)
public:
  // The field named by the button's parameter, of the current row, searched
  // with the engine the user picks; the address opens in the browser.
  TVelActionResult Execute(QVariant& rec) override;
};
