#pragma once
// The client cache of data dictionaries (the value lists of drop-down and
// multiple-choice edits): fetched in one call per window, kept for the
// window's life, grown by values users type, and announced to subscribers.
#include "core/VelParameters.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class TVelDataDicManager;

class TVelDataDicItem {
public:
  explicit TVelDataDicItem(QString Name) : FName(std::move(Name)) {}
  const QString& Name() const { return FName; }
  int Count() const { return int(FValues.size()); }
  int IndexOf(const QString& Value) const { return FIndex.value(Value, -1); }
  void Add(const QString& Value);
  const QString& Value(int Index) const { return FValues.at(Index); }
  const QStringList& Values() const { return FValues; }

  bool CanNew = false;
  bool MultiLevel = false;
  bool IsAutoCreate = false;
  QString Reference;

private:
  QString FName;
  QStringList FValues;
  QHash<QString, int> FIndex;
};

using TVelDataDicItemAddedEvent =
    std::function<void(TVelDataDicManager* Sender, const QString& DataDicName, const QString& DataDicValue)>;

class TVelDataDicManager {
public:
  static constexpr int kMaxSubscribers = 16;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // Fetches, in one call, the dictionaries of the list not cached yet.
  void Load(const QStringList& DataDicNames);
  // The cached dictionary; loaded on a miss; an empty, open dictionary
  // when the server has none.
  TVelDataDicItem& GetItem(const QString& Name);
  bool IsCached(const QString& Name) const { return FItems.contains(Name); }
  void Add(const QString& Name, const QString& Value);

  int AddSubscriber(TVelDataDicItemAddedEvent ItemAdded);
  void RemoveSubscriber(int SubscriberId);
  int SubscriberCount() const { return FSubscriberCount; }

private:
  TVelParameters FGlobalParam;
  QHash<QString, std::shared_ptr<TVelDataDicItem>> FItems;
  std::array<TVelDataDicItemAddedEvent, kMaxSubscribers> FSubscribers;
  int FSubscriberCount = 0;
};
