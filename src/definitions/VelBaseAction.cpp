#include "definitions/VelBaseAction.h"

TVelBaseAction::TVelBaseAction() = default;
TVelBaseAction::~TVelBaseAction() = default;

QString TVelBaseAction::GetGrantName() const { return FActionInfo.Caption(); }
