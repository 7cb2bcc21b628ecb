#pragma once
// Special edits: record fields that no standard edit control shows. An
// edit info of kind etSpecial names one of these classes; the record
// editor creates it by name on a panel (the class registry, root
// TVelSpecialEdit, argument: the panel), sizes its cell to MinColSpan ×
// MinRowSpan and reads, writes and checks the value through it. The editor
// frees the special edit; its controls belong to the panel.
//
//   TVelAnswerAndScoresEdit  answers with scores (exam questions), 2 × 3
//   TVelImageEdit            a picture, 2 × 3
//   TVelRichEdit             formatted text, 1 × 1
//   TVelPasswordEdit         a password typed twice, 2 × 1
//   TVelScoresGradingEdit    score bands, 3 × 5
#include "core/VelClassRegistry.h"
#include "platform/ado/VelRecordset.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QVariant>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QTableWidget;
class QWidget;
class TVelEdit;
class TVelRichEditor;

class TVelSpecialEdit : public QObject {
  Q_OBJECT
  VEL_ROOT_CLASS(TVelSpecialEdit, QWidget*)

public:
  explicit TVelSpecialEdit(QWidget* AParent);
  ~TVelSpecialEdit() override;

  QWidget* Parent() const { return FParent; }
  unsigned MinColSpan() const { return FMinColSpan; }
  unsigned MinRowSpan() const { return FMinRowSpan; }
  TVelFieldType DataType() const { return GetDataType(); }
  QVariant Value() const { return GetValue(); }
  void SetValue(const QVariant& Value) { DoSetValue(Value); }
  // False when the value cannot be stored as it stands; the edit has then
  // told the user why and taken the focus.
  bool Validity() { return GetValidity(); }

protected:
  virtual TVelFieldType GetDataType() const { return TVelFieldType::ftString; }
  virtual QVariant GetValue() const { return QString(); }
  virtual bool GetValidity() { return true; }
  virtual void DoSetValue(const QVariant&) {}
  // Keeps Child covering the whole panel as the panel is resized; Resized
  // (when given) runs after each resize with the panel's width.
  void FillParent(QWidget* Child, std::function<void(int)> Resized = {});
  // Clears P when the control it points to goes with its panel.
  template <class T>
  void Track(T*& P) {
    QObject::connect(P, &QObject::destroyed, this, [&P] { P = nullptr; });
  }

  QPointer<QWidget> FParent;
  unsigned FMinColSpan = 1;
  unsigned FMinRowSpan = 1;
};

// Whether a typed character may go into a score cell holding Text: digits,
// one leading minus sign (only into an empty cell) and one decimal point.
bool VelScoreKeyAccepted(const QString& Text, QChar Ch);

// The root of the two grid edits: a grid filling the panel whose rows
// become the items of an XML value.
class TVelGridSpecialEdit : public TVelSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelGridSpecialEdit, TVelSpecialEdit)

public:
  using TVelSpecialEdit::TVelSpecialEdit;
  QTableWidget* Grid() const { return FGrid; }

protected:
  QTableWidget* FGrid = nullptr;
};

// Answers with their scores: an XML text (root "items", an "item" per
// answer with the children "answer" and "scores").
class TVelAnswerAndScoresEdit : public TVelGridSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelAnswerAndScoresEdit, TVelGridSpecialEdit)

public:
  explicit TVelAnswerAndScoresEdit(QWidget* AParent);

protected:
  QVariant GetValue() const override;
  void DoSetValue(const QVariant& Value) override;
};

// Score bands: an XML text (root "items", an empty "item" per band with
// the attributes "begin", "end" and "descr").
class TVelScoresGradingEdit : public TVelGridSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelScoresGradingEdit, TVelGridSpecialEdit)

public:
  explicit TVelScoresGradingEdit(QWidget* AParent);

protected:
  QVariant GetValue() const override;
  void DoSetValue(const QVariant& Value) override;
};

// A picture, stored as BMP bytes ("" when there is none). The context menu
// offers "打开...", "粘贴" (only while the clipboard holds a picture) and
// "清除".
class TVelImageEdit : public TVelSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelImageEdit, TVelSpecialEdit)

public:
  explicit TVelImageEdit(QWidget* AParent);
  ~TVelImageEdit() override;
  QImage Image() const;
  // Reads a picture file; one that cannot be read gives
  // "无法读取图片文件“…”。" and keeps the picture shown.
  bool LoadFromFile(const QString& FileName);
  void PasteFromClipboard();
  void ClearImage();
  QMenu* PopupMenu() const { return FPopupMenu.get(); }
  QAction* PasteMenuItem() const { return FPasteMenuItem; }
  QLabel* ImageControl() const { return FImage; }

protected:
  TVelFieldType GetDataType() const override { return TVelFieldType::ftBlob; }
  QVariant GetValue() const override;
  void DoSetValue(const QVariant& Value) override;

private:
  void ShowImage(const QImage& Image);
  void OpenFile();
  QScrollArea* FScrollBox = nullptr;
  QLabel* FImage = nullptr;
  std::unique_ptr<QMenu> FPopupMenu;
  QAction* FPasteMenuItem = nullptr;
};

// Formatted text in a TVelRichEditor, stored as HTML (UTF-8 bytes, also
// when empty).
class TVelRichEdit : public TVelSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelRichEdit, TVelSpecialEdit)

public:
  explicit TVelRichEdit(QWidget* AParent);
  TVelRichEditor* RichEditor() const;

protected:
  TVelFieldType GetDataType() const override { return TVelFieldType::ftBlob; }
  QVariant GetValue() const override;
  void DoSetValue(const QVariant& Value) override;

private:
  TVelRichEditor* FRichEdit = nullptr;
};

// A password typed twice. The value is a salted hash (VelPasswordHash);
// readers check a typed password with VelPasswordVerify. A stored value
// is never shown: both edits start empty, and left empty they keep it.
class TVelPasswordEdit : public TVelSpecialEdit {
  Q_OBJECT
  VEL_CLASS(TVelPasswordEdit, TVelSpecialEdit)

public:
  explicit TVelPasswordEdit(QWidget* AParent);
  TVelEdit* Edit1() const { return FEdit1; }
  TVelEdit* Edit2() const { return FEdit2; }

protected:
  QVariant GetValue() const override;
  bool GetValidity() override;
  void DoSetValue(const QVariant& Value) override;

private:
  TVelEdit* FEdit1 = nullptr;
  TVelEdit* FEdit2 = nullptr;
  QVariant FStored;
};

// A user's first (or a new) password, typed twice, set by an
// administrator: the value is the typed text, which the business server
// checks by the password rule and keeps only as a salted hash. The rule is
// checked here too, for its message.
class TVelNewPasswordEdit : public TVelPasswordEdit {
  Q_OBJECT
  VEL_CLASS(TVelNewPasswordEdit, TVelPasswordEdit)

public:
  explicit TVelNewPasswordEdit(QWidget* AParent);

protected:
  QVariant GetValue() const override;
  bool GetValidity() override;
};

// Registers the root and the special edits.
void RegisterSpecialEditClasses();
