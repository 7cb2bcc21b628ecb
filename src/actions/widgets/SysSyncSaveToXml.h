#pragma once
// TSysSyncSaveToXml ("导出"): every row of the function's grid into one XML
// text file, root "syncs", one "sync" per row with one child per entry
// element (interactive or input) of the default data object, in the
// schema's element order, named by the element's field name and holding
// the row's value of its full name as text. Cancelling keeps the rows
// written so far; the file is GB18030 with that declaration.
#include "runtime/widgets/VelActionButton.h"

#include <QDomDocument>

class TSysSyncSaveToXml : public TVelActionButton {
  VEL_CLASS(TSysSyncSaveToXml, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;

  // The name proposed in the save dialog: product-function-time.txt (the
  // characters no file name may hold replaced).
  QString ProposedFileName() const;
  // The document of the grid's rows up to Count (all when negative), as
  // the export writes it.
  QDomDocument BuildDocument(int Count = -1) const;
  QString XmlFileName() const { return FXmlFileName; }

protected:
  QString GetGrantName() const override { return QStringLiteral("保存"); }
  bool GetEnabled() const override;

private:
  // Appends the "sync" element of one view row.
  void AddRow(QDomDocument& Doc, QDomElement& Root, int Row) const;
  QString FXmlFileName;
};
