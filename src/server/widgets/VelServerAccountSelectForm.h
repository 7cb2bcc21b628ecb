#pragma once
// "帐套选择": the local account suite the server should serve, when more than
// one could be. OK is enabled only with a row selected; a double-click on a
// row chooses it.
#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmAccountSelect : public QDialog {
  Q_OBJECT

public:
  explicit TfrmAccountSelect(QWidget* Parent = nullptr);

  // Appends a row with that caption.
  void Add(const QString& AccountName);
  // The caption of the selected row; empty with none.
  QString SelectedName() const;

  // Runs the dialog (through the dialogs seam) over these names; the
  // chosen name, or empty when it was not closed with OK.
  static QString Choose(const QStringList& Names);

  QLabel* Label1 = nullptr;
  QTreeWidget* lvAccounts = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void UpdateOk();
};

// The start-up's choice among several local suites: the dialog above; a
// choice not made ends the start-up (kStartCancelled) without a message.
std::optional<QString> ChooseSuiteInDialog(const QStringList& Names, int& ExitStatus);
