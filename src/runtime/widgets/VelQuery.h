#pragma once
// The tree-node kind that narrows the function's list: a click builds the
// session parameters of the next query from the node's parameter lines and,
// when the node names a query-condition dialog (ClickSessionClassName), from
// the answers of that dialog; it returns them (arParameter), so the window
// queries again with them. TVelRemind is the same node shown with the
// reminder image.
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionNode.h"

#include <QHash>
#include <memory>

class TVelSessionDialog;

// The query-condition dialogs of one action, one per caption, made on
// first use and kept with the user's last entries.
class TVelQueryDialogCache {
public:
  TVelSessionDialog* Find(const QString& Caption) const { return FItems.value(Caption).get(); }
  // The kept dialog of Caption, else a new one of the class ClassName for
  // the action's query form "GBF" (an unknown or unsuitable class raises).
  TVelSessionDialog* Get(const QString& Caption, const QString& ClassName, const TVelBaseAction& Action);

private:
  QHash<QString, std::shared_ptr<TVelSessionDialog>> FItems;
};

// The dialog's "wherestr" in Session with " where " put before a non-blank
// condition; stored back and returned.
QString VelPrefixDialogWhere(TVelParameters& Session);

// The text of a parameter line that stands for the dialog's condition.
inline const QString VelClickWherePlaceholder = QStringLiteral("[clicksession.wherestr]");

class TVelQuery : public TVelActionNode, public IVelTestable {
  VEL_CLASS(TVelQuery, TVelActionNode)
public:
  TVelQuery();
  ~TVelQuery() override;

  // "wherestr" and "appendwherestr" emptied and the operation name removed;
  // the dialog asked when the node names one (cancel: arTrue, no query),
  // its answers merged and " where " put before a non-blank "wherestr";
  // then every parameter line (but ClickSessionClassName) stored in the
  // session set with "[clicksession.wherestr]" replaced and the
  // placeholders resolved; rec takes the session parameter string.
  TVelActionResult Execute(QVariant& rec) override;
  // Two silent queries with the node's lines: without conditions, then
  // with sample conditions of the query form when the node has a dialog.
  // ErrorText takes the first failure's message.
  void Test(TVelTestExecuteInfo& Info, QString& ErrorText) override;

  // The dialog kept for a node path (made on first use); null for none.
  TVelSessionDialog* CachedDialog(const QString& Caption) const;

protected:
  QString GetGrantName() const override { return QStringLiteral("查询"); }
  QString GetImageName() const override { return QStringLiteral("查询"); }

public:
  // The class name the lines give in "ClickSessionClassName" (trimmed;
  // empty for none).
  static QString DialogClassName(const QStringList& Lines);

private:
  TVelQueryDialogCache FGBFCache;
};

class TVelRemind : public TVelQuery {
  VEL_CLASS(TVelRemind, TVelQuery)
protected:
  QString GetImageName() const override { return QStringLiteral("提醒"); }
};
