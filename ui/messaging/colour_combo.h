#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/shell/skin_canvas.h"

namespace zq {

// What the colour box asks of its control.
class IColourComboView {
public:
    virtual ~IColourComboView() = default;
    // Posts the "colour box clicked" message to the dialog.
    virtual void PostClicked() = 0;
    virtual void Invalidate() = 0;
};

// The font dialog's colour box: an owner-drawn drop-down list whose items carry colour values and
// are drawn as swatches; the mouse never drops it down, a click is reported to the dialog instead.
class CColourCombo {
public:
    static constexpr int kClickedMessage = 0x83E7;
    static constexpr int kItemHeight = 10;

    struct SystemColours {
        SkinRgb highlight{0, 120, 215};
        SkinRgb window{255, 255, 255};
    };

    void Attach(IColourComboView* view) { m_view = view; }

    int AddString(const std::string& gbk);
    bool SetItemData(int index, uint32_t data);
    uint32_t GetItemData(int index) const;  // 0 for no item
    bool SetCurSel(int index);
    int GetCurSel() const { return m_selection; }
    int GetCount() const { return int(m_items.size()); }
    void Invalidate() {
        if (m_view) m_view->Invalidate();
    }

    // Mouse: the press and the double click are swallowed (false: not passed on); the release
    // reports the click.
    bool OnLButtonDown() const { return false; }
    bool OnLButtonDblClk() const { return false; }
    void OnLButtonUp() {
        if (m_view) m_view->PostClicked();
    }

    // Draws item `index` (-1: the list is empty) into `rect`.
    void DrawItem(ISkinCanvas& dc, const SkinRect& rect, int index, bool selected, bool inSelectionField,
                  const SystemColours& colours) const;

private:
    struct Item {
        std::string text;
        uint32_t data = 0;
    };
    IColourComboView* m_view = nullptr;
    std::vector<Item> m_items;
    int m_selection = -1;
};

}  // namespace zq
