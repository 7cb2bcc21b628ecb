#pragma once
// 新短信 of the SMS lists of 商务管理 and 办公管理: the receivers typed or
// picked from the cards ("name<number>;"), a text typed or taken from the
// business phrases; "确定" inserts one SMS row per receiver into the
// function's table (the business server queues its outbox task with it).
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TVelProgressIndicator;

class Tfrm_sms_insert_gaf : public TVelDialogForm {
  Q_OBJECT

public:
  // CardFunction: the function the receivers are picked from; its table's
  // sName and sMobile make the items.
  Tfrm_sms_insert_gaf(const QString& CardFunction, QWidget* parent = nullptr);

  QLineEdit* edt_receiver = nullptr;
  QPushButton* btn_receiver = nullptr;
  QPlainTextEdit* edt_content = nullptr;
  QPushButton* btn_content = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  TVelParameters GlobalParam;
  std::function<bool(QObject*)> FOnAction;

  // Appends the picked cards "name<number>;".
  void AppendReceivers(const TVelRecordsetPtr& Picked);

private:
  void Confirm();
  QString FCardFunction;
};

class Tfrm_biz_sms_insert_gaf : public Tfrm_sms_insert_gaf {
  Q_OBJECT

public:
  explicit Tfrm_biz_sms_insert_gaf(QWidget* parent = nullptr);
};

class Tfrm_eip_sms_insert_gaf : public Tfrm_sms_insert_gaf {
  Q_OBJECT

public:
  explicit Tfrm_eip_sms_insert_gaf(QWidget* parent = nullptr);
};

class TVelSmsInsert : public TVelActionButton {
  VEL_CLASS(TVelSmsInsert, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // One SMS row per receiver of the text: what "确定" runs under the
  // progress window. The number of rows inserted.
  int SendAll(const QString& Receivers, const QString& Content, TVelProgressIndicator* Progress);

protected:
  bool GetEnabled() const override { return true; }
  virtual std::unique_ptr<Tfrm_sms_insert_gaf> CreateForm() const;

private:
  QString FTableName;
};

class Tbiz_sms_insert : public TVelSmsInsert {
  VEL_CLASS(Tbiz_sms_insert, TVelSmsInsert)
protected:
  std::unique_ptr<Tfrm_sms_insert_gaf> CreateForm() const override;
};

class Teip_sms_insert : public TVelSmsInsert {
  VEL_CLASS(Teip_sms_insert, TVelSmsInsert)
protected:
  std::unique_ptr<Tfrm_sms_insert_gaf> CreateForm() const override;
};

void RegisterSmsInsertClasses();
