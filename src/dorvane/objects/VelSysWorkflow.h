#pragma once
// The workflow object (Tcio_sys_workflow): approval flows, transfer rules
// and the steps records wait at. Every step is one call and so one
// transaction, allowed only from the state the step is in and only to the
// user it waits for; the node's values, statuses and logics come from the
// server's own definition (sys_flow), never from the call. The transitions
// are tabled in docs/business-logic.md ("Approval flows").
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysWorkflow {
public:
  // GetTransfers, GetFlows, GetFlowTo, Share, Transfer, FlowTo, Approve,
  // CanApprove, GetFlowProgress, DeleteMessage, in that order.
  static QVector<TVelMethodDef> Methods();
};
