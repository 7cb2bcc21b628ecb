#pragma once
// Tfrm_sys_similar_update_config "请设置相似涂抹条件": the fields the smear
// copies ("请选择需要涂抹的字段") and the fields that make two records
// similar ("请选择相似判断条件"), each a list of captions to tick.
#include <QDialog>
#include <QString>
#include <QVariant>

class QListWidget;
class QPushButton;

class Tfrm_sys_similar_update_config : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_similar_update_config(QWidget* parent = nullptr);

  // Both lists show every caption, none ticked.
  void SetFields(const QStringList& Captions);
  // "确定": "请选择涂抹的条件。" without a compare field, else
  // "请选择需要涂抹的字段。" without a field to copy; else OK.
  void btn_okClick();

  QListWidget* lvUpdateFields;
  QListWidget* lvCompareFields;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};

// Shows the dialog on the candidate captions (one per line). On OK
// CompareFields and UpdateFields become the ticked captions of each list,
// each ended by CR LF. Answers the modal result.
int SimilarUpdateConfig(const QVariant& GlobalParamstr, const QString& Captions, QString& CompareFields, QString& UpdateFields);
