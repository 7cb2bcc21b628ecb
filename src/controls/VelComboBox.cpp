/*
 * Keeps a list of records beside the visible items of a combo, and enters the combo classes in the
 * registry. _Add fills both sides at once and _ClearValue empties both. The lookups return a
 * record's position, which Record turns back into the record.
 */
#include "controls/VelComboBox.h"

#include "controls/VelMemoryEdit.h"

#include <QComboBox>

namespace {
QString ItemText(const TVelBaseComboBoxStrings::TItem& r) { return r.Code + QLatin1Char('-') + r.Name; }
}  // namespace

void TVelBaseComboBoxStrings::_Add(const QString& code, const QString& name, const QString& value) {
  // The texts are cut before the search, so a code of 60 characters is looked up by the 50 that
  // are stored and finds its earlier record.
  TItem r{code.left(kCodeLength), name.left(kTextLength), value.left(kTextLength)};
  const int at = _GetCodeIndex(r.Code);
  if (at >= 0) {
    // A repeated code updates its record: a second one could never be found.
    FRecords[size_t(at)] = r;
    // The list can hold fewer items than there are records, since Clear empties the items alone;
    // the test skips the item text then.
    if (at < Count()) FCombo->setItemText(at, ItemText(r));
    return;
  }
  FRecords.push_back(r);
  InsertItem(Count(), ItemText(r));
}

void TVelBaseComboBoxStrings::_ClearValue() {
  FRecords.clear();
  Clear();
}

int TVelBaseComboBoxStrings::_GetValueIndex(const QString& value) const {
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Value.compare(value, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

int TVelBaseComboBoxStrings::_GetCodeIndex(const QString& code) const {
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Code.compare(code, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

const TVelBaseComboBoxStrings::TItem& TVelBaseComboBoxStrings::Record(int index) const {
  if (index < 0 || index >= int(FRecords.size())) throw EVelListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return FRecords[size_t(index)];
}

int TVelBaseComboBoxStrings::Add(const QString& s) {
  const int at = Count();
  InsertItem(at, s);
  return at;
}

void TVelBaseComboBoxStrings::Insert(int index, const QString& s) {
  // Index Count() is allowed and appends; anything beyond it raises instead of being clamped.
  if (index < 0 || index > Count()) throw EOutOfResources(QStringLiteral("Unable to insert a line"));
  InsertItem(index, s);
}

TVelCustomBaseComboBox::TVelCustomBaseComboBox(QWidget* parent) : TVelCustomBaseCombo(parent) {
  FBaseItems = std::make_unique<TVelBaseComboBoxStrings>(this);
}

TVelCustomBaseComboBox::~TVelCustomBaseComboBox() = default;

void RegisterComboClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelComboBox>();
  r.RegisterClass<TVelMemoryEdit>();
  r.RegisterClass<TVelCustomBaseComboBox>();
}
