#include "platform/com/VelUserNotices.h"

#include <QMutex>
#include <map>

namespace {

struct TNoticeHub {
  QMutex Mutex;
  std::map<int, TVelNoticeSubscriber> Subscribers;
  int NextId = 1;
};

TNoticeHub& Hub() {
  static TNoticeHub hub;
  return hub;
}

}  // namespace

namespace VelUserNotices {

int Subscribe(TVelNoticeSubscriber Subscriber) {
  TNoticeHub& h = Hub();
  QMutexLocker lock(&h.Mutex);
  const int id = h.NextId++;
  h.Subscribers.emplace(id, std::move(Subscriber));
  return id;
}

void Unsubscribe(int Id) {
  TNoticeHub& h = Hub();
  QMutexLocker lock(&h.Mutex);
  h.Subscribers.erase(Id);
}

void Publish(const TVelUserNotice& Notice) {
  TNoticeHub& h = Hub();
  // Called under the lock, so a subscriber being taken back is never
  // called after Unsubscribe returns.
  QMutexLocker lock(&h.Mutex);
  for (const auto& [id, s] : h.Subscribers)
    if (s) s(Notice);
}

}  // namespace VelUserNotices
