#pragma once
// Posts one SMS to the HTTP gateway of the "SmsService" settings.
#include "server/VelOutboxSender.h"

namespace VelServer {
class TVelSmsServiceSettings;
}

class TVelHttpSmsGateway {
public:
  explicit TVelHttpSmsGateway(const VelServer::TVelSmsServiceSettings& Settings);

  // The body for one message: BodyTemplate with {mobile}, {content} and
  // {caption} filled, each value encoded for the content type (form:
  // percent-encoded UTF-8; json: a JSON string's inside).
  QString Body(const QString& Mobile, const QString& Caption, const QString& Content) const;
  // Posts it: sent on a 2xx answer that holds SuccessText (when set).
  TVelSendOutcome Send(const QString& Mobile, const QString& Caption, const QString& Content) const;

private:
  const VelServer::TVelSmsServiceSettings& FSettings;
};
