/*
 * Enters the row actions and the small toolbar actions in the shared class registry, holding no
 * state of its own; a new class of this kind needs its own line here to be registered along with
 * the others.
 */
#include "actions/widgets/VelRowActionClasses.h"

#include "actions/widgets/VelBatchUpdate.h"
#include "actions/widgets/VelMoveActions.h"
#include "actions/widgets/VelSimilarUpdate.h"
#include "actions/widgets/VelSmallActions.h"

void RegisterRowActionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelMoveUp>();
  r.RegisterClass<TVelMoveDown>();
  r.RegisterClass<TVelBatchUpdate>();
  r.RegisterClass<TVelUpdateByQuery>();
  r.RegisterClass<TVelSimilarUpdate>();
  r.RegisterClass<TVelVoucherSimilarUpdate>();
  r.RegisterClass<TVelExecuteAction>();
  r.RegisterClass<TVelGridSelectAll>();
  r.RegisterClass<TVelInfoView>();
  r.RegisterClass<TVelMailBatchSender>();
  r.RegisterClass<TVelNotImplementedButton>();
  r.RegisterClass<TVelUploadFile>();
  r.RegisterClass<TVelVisitWebsite>();
}
