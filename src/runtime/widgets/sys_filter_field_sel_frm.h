#pragma once
// "请选择需要进行过滤的字段": ticks the columns the quick filter searches.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class Tfrm_sys_filter_field_sel : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_filter_field_sel(QWidget* parent = nullptr);

  // Lines "name=caption"; the list shows the captions in that order.
  void SetFields(const QStringList& Fields);
  // The names of the ticked items in list order.
  QStringList Selected() const;
  // Ticks the items whose name is among Names (unknown names ignored).
  void SetSelected(const QStringList& Names);

  QListWidget* lst_fields;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
  QPushButton* btn_selectall;
  QPushButton* btn_selectnone;

  // OK refuses to close with nothing ticked.
  void btn_okClick();
  void SetAll(bool Ticked);

private:
  QStringList FNames;
};
