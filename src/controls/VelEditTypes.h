#pragma once
// Types shared by the edit controls: colours, caption positions, the
// events the edits publish and their errors.
#include "base/VelError.h"
#include "base/VelVariant.h"

#include <QColor>
#include <QVariant>
#include <functional>

class QObject;

// A colour as the stored forms and definitions hold it: 0x00BBGGRR (red in
// the lowest byte).
using TVelColor = quint32;

inline QColor VelColorToQColor(TVelColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline TVelColor VelQColorToColor(const QColor& c) {
  return TVelColor(c.red()) | (TVelColor(c.green()) << 8) | (TVelColor(c.blue()) << 16);
}

constexpr TVelColor clVelFocusColor = 0x00F0CAA6;   // sky blue, the focus colour of the inputs
constexpr TVelColor clVelEmptyAllowed = 0x00808000;  // teal caption: the value may stay empty
constexpr TVelColor clVelRequired = 0x00000000;      // black caption: a value is required
constexpr TVelColor clVelWindow = 0x00FFFFFF;

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TEditBorderStyle { bsNone, bsSingle };

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TValueChangedEvent = std::function<void(QObject* Sender, const QVariant& Value)>;
using TUpdateDataEvent = std::function<void(QObject* Sender, bool& Handled)>;
using TButtonClickEvent = std::function<void(QObject* Sender, bool& Handled)>;
using TButtonDownEvent = std::function<void(QObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)>;
using TCloseUpEvent = std::function<void(QObject* Sender, bool Accept)>;

// Errors of the edits: a masked edit's validation, the date-time and the
// number conversions, and the text edit's integer check.
class EDBEditError : public EVelError {
public:
  using EVelError::EVelError;
};
class EDBDateTimeError : public EDBEditError {
public:
  using EDBEditError::EDBEditError;
};
class EDBFloatError : public EDBEditError {
public:
  using EDBEditError::EDBEditError;
};
class EVelEditError : public EVelError {
public:
  using EVelError::EVelError;
};
// A list control that cannot take another item ("Unable to insert a line").
class EOutOfResources : public EVelError {
public:
  using EVelError::EVelError;
};

// The texts the inputs show.
namespace VelEditText {
inline QString HintTitle() { return QStringLiteral("提示"); }
inline QString NotEmpty() { return QStringLiteral("：不允许为空！"); }
inline QString MustFull() { return QStringLiteral("请输入完整的数据！"); }
inline QString InvalidInteger() { return QStringLiteral("无效的整数"); }
inline QString InvalidMaskInput() { return QStringLiteral("Invalid input value.  Use escape key to abandon changes"); }
}  // namespace VelEditText

// The change test of a value assignment: a value of another kind than the
// old one is a change; of the same kind, only 32-bit integers and strings
// are compared (values of any other kind count as unchanged).
inline bool VelValueDiffers(const QVariant& oldValue, const QVariant& newValue) {
  const int t = newValue.metaType().id();
  if (t != oldValue.metaType().id()) return true;
  if (t == QMetaType::Int || t == QMetaType::QString || t == QMetaType::QByteArray) return newValue != oldValue;
  return false;
}

// Stores a property value; true when it differed (the caller notifies).
template <class T>
bool VelAssign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Shows an error that an input raised while handling a key or the focus,
// as the program's error display does.
void VelShowEditError(const EVelError& e);
