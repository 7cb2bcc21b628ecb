#pragma once
// Fills the input of a drop-down field from its data dictionary.
#include <QString>
#include <QVariant>

class TVelDataDicManager;
class TVelMemoryEdit;

// Loads the dictionary, lets the edit remember new values, makes it
// editable when the dictionary takes new values (list-only otherwise) and
// appends every value to its items.
void InitMemoryEdit(TVelDataDicManager& Manager, const QString& DataDicName, TVelMemoryEdit* MemoryEdit);
// The same through a manager made for the call.
void LoadDataDicIntoMemoryEdit(const QVariant& GlobalParamstr, const QString& DataDicName, TVelMemoryEdit* MemoryEdit);
