#pragma once
// "编辑": the large-text editor behind the large-text button of a text
// edit; a long value is edited in a memo and taken over with 确定.
#include <QDialog>
#include <QVariant>

class QPlainTextEdit;
class QPushButton;

class Tfrm_sys_memo_editor : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_memo_editor(QWidget* Parent = nullptr);
  ~Tfrm_sys_memo_editor() override;

  QVariant GlobalParamStr() const { return FGlobalParamStr; }
  void SetGlobalParamStr(const QVariant& Value) { FGlobalParamStr = Value; }
  // Gives each button the glyph "<运行信息.Icon目录><caption>.bmp" when that
  // file can be read.
  void FormInit();

  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;  // 确定
  QPushButton* BitBtn2;  // 取消

protected:
  void resizeEvent(QResizeEvent* E) override;

private:
  QVariant FGlobalParamStr;
};

// Edits Text in the large-text editor. True with the memo's text in Text
// after 确定; false with Text unchanged otherwise.
bool EditMemoText(const QVariant& GlobalParamstr, QString& Text);
