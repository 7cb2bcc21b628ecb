#pragma once
// "关于": the product, its versions, the service provider's web and mail
// addresses and the support number of the suite.
#include "core/widgets/VelForm.h"

class QLabel;
class QPushButton;

class Tfrm_sys_About : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_About, TVelForm)

public:
  explicit Tfrm_sys_About(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  bool FormInit() override;

  // The version of this program.
  static QString ProgramVersion() { return QStringLiteral("5.0.01"); }

  QLabel* img_Icon;
  QLabel* lbl_ProductName;
  QLabel* lbl_ProductVersion;
  QLabel* lbl_ReleaseDate;
  QLabel* lbl_ProgramVersion;
  QLabel* lbl_Web;
  QLabel* lbl_Mail;
  QLabel* lbl_SupportNo;
  QLabel* lbl_Warning;
  QPushButton* btn_CopySupportNo;
  QPushButton* btn_Close;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // Blue and plain, or red and underlined while the mouse is over it.
  static void SetLinkLook(QLabel* label, bool hot);
};
