#pragma once
// Debug output for developers and support: a text or a parameter set shown
// in a small window (with a copy button), and lines appended to a log file.
// Values that hold passwords are masked before anything is shown or copied.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class TVelParameters;

class Tfrm_dbg_message_box : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_dbg_message_box(const QString& text, QWidget* parent = nullptr);
  QPlainTextEdit* Memo() const { return FMemo; }
  // Copies the memo's text to the clipboard.
  void CopyToClipboard();

private:
  QPlainTextEdit* FMemo;
};

class TVelDebugger {
public:
  // The one instance of the process.
  static TVelDebugger& Instance();

  // Shows the text in the message window (modal, through the dialogs seam).
  void ShowMessage(const QString& s);
  // One line per parameter: name, " = " and the value as text.
  void ShowMessage(const TVelParameters& params);
  // Appends one line to the file (made when missing); raises when the file
  // cannot be written.
  void WriteLog(const QString& fileName, const QString& log);

  // The text with the value of every "Password=…;" (and "Pwd=…") part of a
  // connection string masked.
  static QString MaskSecrets(const QString& text);
  // Whether a parameter's name says it holds a password.
  static bool IsSecretName(const QString& name);
  // The lines ShowMessage(params) shows.
  static QString ParamsText(const TVelParameters& params);
};
