#pragma once
// The one family of errors the system raises. Every error carries the text
// shown to the user; callers catch EVelError where a message box shows it.
#include <QString>
#include <exception>
#include <string>

class EVelError : public std::exception {
public:
  explicit EVelError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;
};

// A value that cannot be converted or is out of range.
class EVelConvertError : public EVelError {
public:
  using EVelError::EVelError;
};

// An index outside a list.
class EVelListError : public EVelError {
public:
  using EVelError::EVelError;
};

// A stream (recordset persistence, wire data) that is malformed or truncated.
class EVelStreamError : public EVelError {
public:
  using EVelError::EVelError;
};
