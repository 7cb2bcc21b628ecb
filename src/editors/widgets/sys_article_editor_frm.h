#pragma once
// "业务条款": the codes of one clause kind (ArticleName) in a drop-down
// list, the items and contents of the selected code in a grid where only
// contents can be typed, and new, changed and deleted codes through the
// business server's clause object. The chosen code is ArticleCode.
#include "core/widgets/VelForm.h"

#include <QString>
#include <QVariant>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TVelParameters;

class Tfrm_sys_article_editor : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_article_editor, TVelForm)

public:
  explicit Tfrm_sys_article_editor(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_article_editor() override;

  const QString& ArticleCode() const { return FArticleCode; }
  void SetArticleCode(const QString& Value) { FArticleCode = Value; }
  // The clause kind.
  const QString& ArticleName() const { return FArticleName; }
  void SetArticleName(const QString& Value) { FArticleName = Value; }
  // The full name of the field that refers to the clause.
  const QString& RefFieldName() const { return FRefFieldName; }
  void SetRefFieldName(const QString& Value) { FRefFieldName = Value; }

  // The items and codes of the kind, then the contents of ArticleCode.
  bool FormInit() override;

  // The code list and the empty item rows.
  void LoadArticles();
  // One row per item, numbered, with empty contents.
  void ResetItems();
  // The contents of Code into the grid (an item the kind does not list is
  // appended); ArticleCode becomes Code when the server answered.
  void ShowArticle(const QString& Code);
  void UpdateButtons();
  // True when the call succeeded; Referenced tells whether rows of the
  // referring field hold ArticleCode.
  bool CheckReferenced(bool& Referenced);
  // Stores the grid's contents with the session set as it stands.
  bool SaveArticle();

  void btnAddClick();
  void btnUpdateClick();
  void btnDeleteClick();
  void btnOKClick();

  // The item titles and contents of the grid, row by row.
  QStringList ItemTexts() const;
  QStringList ContentTexts() const;

  QLabel* lblArticleCodes = nullptr;
  QComboBox* cboArticleCodes = nullptr;
  QTableWidget* sgItems = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnUpdate = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* Button2 = nullptr;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  // One call of the clause object; true when it answered 1.
  bool Call(const QString& Method, const QVariant& Record);
  void cboArticleCodesChange();
  void SetContentWidth();
  void AppendRow(const QString& Item, const QString& Content);
  QString GlobalText(const QString& Name) const;

  QString FArticleCode;
  QString FArticleName;
  QString FRefFieldName;
  // The version of the shown code, sent back with a change.
  QString FArticleStamp;
  std::unique_ptr<TVelParameters> RecordParam;
  std::unique_ptr<TVelParameters> SessionParam;
  QStringList ArticleInfos;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};

// Opens "业务条款" modally for the kind; on OK ArticleCode is the chosen
// code and the answer is true.
bool ShowArticleEditor(const QVariant& GlobalParamstr, const QString& ArticleName, const QString& RefFieldName,
                       QString& ArticleCode);
