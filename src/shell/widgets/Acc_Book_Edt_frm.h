#pragma once
// The small editor "帐套" that asks for the name of a new local suite.
#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

class Tfrm_Acc_Book_Edt : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_Book_Edt(QWidget* parent = nullptr);
  QString AccBookName() const;

  QLabel* lbl_Name;
  QLineEdit* edt_Name;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

private:
  void btn_OkClick();
};
