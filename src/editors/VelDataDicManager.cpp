/*
 * Caches value lists by dictionary name and fetches those it lacks from the server. GetItem loads
 * on a miss, and Add goes through GetItem, stores a new value and then tells the subscribers. The
 * global parameters must be set before the first load, since they supply the proxy's location and
 * go along with the request. Subscribers sit in a fixed array whose index is their id.
 */
#include "editors/VelDataDicManager.h"

#include "base/VelError.h"
#include "core/cio_sys_datadic.h"

void TVelDataDicItem::Add(const QString& Value) {
  // Repeats are dropped, with capitals telling values apart, so a value keeps its first position.
  if (Value.isEmpty() || FIndex.contains(Value)) return;
  // The size before appending is the new value's position, so this must come before the append.
  FIndex.insert(Value, int(FValues.size()));
  FValues << Value;
}

void TVelDataDicManager::Load(const QStringList& DataDicNames) {
  QStringList missing;
  for (const QString& n : DataDicNames)
    if (!n.isEmpty() && !FItems.contains(n) && !missing.contains(n)) missing << n;
  if (missing.isEmpty()) return;
  Tcio_sys_datadic proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(QStringLiteral("DataDicNames"), missing.join(QStringLiteral("\r\n")));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // On this result nothing is cached, so the names are requested again by the next Load.
  if (proxy.GetItems(FGlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return;
  std::shared_ptr<TVelDataDicItem> current;
  QString lastName;
  bool first = true;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString name = rs->AsString(QStringLiteral("sName"));
    // A change of name starts a new dictionary, so rows of one dictionary must be adjacent: a name
    // coming back later would replace its earlier item. Flags and reference are taken from the
    // first row of a run.
    if (first || name != lastName) {
      first = false;
      lastName = name;
      // Without this, rows with an empty name would add their values to the dictionary before
      // them.
      current.reset();
      if (!name.isEmpty()) {
        current = std::make_shared<TVelDataDicItem>(name);
        current->Reference = rs->HasField(QStringLiteral("sReference")) ? rs->AsString(QStringLiteral("sReference")) : QString();
        current->IsAutoCreate = rs->HasField(QStringLiteral("sAutoCreateFlag")) &&
                                rs->AsString(QStringLiteral("sAutoCreateFlag")) == QStringLiteral("新增");
        current->MultiLevel = rs->HasField(QStringLiteral("sTree")) && rs->AsString(QStringLiteral("sTree")) == QStringLiteral("是");
        current->CanNew = rs->HasField(QStringLiteral("sNew")) && rs->AsString(QStringLiteral("sNew")) == QStringLiteral("是");
        FItems.insert(name, current);
      }
    }
    if (current) current->Add(rs->AsString(QStringLiteral("sValue")));
  }
}

TVelDataDicItem& TVelDataDicManager::GetItem(const QString& Name) {
  if (!FItems.contains(Name)) Load({Name});
  auto it = FItems.find(Name);
  if (it == FItems.end()) {
    auto item = std::make_shared<TVelDataDicItem>(Name);
    item->CanNew = item->MultiLevel = item->IsAutoCreate = true;
    it = FItems.insert(Name, item);
  }
  return **it;
}

void TVelDataDicManager::Add(const QString& Name, const QString& Value) {
  // Trimming serves only this test; the value is stored with its blanks.
  if (Name.trimmed().isEmpty() || Value.trimmed().isEmpty()) return;
  TVelDataDicItem& item = GetItem(Name);
  // A known value returns before the loop, so subscribers hear only of new ones.
  if (item.IndexOf(Value) >= 0) return;
  item.Add(Value);
  for (const auto& s : FSubscribers)
    if (s) s(this, Name, Value);
}

// Takes the lowest free slot, so the id of a removed subscriber can be handed out again and should
// not be used after removal.
int TVelDataDicManager::AddSubscriber(TVelDataDicItemAddedEvent ItemAdded) {
  for (int i = 0; i < kMaxSubscribers; ++i)
    if (!FSubscribers[size_t(i)]) {
      FSubscribers[size_t(i)] = std::move(ItemAdded);
      ++FSubscriberCount;
      return i;
    }
  throw EVelError(QStringLiteral("已经达到最大订阅数。"));
}

void TVelDataDicManager::RemoveSubscriber(int SubscriberId) {
  if (SubscriberId < 0 || SubscriberId >= kMaxSubscribers) return;
  // Counts down only for an occupied slot, so removing the same id twice does not upset the count.
  if (FSubscribers[size_t(SubscriberId)]) --FSubscriberCount;
  FSubscribers[size_t(SubscriberId)] = nullptr;
}
