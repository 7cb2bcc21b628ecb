#pragma once
// 导出传真联系人: the customers of the function's grid written as the
// contacts of an outside fax program, one line per grid row, into a CSV
// file (GB18030, a title line of the column names). A fax text's area code
// is the part before its first "-"; a row without one takes the default
// area code, asked once per export ("默认区号").
#include "runtime/widgets/VelActionButton.h"

class TVelProgressIndicator;

class TVelCustomSaveToFax : public TVelActionButton {
  VEL_CLASS(TVelCustomSaveToFax, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Writes every row of Rows into FileName (replacing it); false when the
  // file cannot be written or the user ended the export at a failing row.
  bool Export(const TVelRecordsetPtr& Rows, const QString& FileName, TVelProgressIndicator* Progress = nullptr);

protected:
  bool GetEnabled() const override { return true; }
  // The grid's fields of the customer's values: "<prefix>_sFax" and so on.
  virtual QString Prefix() const { return QStringLiteral("opp_custom"); }
  virtual QString NameField() const { return QStringLiteral("sCustom"); }
  virtual bool HasAccount() const { return false; }

private:
  QString FDefaultAreaCode;
};

class Teip_custom_saveto_aofax : public TVelCustomSaveToFax {
  VEL_CLASS(Teip_custom_saveto_aofax, TVelCustomSaveToFax)
};

class Topp_custom_saveto_aofax : public TVelCustomSaveToFax {
  VEL_CLASS(Topp_custom_saveto_aofax, TVelCustomSaveToFax)
};

class Tsal_custom_saveto_aofax : public TVelCustomSaveToFax {
  VEL_CLASS(Tsal_custom_saveto_aofax, TVelCustomSaveToFax)

protected:
  QString Prefix() const override { return QStringLiteral("sal_custom"); }
  QString NameField() const override { return QStringLiteral("sName"); }
  bool HasAccount() const override { return true; }
};

void RegisterCustomFaxClasses();
