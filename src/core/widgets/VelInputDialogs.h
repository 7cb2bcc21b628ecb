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
