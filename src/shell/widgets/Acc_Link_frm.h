#pragma once
// "帐套连接": links an existing suite database (TVelAccBookLink) with
// progress and the upgrade log. OnLinkComplete runs after a successful
// link; the window stays open until the user closes it.
#include "core/VelParameters.h"

#include <QDialog>
#include <functional>

class TVelAccProgressPanel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class Tfrm_acc_link : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_acc_link(QWidget* parent = nullptr);

  QVariant GlobalParamstr() const { return FParams.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FParams.SetStr(Value); }
  const QString& AccBookName() const { return FAccBookName; }
  // The linked database, to become the new suite's data.
  const QString& AccBookFile() const { return FAccBookFile; }
  std::function<void()> OnLinkComplete;

  QStackedWidget* pages;
  QLineEdit* edt_File;
  QPushButton* btn_Browse;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
  TVelAccProgressPanel* Progress;

  void btn_OkClick();

private:
  TVelParameters FParams;
  QString FAccBookName;
  QString FAccBookFile;
};
