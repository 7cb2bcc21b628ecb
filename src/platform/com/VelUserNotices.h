#pragma once
// Short notices for logged-on users ("内部短信" and the like) that the
// business server raises and the chat service passes on to the user's
// windows. The business server publishes a call's notices only after the
// call's transaction has committed; subscribers are called on the thread
// of that call and must hand the notice over to their own thread.
#include <QString>
#include <functional>

struct TVelUserNotice {
  QString User;  // the user name the notice is for
  QString Kind;
  QString Text;
};

using TVelNoticeSubscriber = std::function<void(const TVelUserNotice& Notice)>;

namespace VelUserNotices {
// Adds a subscriber; the id takes it back.
int Subscribe(TVelNoticeSubscriber Subscriber);
void Unsubscribe(int Id);
// Hands the notice to every subscriber.
void Publish(const TVelUserNotice& Notice);
}  // namespace VelUserNotices
