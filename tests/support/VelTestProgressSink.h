#pragma once
// A progress window stand-in for the loaders and exporters under test:
// it records nothing and answers the cancel a test sets.
#include "core/VelProgressSink.h"

struct TTestProgressSink : IVelProgressSink {
  void SetText(const QString&) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetSecondaryMax(int) override {}
  void SetSecondaryPosition(int) override {}
  bool Abort() const override { return Cancelled; }
  bool Cancelled = false;
};
