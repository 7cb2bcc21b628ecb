/*
 * Turns the edits of a form definition into optional search inputs and reads them back as the
 * terms of an SQL condition. Initialize builds the copies and lays out the controls last, once
 * every copy is registered. QueryTerms then walks those copies in order and feeds both WhereString
 * and the number check in Validate, while GetSessionParamstr stores the condition and the values
 * in FSessionParam. The tabbed variant changes only the placing of groups and controls, around its
 * FPageControl.
 */
#include "editors/widgets/VelQueryEditor.h"

#include "base/VelVariant.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelEditValues.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelTabbedEditor.h"
#include "platform/dialogs/VelDialogs.h"

#include <QWidget>

void TVelQueryEditor::Initialize() {
  if (!FormInfo()) throw EVelError(QStringLiteral("程序错误，未传递窗体的定义信息。"));
  for (int i = 0; i < FormInfo()->EditCount(); ++i) {
    const TVelEditInfo* source = FormInfo()->Edit(i);
    if (source->MatchType() == mtNone) continue;
    TVelEditInfo copy;
    copy.Assign(*source);
    // A blank field adds no condition, so each copy accepts empty input whatever the source edit
    // demands.
    copy.SetAllowEmpty(true);
    if (copy.ProviderType() == dptSequenceNo) copy.SetProviderType(dptNone);
    if (source->MatchType() != mtRange) {
      AddEditInfo(copy);
      continue;
    }
    copy.SetMatchType(mtGreatThenOrEqual);
    copy.SetCaption(source->Caption() + QStringLiteral("从"));
    AddEditInfo(copy);
    copy.SetMatchType(mtLessThenOrEqual);
    copy.SetCaption(QStringLiteral("至"));
    // Both halves keep the field name but need separate control names: a range edit "D" gives the
    // controls "D" and "D2", and the mappings below lead D_Beg to "D" and D_End to "D2".
    copy.SetName(source->Name() + QStringLiteral("2"));
    AddEditInfo(copy);
    ParamNameMappings().Add(source->Name() + QStringLiteral("_Beg"), source->Name());
    ParamNameMappings().Add(source->FieldName() + QStringLiteral("_Beg"), source->Name());
    ParamNameMappings().Add(source->Name() + QStringLiteral("_End"), copy.Name());
    ParamNameMappings().Add(source->FieldName() + QStringLiteral("_End"), copy.Name());
  }
  LayoutControls();
}

std::vector<TVelQueryTerm> TVelQueryEditor::QueryTerms() const {
  std::vector<TVelQueryTerm> terms;
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (info->MatchType() == mtNone) continue;
    QWidget* c = Control(info->Name());
    // isHidden tells whether the control itself was hidden; isVisible would also be false while a
    // parent is not shown, and typed text would then give way to the default.
    const bool visible = c ? !c->isHidden() : info->Visible();
    QString text;
    if (visible) {
      const QVariant v = GetValue(info->Name());
      text = VarIsEmptyOrNull(v) ? QString() : VelValueText(v);
    } else {
      text = info->Default();  // a hidden edit keeps its fixed condition
    }
    terms.push_back({info->MatchType(), info->TableName(), info->FieldName(), info->DataType(), text});
  }
  return terms;
}

QString TVelQueryEditor::WhereString() const { return VelQueryWhereString(QueryTerms()); }

bool TVelQueryEditor::Validate() {
  if (!TVelSingleEditor::Validate()) return false;
  const std::vector<TVelQueryTerm> terms = QueryTerms();
  int t = 0;
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (info->MatchType() == mtNone) continue;
    // QueryTerms skips mtNone edits in the same way, so t advances only for edits that own a term.
    // Both loops must keep the same filter, or a term would be checked against another edit's
    // type.
    const TVelQueryTerm& term = terms.at(size_t(t++));
    if (!IsNumericDataType(info->DataType()) || term.Text.isEmpty() || VelIsFixedNumber(term.Text)) continue;
    VelDialogs::MessageBox(QStringLiteral("“%1”必须是数字。").arg(info->Caption()), QStringLiteral("提示"),
                           TVelMsgIcon::Warning, mbOK);
    if (QWidget* c = Control(info->Name()); c && c->isEnabled()) c->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

QVariant TVelQueryEditor::GetSessionParamstr() const {
  // The returned string is dropped here because FSessionParam still gains entries; the final
  // string is taken at the end.
  TVelSingleEditor::GetSessionParamstr();
  auto& session = const_cast<TVelParameters&>(FSessionParam);
  session.SetValue(QStringLiteral("wherestr"), WhereString());
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (!info->FullName().isEmpty()) session.SetValue(info->FullName(), GetValue(info->Name()));
  }
  return session.Str();
}

void TVelQueryEditor::LayoutControls() {
  if (!FEmbeded) {
    TVelSingleEditor::LayoutControls();
    return;
  }
  VelLayoutInPanel(*this, 1);
  // Embedded, the drop-downs still need their dictionaries.
  LoadDataDics();
}

void TVelQueryEditor::EditEnter(QObject* Sender) {
  TVelSingleEditor::EditEnter(Sender);
  if (FOnEnter) FOnEnter(Sender);
}

void TVelQueryEditor::EditExit(QObject* Sender) {
  TVelSingleEditor::EditExit(Sender);
  if (FOnExit) FOnExit(Sender);
}

QWidget* TVelTabbedQueryEditor::CreateGroupBox(QWidget* AOwner, const QString& Caption) {
  return VelTabbedGroupBox(FPageControl, AOwner, Caption);
}

int TVelTabbedQueryEditor::GetColumnCount() { return VelTabbedColumnCount(*this); }

void TVelTabbedQueryEditor::LayoutControls() { VelTabbedLayout(*this, FPageControl); }
