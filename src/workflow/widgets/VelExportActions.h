#pragma once
// Saving a function's list to files:
//
// - ConfigureExportColumns and Tfrm_sys_export_excel_config ("Excel导出设置"):
//   the user ticks the columns to write (visible ones start ticked; system
//   columns are offered only to users above level 3; the check and row
//   number columns never).
// - TVelSaveToExcel (导出): the list's rows, the chosen columns, as .xlsx.
// - TVelVoucherSaveToExcel (导出单据): every line of the vouchers listed,
//   read again from the server and sorted by line order, as .xlsx.
// - TVelSaveToXml (XML导出): the rows as an XML file (root "items", one
//   "item" per row, one element per field without the table prefix, no
//   system columns), GB18030; a cancelled run keeps the rows written.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <QDomDocument>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class TVELDBGrids;

class Tfrm_sys_export_excel_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_export_excel_config, TVelForm)

public:
  Tfrm_sys_export_excel_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // The candidates (captions and field names, same order) and the names
  // to show ticked.
  void SetColumns(const QStringList& Captions, const QStringList& Names, const QStringList& Checked);
  // The field names of the ticked items, in list order.
  QStringList CheckedNames() const;
  // "确定": needs one ticked item ("请选择需要进行导出的列。").
  void Confirm();

  QListWidget* lstColumns = nullptr;
  QCheckBox* chkSelAll = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void SyncSelectAll();
  QStringList FColumnNames;
  bool PreventEvent = false;
};

// Offers the grid's columns; true on OK with ExportColumnNames holding the
// chosen field names (unchanged on 取消).
bool ConfigureExportColumns(const QVariant& GlobalParamstr, TVELDBGrids* Grid, QStringList& ExportColumnNames);

class TVelSaveToExcel : public TVelActionButton {
  VEL_CLASS(TVelSaveToExcel, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("保存"); }
  bool GetEnabled() const override { return true; }
};

class TVelVoucherSaveToExcel : public TVelActionButton {
  VEL_CLASS(TVelVoucherSaveToExcel, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The condition on the listed vouchers: "<table>.vid IN (...)" over the
  // whole numbers of the grid's "<table>_vid" (other texts left out);
  // empty without any.
  static QString VoucherCondition(const TVelRecordset& Rows, const QString& Table);

protected:
  QString GetGrantName() const override { return QStringLiteral("保存"); }
  bool GetEnabled() const override;
};

class TVelSaveToXml : public TVelActionButton {
  VEL_CLASS(TVelSaveToXml, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The document of the grid's first Count rows (all when negative).
  static QDomDocument BuildDocument(const TVelRecordset& Rows, const QString& Table, int Count = -1);
  // Appends the "item" of one view row.
  static void AddItem(QDomDocument& Doc, QDomElement& Root, const TVelRecordset& Rows, int Row, const QString& Table);
  QString XmlFileName() const { return FXmlFileName; }

protected:
  QString GetGrantName() const override { return QStringLiteral("保存"); }
  bool GetEnabled() const override;

private:
  QString FTableName;
  QString FXmlFileName;
};
