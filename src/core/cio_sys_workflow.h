#pragma once
// Proxy of the workflow object: flow definitions and transfer rules of a
// function, the steps records wait at, and the steps themselves (raise,
// approve, hand on), data distribution and transfer, and the messages of
// a flow.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_WORKFLOW_METHODS(M) \
  M(GetTransfers, "GetTransfers") \
  M(GetFlows, "GetFlows") \
  M(GetFlowTo, "GetFlowTo") \
  M(Share, "Share") \
  M(Transfer, "Transfer") \
  M(FlowTo, "FlowTo") \
  M(Approve, "Approve") \
  M(CanApprove, "CanApprove") \
  M(GetFlowProgress, "GetFlowProgress") \
  M(DeleteMessage, "DeleteMessage")

class Tcio_sys_workflow : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_workflow)
  VEL_CIO_SYS_WORKFLOW_METHODS(VEL_PROXY_METHOD)
};
