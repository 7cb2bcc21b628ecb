#pragma once
// What a long operation without widgets reports its progress to: a text,
// the main bar and a second bar, and whether the user asked to stop. The
// modal progress window (TVelProgressIndicator) is one; tests record.
#include <QString>

class IVelProgressSink {
public:
  virtual ~IVelProgressSink() = default;
  virtual void SetText(const QString& Value) = 0;
  virtual void SetMax(int Value) = 0;
  virtual void SetPosition(int Value) = 0;
  virtual void SetSecondaryMax(int Value) = 0;
  virtual void SetSecondaryPosition(int Value) = 0;
  // True once the user asked to stop.
  virtual bool Abort() const = 0;
};
