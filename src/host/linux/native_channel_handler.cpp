#include "linux/native_channel_handler.h"

namespace ardo::host {

void NativeChannelHandler::handle(const QString &, const QVariant &, ReplySink reply)
{
    // The tunnel manager answers the channel's methods once it exists.
    reply(ChannelReply::notImplemented());
}

NativeChannelHandler *NativeChannelHandler::registerWith(MethodChannel *channel)
{
    static NativeChannelHandler handler;
    channel->setMethodCallHandler(&handler);
    return &handler;
}

} // namespace ardo::host
