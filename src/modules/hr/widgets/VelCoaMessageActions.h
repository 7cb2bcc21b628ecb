#pragma once
// Internal messages (内部短信) and motto comments on the desktop.
//
// - Tfrm_coa_message_gaf ("内部短信"): subject, receivers (picked from the
//   suite's users) and content; "确定" checks the required edits and runs
//   FOnAction.
// - Tcoa_message_send (新短信), Tcoa_message_reply (回复, on a message the
//   user received), Tcoa_message_share (转发, on one the user sent or
//   received): one outbox copy and one inbox copy per receiver; empty items
//   between two ";" are skipped. The business server stamps the sender.
// - Tcoa_message_view (查看): marks a 待阅 message 已阅 and shows it.
// - TCoaMottoAgree (顶), TCoaMottoDisagree (踩): one comment of the current
//   motto through the function "<function>-评论", then "评论成功".
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TVelFunctionSchema;
class TVelProgressIndicator;

class Tfrm_coa_message_gaf : public TVelDialogForm {
  Q_OBJECT

public:
  static constexpr int kMaxCaption = 80;
  static constexpr int kMaxReceivers = 80;
  static constexpr int kMaxContent = 200;

  explicit Tfrm_coa_message_gaf(QWidget* parent = nullptr);

  QLineEdit* edt_sCaption = nullptr;
  QLabel* lbl_receivers = nullptr;
  QLineEdit* edt_receivers = nullptr;
  QPushButton* btn_receivers = nullptr;
  QPlainTextEdit* mmo_sContent = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  TVelParameters GlobalParam;
  std::function<bool(QObject*)> FOnAction;

  // The read-only display of 查看: receivers hidden, nothing editable.
  void SetViewOnly();
  // The required edits: receivers (when shown) and content; an empty one is
  // named ("<caption>：不允许为空！") and focused.
  bool Validity();
  // Appends the names, each followed by ";".
  void AppendReceivers(const QStringList& Names);
  // The enabled users of the suite, for the receivers button.
  QStringList SuiteUsers() const;

private:
  void Confirm();
  void PickReceivers();
};

// The receivers of a text: trimmed items between ";", empty ones skipped.
QStringList VelMessageReceivers(const QString& Text);

class TCoaMessageCompose : public TVelActionButton {
  VEL_CLASS(TCoaMessageCompose, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // One outbox copy, then one inbox copy per receiver (the send handler).
  // The number of copies stored.
  int SendAll(const QString& Subject, const QString& Receivers, const QString& Content, TVelProgressIndicator* Progress);
  Tfrm_coa_message_gaf* Gaf() const { return FGaf.get(); }

protected:
  // Fills the dialog before it is shown.
  virtual void Prepare(Tfrm_coa_message_gaf& Form) = 0;
  // Whether the dialog closes after a send.
  virtual bool ClosesAfterSend() const { return false; }
  QString OwnName() const;
  QString RowText(const char* Field) const;

private:
  bool Send();
  std::unique_ptr<Tfrm_coa_message_gaf> FGaf;
};

class Tcoa_message_send : public TCoaMessageCompose {
  VEL_CLASS(Tcoa_message_send, TCoaMessageCompose)
protected:
  bool GetEnabled() const override { return true; }
  void Prepare(Tfrm_coa_message_gaf& Form) override;
  bool ClosesAfterSend() const override { return true; }
};

class Tcoa_message_reply : public TCoaMessageCompose {
  VEL_CLASS(Tcoa_message_reply, TCoaMessageCompose)
protected:
  bool GetEnabled() const override;
  void Prepare(Tfrm_coa_message_gaf& Form) override;
};

class Tcoa_message_share : public TCoaMessageCompose {
  VEL_CLASS(Tcoa_message_share, TCoaMessageCompose)
protected:
  bool GetEnabled() const override;
  void Prepare(Tfrm_coa_message_gaf& Form) override;
};

class Tcoa_message_view : public TVelActionButton {
  VEL_CLASS(Tcoa_message_view, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TCoaMottoComment : public TVelActionButton {
  VEL_CLASS(TCoaMottoComment, TVelActionButton)
public:
  ~TCoaMottoComment() override;
  TVelActionResult Execute(QVariant& rec) override;

protected:
  virtual QString Evaluate() const = 0;

private:
  std::unique_ptr<TVelFunctionSchema> FCommentSchema;
  QString FMottoTable;
};

class TCoaMottoAgree : public TCoaMottoComment {
  VEL_CLASS(TCoaMottoAgree, TCoaMottoComment)
protected:
  QString Evaluate() const override;
};

class TCoaMottoDisagree : public TCoaMottoComment {
  VEL_CLASS(TCoaMottoDisagree, TCoaMottoComment)
protected:
  QString Evaluate() const override;
};

void RegisterCoaMessageClasses();
