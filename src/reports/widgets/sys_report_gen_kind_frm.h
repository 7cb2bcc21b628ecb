#pragma once
// Tfrm_sys_report_gen_kind "报表类型": which template a new report is made
// from, 清单 (a list) or 单据 (a voucher).
#include <QDialog>

class QRadioButton;
class QPushButton;

class Tfrm_sys_report_gen_kind : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_report_gen_kind(QWidget* parent = nullptr);
  // 0 清单, 1 单据.
  int Kind() const;
  void SetKind(int kind);

  QRadioButton* rbList = nullptr;
  QRadioButton* rbVoucher = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
