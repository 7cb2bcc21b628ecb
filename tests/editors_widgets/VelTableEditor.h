#pragma once
// A record editor for tests whose edits are a plain table of values (names
// ignoring capitals).
#include "editors/widgets/VelBaseEditor.h"

#include <QHash>
#include <QStringList>

class TVelTableEditor : public TVelBaseEditor {
  VEL_CLASS(TVelTableEditor, TVelBaseEditor)
public:
  using TVelBaseEditor::TVelBaseEditor;
  QVariant GetValue(const QString& Name) const override { return FValues.value(Name.toLower()); }
  void SetValue(const QString& Name, const QVariant& Value) override { FValues.insert(Name.toLower(), Value); }

private:
  QHash<QString, QVariant> FValues;
};
