#pragma once
// The log-on dialog "用户登录": where the business server is, which account
// suite, the user code and password. "确定" runs the system check and the
// log-on; only when both succeed does the dialog close with OK, its global
// parameters then holding everything the session needs.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <QHash>
#include <functional>
#include <memory>

class QComboBox;
class QEventLoop;
class QLabel;
class QMovie;
class QPushButton;
class TVelEdit;
class TVelImageList;
class TVelConfigurationManager;

class Tfrm_App_login : public TVelForm {
  Q_OBJECT

public:
  explicit Tfrm_App_login(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_App_login() override;

  // The configuration whose Application section the dialog reads and
  // writes back on close (borrowed; may be null in tests).
  void SetConfiguration(TVelConfigurationManager* Config) { FConfig = Config; }

  bool FormInit() override;

  // The server location: address, and ":" + port when a port is given.
  QString GetServerLocation() const;
  // Fills the suite list (what entering the combo box does).
  void cboAccountsEnter();
  void btn_OkClick();
  void btnAccountManagerClick();

  QLabel* Image1;
  TVelEdit* edtServerAddress;
  TVelEdit* edtServerPort;
  QLabel* Label1;
  QComboBox* cboAccounts;
  QLabel* imgLoading;
  TVelEdit* edtUserCode;
  TVelEdit* edtPassword;
  QPushButton* btnAccountManager;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
  // The line that says what the dialog waits for (shown in place of
  // "账套管理" while a call runs).
  QLabel* lblBusy;

  bool AccountLoaded() const { return FAccountLoaded; }
  // True while a call of "确定" runs.
  bool Waiting() const { return FWaitLoop != nullptr; }

  // The answer of one remote call.
  struct TCallAnswer {
    int result = 0;
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
  };

protected:
  // Every close, OK or not, writes the fields back to the configuration.
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void AddAccount(const QString& Name, const QString& KindName);
  void LoadLocalAccounts();
  void LoadServerAccounts();
  bool DoCheckSystem();
  bool DoLogin();
  void SaveToConfiguration();
  // Runs Call (one remote call that touches nothing of the dialog) on a
  // worker thread while the dialog shows Text and a busy cursor; "取消"
  // still works and ends the wait (the answer is then dropped: false).
  // An error the call raised is raised here again.
  bool CallWaiting(const QString& Text, std::function<TCallAnswer()> Call, TCallAnswer& Answer);
  void MergeAccParams();

  TVelConfigurationManager* FConfig = nullptr;
  std::unique_ptr<TVelImageList> ImageList;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  bool FAccountLoaded = false;
  bool FAccountLoading = false;
  QHash<QString, QString> AccountDBKinds;  // suite name → kind name
  QMovie* FLoadingMovie = nullptr;
  QEventLoop* FWaitLoop = nullptr;
  bool FWaitCancelled = false;
};
