/*
 * Walks a recordset inside a progress window and hands the chosen rows to the PriceRow callback;
 * Run returns true only when the loop has got past the last row.
 */
#include "modules/trade/widgets/VelCostingRun.h"

#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

bool TVelCostingRun::Run(const TVelRecordsetPtr& Rows) const {
  if (!Rows || Rows->IsEmpty()) return false;
  bool finished = false;
  ExecuteWithProgress(QStringLiteral("核价..."), Rows->RecordCount(), [&](TVelProgressIndicator* Progress, QObject*) {
    const int tick = Ticked ? Rows->FieldIndex(QStringLiteral("selectcol")) : -1;
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
      Progress->SetText(QStringLiteral("正在进行核价(%1 / %2)...").arg(Progress->Position()).arg(Progress->Max()));
      if (Progress->Abort()) return;
      const bool chosen = !Ticked || (tick >= 0 && Rows->Value(tick).toBool());
      QString message;
      // PriceRow stands before Ticked in this condition, so the call is made in both kinds;
      // without ticks a failure simply moves on to the next row.
      if (chosen && !PriceRow(*Rows, message) && Ticked &&
          VelDialogs::MessageBox(QStringLiteral("在核价过程中发生错误: ") + message + QStringLiteral("\n是否继续核价？"), QStringLiteral("警告"),
                                 TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
        return;
      Progress->StepIt();
    }
    finished = true;
  });
  if (finished) VelDialogs::ShowInfo(QStringLiteral("核价完成"));
  return finished;
}
