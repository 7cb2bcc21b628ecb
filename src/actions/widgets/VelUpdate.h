#pragma once
// TVelUpdate (修改): the record dialog "输入" on the current grid row. The
// confirmed values go to the business server through the data accessor and
// the grid row is refreshed from the stored record. A record that may not
// be changed (refused by the record check, or a confirmed or closed
// voucher) is offered for viewing instead, in the same dialog read-only.
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_gaf;
class TVelFunctionSchema;

// "记录定位": fills the values Session lacks from the stored record of
// Table it names ("rid"); answers the stored stamp (Empty when none).
// Stored, when given, receives every value of the stored record.
QVariant VelLocateRecord(const TVelBaseAction& Action, TVelParameters& Session, const QString& Table,
                         TVelParameters* Stored = nullptr);
// The same for a copy: what the location adds to Session is kept in
// Additional as well (it fills the gaps of every record stored later).
void VelLocateCopiedRecord(const TVelBaseAction& Action, TVelParameters& Session, const QString& Table, TVelParameters& Additional);

// The full store of a changed record (the session values) through the
// data accessor with the action's parameter sets; an error of the accessor
// is shown in "信息". True when the record was stored (rstrs holds it).
bool VelStoreUpdate(const TVelFunctionSchema* Schema, TVelParameters& Global, TVelParameters& Record,
                    TVelParameters& Session, int& rstno, QString& rststr, QVariant& rstrs);

class TVelUpdate : public TVelActionButton, public IVelTestable {
  VEL_CLASS(TVelUpdate, TVelActionButton)
public:
  TVelUpdate();
  ~TVelUpdate() override;

  TVelActionResult Execute(QVariant& rec) override;
  // The current record (the first when none) stored with the form's sample
  // values, silently; the grid row shows the stored record.
  void Test(TVelTestExecuteInfo& Info, QString& ResultText) override;

  // Made on the first Execute and kept, hidden, between uses.
  Tfrm_sys_gaf* Dialog() const { return FGAF.get(); }

protected:
  QString GetGrantName() const override { return QStringLiteral("修改"); }
  // Hooks: a veto before the store (false keeps the dialog open; true with
  // Cancel closes it without storing) and what follows a stored record.
  virtual bool BeforeUpdate(bool& Cancel) {
    Cancel = false;
    return true;
  }
  virtual bool AfterUpdate() { return true; }

  QString FTableName;

private:
  void MakeDialog();
  // Fills what the grid row lacks from the stored record ("记录定位").
  void LocateRecord();
  bool SaveRecord();

  std::unique_ptr<Tfrm_sys_gaf> FGAF;
  QVariant FLocatedStamp;
  // Who changed the located record last, and when (for a stale row).
  QString FLocatedModifier, FLocatedTime;
};

// Before 修改 of the current row: the record check, and for a voucher
// function its status ("2-确认", "3-关闭"). A refusal asks whether to view
// the record instead: false when the user declines (nothing more to do),
// else true with ViewOnly telling whether it opens only for viewing.
// Noun names the record in the status questions ("当前单据已经审核…").
bool VelDecideUpdateOrView(TVelActionButton& Action, const QString& Table, bool& ViewOnly,
                           const QString& Noun = QStringLiteral("单据"));
