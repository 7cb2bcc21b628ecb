#pragma once
// The rich-text editing panel: a formatting toolbar over a text editor.
// Used by the rich-text special edit and by the screens that write
// formatted text (forum, chat, exams).
//
// Stored form: HTML in UTF-8, for every rich-text value of the system.
// Reading takes HTML; a value beginning "{\rtf" is read as its text
// (formatting dropped) and anything else as plain text, so older values
// lose no text. Pictures live inside the value (data: addresses); a
// resource a value names (a file, a remote address) is never loaded. A
// left click on a link opens http, https and mailto addresses only,
// through the dialogs seam.
#include <QFrame>
#include <QImage>
#include <QTextEdit>

class QComboBox;
class QFontComboBox;
class QIODevice;
class QTextCharFormat;
class QToolBar;
class QToolButton;

// The text editor inside the panel: loads no outside resource and opens
// links through the dialogs seam.
class TVelRichTextEdit : public QTextEdit {
  Q_OBJECT

public:
  explicit TVelRichTextEdit(QWidget* Parent);

protected:
  void mousePressEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  bool canInsertFromMimeData(const QMimeData* Source) const override;
  void insertFromMimeData(const QMimeData* Source) override;

private:
  QString FPressedAnchor;
};

// The text of an RTF document: paragraphs as line breaks, "\'hh" bytes as
// GB18030, "\uN" as that character; formatting, pictures and other
// destinations dropped.
QString VelRtfToPlainText(const QByteArray& Rtf);

// Reads a picture file; a file that cannot be read gives
// "无法读取图片文件“…”。" and a null image.
QImage VelReadPictureFile(const QString& FileName);

class TVelRichEditor : public QFrame {
  Q_OBJECT

public:
  explicit TVelRichEditor(QWidget* AOwner);
  ~TVelRichEditor() override;

  void Clear();
  void LoadFromStream(QIODevice& Stream);
  void SaveToStream(QIODevice& Stream) const;
  // Raise EVelError when the file cannot be read or written.
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName) const;
  void LoadFromBytes(const QByteArray& Bytes);
  QByteArray SaveToBytes() const;
  int GetTextLen() const;

  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  // Reads false until written (the toolbar shows from the start).
  bool ShowToolBar() const { return FShowToolBar; }
  void SetShowToolBar(bool Value);

  QTextEdit* RichEdit() const { return FRichEdit; }
  QToolBar* ToolBar() const { return FToolBar; }
  // The toolbar button of that caption ("粗体", "居中", …), or nullptr.
  QToolButton* Button(const QString& Caption) const;
  QFontComboBox* FontComboBox() const { return FFontComboBox; }
  QComboBox* FontSizeComboBox() const { return FFontSizeComboBox; }
  // "图片": asks for a picture file and inserts it at the caret.
  void InsertPicture();
  // Inserts a picture file at the caret; false (with a message) when the
  // file cannot be read.
  bool InsertPictureFile(const QString& FileName);

private:
  QToolButton* AddButton(const QString& Caption, bool Checkable);
  void AddDivider();
  void MergeFormat(const QTextCharFormat& Format);
  void ApplyStyles();
  void ApplyAlignment(QToolButton* Sender);
  void ChooseColor();
  void SetVerticalAlignment(QToolButton* Sender);
  void UpdateSelectionStates();
  void UpdatePaste();

  QToolBar* FToolBar = nullptr;
  TVelRichTextEdit* FRichEdit = nullptr;
  bool FShowToolBar = false;
  QFontComboBox* FFontComboBox = nullptr;
  QComboBox* FFontSizeComboBox = nullptr;
  QToolButton* FAlignmentButtons[3] = {};  // left, centre, right
  QToolButton* FFontStyleButtons[3] = {};  // bold, italic, underline
  QToolButton *FCopyButton = nullptr, *FPasteButton = nullptr, *FCutButton = nullptr;
  QToolButton *FUndoButton = nullptr, *FRedoButton = nullptr;
  QToolButton *FColorButton = nullptr, *FPictureButton = nullptr;
  QToolButton *FSuperScriptButton = nullptr, *FSubScriptButton = nullptr;
  bool FUpdating = false;
};
