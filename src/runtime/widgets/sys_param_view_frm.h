#pragma once
// "参数查看": a window's global and session parameters, for inspection,
// with "保存" to a text file. Secrets are shown and saved as "******".
#include <QDialog>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class TVelParameters;

// The value as the viewer shows it: "******" when the name speaks of a
// password or token (密码, 口令, 令牌, password, pwd, token), and the
// "Password=…" items of a connection string masked.
QString VelParamViewValue(const QString& Name, const QVariant& Value);
// The saved file's text: the global rows, then the session rows, each
// under its heading, every line ended by a line break.
QString VelParamViewText(const TVelParameters& GlobalParams, const TVelParameters& SessionParams);

class Tfrm_sys_param_view : public QDialog {
  Q_OBJECT

public:
  Tfrm_sys_param_view(const TVelParameters& GlobalParams, const TVelParameters& SessionParams, QWidget* parent = nullptr);

  // Asks for a file and writes the parameters there (GB18030).
  void btn_execClick();

  QTabWidget* PageControl1;
  QTreeWidget* lv_GlobalParam;
  QTreeWidget* lv_SessionParam;
  QPushButton* btn_exec;
  QPushButton* btn_cancel;

private:
  const TVelParameters& FGlobalParams;
  const TVelParameters& FSessionParams;
};

// Shows the viewer modally: 1 when it closed with OK, else 2.
int ShowParamView(const TVelParameters& GlobalParams, const TVelParameters& SessionParams);
