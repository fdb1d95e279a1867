#pragma once
#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_scroll_bar.h"

namespace zq {

// The control's vertical scroll state as the platform reports it: the position runs to max - page + 1.
struct NativeScrollInfo {
    bool available = false;
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

// Keeps a skinned bar over the right edge of a control in step with the control's own scroll state.
class CTreeScrollSync {
public:
    // The bar is shown only when there is something to scroll.
    static bool BarNeeded(const NativeScrollInfo& info) {
        return info.available && info.min >= 0 && info.max > 0 && info.page != 0 && info.min < info.max &&
               info.max - info.min >= info.page;
    }
    // Where the bar goes in the control's client area.
    static SkinRect BarRect(const SkinRect& client) {
        return {client.right - CSkinScrollBar::kBarWidth, client.top, client.right, client.bottom};
    }
    // SyncScrollBar: copies range, page and position into the bar; true when the bar is to be shown at
    // BarRect (the caller places it), false when it is hidden.
    static bool Sync(const NativeScrollInfo& info, CSkinScrollBar& bar) {
        if (!BarNeeded(info)) {
            bar.ShowBar(false);
            return false;
        }
        bar.SetRange(info.min, info.max, info.page, true);
        bar.SetPos(info.pos, true);
        return true;
    }
};

}  // namespace zq
