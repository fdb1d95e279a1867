#pragma once
#include "ui/shell/shell_view_factory.h"

namespace zq::test {

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingShellViews : public IShellViewFactory {
public:
};

}  // namespace zq::test
