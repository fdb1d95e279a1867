#pragma once
#include "ui/messaging/chat_view_factory.h"

namespace zq::test {

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingChatViews : public IChatViewFactory {
public:
};

}  // namespace zq::test
