#include "runtime/VelWorkflowBase.h"

TVelWorkflowBase::TVelWorkflowBase() = default;
TVelWorkflowBase::~TVelWorkflowBase() = default;

void TVelWorkflowBase::Initialize() {}

bool TVelWorkflowBase::HandleFlow(qint64) { return false; }
