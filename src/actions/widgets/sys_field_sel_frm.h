#pragma once
// Tfrm_sys_field_sel: a list of field captions to tick under a prompt
// ("请选择需要更新的字段"), and SelectUpdateFields, which runs it. The list
// helpers serve the smear's choice of fields as well.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

// Fills a list with one unticked item per caption.
void VelFillCheckList(QListWidget* List, const QStringList& Captions, bool Ticked);
// The ticked captions, in list order.
QStringList VelCheckedItems(const QListWidget* List);
// Gives each button the picture "<运行信息.Icon目录><caption>.bmp" of the
// global values; a missing or unreadable file leaves the button plain.
void VelLoadButtonGlyphs(const QVariant& GlobalParamstr, std::initializer_list<QPushButton*> Buttons);
// "确定" (the default, running OnOk) and "取消" (rejecting) at the right of
// a row added to Layout.
void VelAddConfirmButtons(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& Ok, QPushButton*& Cancel, std::function<void()> OnOk);
// The non-blank lines of a text, trimmed.
QStringList VelTextLines(const QString& Text);
// The items, each ended by CR LF.
QString VelLinesText(const QStringList& Items);

class Tfrm_sys_field_sel : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_field_sel(QWidget* parent = nullptr);

  // Caption and label.
  void SetPrompt(const QString& Prompt);
  // One item per caption, all ticked when Ticked; "确定" only with items.
  void SetFields(const QStringList& Captions, bool Ticked);
  QStringList Selected() const { return VelCheckedItems(lv_field); }
  // "确定": nothing ticked says "请选择需要更新的字段。" and stays open.
  void btn_okClick();

  QLabel* lbl_prompt;
  QListWidget* lv_field;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};

// Runs the dialog modally with Prompt on the lines of Fields (trimmed,
// blank ones skipped), all ticked when SelectAll. On OK Fields becomes the
// ticked captions, each ended by CR LF. Answers the modal result.
int SelectUpdateFields(const QVariant& GlobalParamstr, const QString& Prompt, bool SelectAll, QString& Fields);
