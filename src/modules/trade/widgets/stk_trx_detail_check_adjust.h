#pragma once
// 盘点调整: the lines of a filled-in stock-take list (打开 reads an .xlsx
// workbook whose first row names the list's columns) become stock records
// of one voucher, the quantity counted less book in the issue or receipt
// field; a refused line stays in the window for another attempt.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>
#include <memory>

class QPushButton;
class TVelDBGrid;
class TVelGridInfo;
class TVelProgressIndicator;

class Tfrm_stk_trx_detail_check_adjust : public TVelForm {
  Q_OBJECT

public:
  explicit Tfrm_stk_trx_detail_check_adjust(QWidget* AOwner = nullptr);
  ~Tfrm_stk_trx_detail_check_adjust() override;
  // The workbook's rows under the list's columns (matched by full name).
  void LoadWorkbook(const QString& FileName);
  TVelDBGrid* Grid() const { return grd_sys_data.get(); }
  TVelRecordsetPtr Lines() const;
  void SetLines(const TVelRecordsetPtr& Lines);
  std::function<void()> onLoad;
  QPushButton* btn_open;
  QPushButton* btn_adjust;
  QPushButton* btn_help;
  QPushButton* btn_close;

private:
  std::unique_ptr<TVelGridInfo> FGridInfo;
  std::unique_ptr<TVelDBGrid> grd_sys_data;
};

class Tstk_trx_detail_check_adjust : public TVelActionButton {
  VEL_CLASS(Tstk_trx_detail_check_adjust, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The adjustment of the window's lines.
  void Adjust(Tfrm_stk_trx_detail_check_adjust& Window);

protected:
  bool GetEnabled() const override { return true; }
  virtual bool IsIssue() const { return false; }
};

class Tstk_trx_detail_iss_check_adjust : public Tstk_trx_detail_check_adjust {
  VEL_CLASS(Tstk_trx_detail_iss_check_adjust, Tstk_trx_detail_check_adjust)
protected:
  bool IsIssue() const override { return true; }
};

class Tstk_trx_detail_rec_check_adjust : public Tstk_trx_detail_check_adjust {
  VEL_CLASS(Tstk_trx_detail_rec_check_adjust, Tstk_trx_detail_check_adjust)
};
