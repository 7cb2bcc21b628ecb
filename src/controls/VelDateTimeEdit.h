#pragma once
// The masked input for one date or one time: a fixed format per kind and
// date style, completion of partly typed dates from today, stepping the
// part under the caret (arrow keys, wheel, up-down button), moving between
// parts with the separator keys and a drop-down month calendar.
#include "controls/VelCustomDBEdit.h"
#include "controls/VelDateTimeText.h"

#include <memory>

class TPopupMonthCalendar;
class TVelPopupCloser;

class TVelCustomDBDateTimeEdit : public TVelCustomDBEdit {
  Q_OBJECT
public:
  explicit TVelCustomDBDateTimeEdit(QWidget* parent = nullptr);
  // An edit of the given kind from the start: its mask and text are set
  // once, not first for a time and then again.
  TVelCustomDBDateTimeEdit(QWidget* parent, TDateTimeKind kind, bool emptyAllowed = false);
  ~TVelCustomDBDateTimeEdit() override;

  TDateTimeKind _Kind() const { return FKind; }
  void Set_Kind(TDateTimeKind value);
  TDateStyle _DateKind() const { return FDateKind; }
  void Set_DateKind(TDateStyle value);
  // The format of the current kind ("YYYY-MM-DD", ..., "HH:NN:SS").
  QString DateTimeFormat() const;
  void UpdateMask();
  // The parsed value: empty, a QDate (date kind) or a QTime (time kind).
  const QVariant& ParsedValue() const { return FParsed; }

  void ValidateEdit() override;
  bool _Validity() override;
  bool _ValidityUD() override;

  TPopupMonthCalendar* GetPopupCalendar();
  bool CalendarVisible() const { return FCalendarVisible; }
  void DropDown() override;
  void CloseUp(bool Accept) override;
  void ButtonDown(bool isDown) override;
  // Steps the part under the caret.
  void StepPartAtCaret(bool up);

protected:
  QVariant GetEditValue() override;
  void InternalSetValue(const QVariant& value) override;
  void InternalSetText(const QString& text) override;
  void DataChanged() override;
  void UpdatePostData() override;
  void Change() override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void FocusLost() override;
  void wheelEvent(QWheelEvent* e) override;
  // Press on the button, drag into the open calendar and release: the day
  // under the release is chosen.
  void EditButtonMouseUp(TEditButtonControl* sender, QMouseEvent* e) override;

private:
  // Whether anything but blanks and separators is typed.
  bool HasTypedParts() const;
  // Parses a copy of the text; `complete` fills in and clamps.
  QVariant ParseText(QString& text, bool complete, bool raiseOnError) const;
  void SetTextInternally(const QString& text);
  void ValueFromText();
  void ApplyDateStyle(TDateStyle style);
  void Redisplay();

  bool FCalendarVisible = false;
  TPopupMonthCalendar* FCalendar = nullptr;
  std::unique_ptr<TVelPopupCloser> FCloser;
  bool FValidating = false;
  bool FInternalText = false;
  TDateTimeKind FKind = TDateTimeKind::dtkTime;
  TDateStyle FDateKind = dsYYYYMMDD;
  QVariant FParsed;
  TDateStyle FEffectiveStyle = dsYYYYMMDD;
};
