#pragma once
#include "ui/messaging/request_view_factory.h"

namespace zq::test {

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingRequestViews : public IRequestViewFactory {
public:
};

}  // namespace zq::test
