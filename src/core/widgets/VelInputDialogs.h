#pragma once
// The small modal dialogs that ask the user for one value. Each routine
// makes its form, fills it, runs it through the dialogs seam
// (VelDialogs::ExecModal), copies the answer back on OK and frees the form.
// Cancel or closing the window leaves the caller's values unchanged.
#include <QString>
#include <QStringList>
#include <QVariant>

// A text under the prompt; MaxLength above 0 limits its length. Without
// AllowEmpty an empty text is refused and the dialog stays open.
bool InputTextBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength, bool AllowEmpty);
// A decimal number or a whole number under the prompt; an empty edit, when
// allowed, gives 0.
bool InputFloatBox(const QString& Caption, const QString& Prompt, double& Value, bool AllowEmpty);
bool InputIntegerBox(const QString& Caption, const QString& Prompt, int& Value, bool AllowEmpty);

// Lists Items and preselects the line equal to Value (capitals ignored), or
// the first line; on OK Value is the selected line.
bool SelectSingleItem(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value);
// One check line per item, checked when Selected holds it (capitals
// ignored); on OK Selected becomes the checked lines in list order.
bool SelectMultipleItems(const QString& Caption, const QString& Prompt, const QStringList& Items,
                         QStringList& Selected);
// A folder from the file system tree, opened at Folder.
bool SelectDirectoryDialog(const QString& Caption, const QString& Prompt, QString& Folder);
bool BrowseForFolder(const QString& Prompt, QString& Folder);
// All records (All true) or the selected ones of the work WorkName.
bool SelectWorkRange(const QString& WorkName, bool& All);

// The date dialog over a range: "请选择" + Title, the dates labelled
// Prompt + "从" and "至"; on OK both dates are copied back. Answers the
// modal result (mrOk or mrCancel).
int ShowDateRangeDialog(const QVariant& GlobalParamstr, const QString& Title, const QString& Prompt, bool AllowEmpty,
                        QVariant& BeginDate, QVariant& EndDate);
// One date labelled Prompt in the narrower form.
int ShowDateDialog(const QVariant& GlobalParamstr, const QString& Title, const QString& Prompt, bool AllowEmpty,
                   QVariant& Date);
// ShowDateDialog with Caption as title and prompt.
int SelectSingleDate(const QVariant& GlobalParamstr, const QString& Caption, bool AllowEmpty, QVariant& Date);
// The same without the session's parameters; true on OK.
bool TrySelectDateRange(const QString& Title, const QString& Prompt, QVariant& BeginDate, QVariant& EndDate,
                        bool AllowEmpty);
bool TrySelectDate(const QString& Title, const QString& Prompt, QVariant& Date, bool AllowEmpty);
