/*
 * Stands in for a drawing surface in tests: drawing calls are turned into Call records in the
 * order they arrive, and nothing is painted. A test first registers picture sizes with AddBitmap,
 * runs the drawing code, then reads the records through Calls or Of. Clear drops the records but
 * keeps the registered pictures.
 */
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_font.h"

namespace zq::test {

// ISkinCanvas that records every call; pictures exist when given a size.
class CRecordingCanvas : public ISkinCanvas {
public:
    struct Call {
        std::string op;  // "blit", "stretch", "fill", "clip", "unclip", "text", "textin"
        int id = 0;
        SkinRect dst;     // blit/stretch: destination; fill/clip/textin: the rectangle; text: (x, y, x, y)
        SkinRect src;     // blit/stretch: (sx, sy, sx + w, sy + h)
        SkinRgb colour;
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        unsigned flags = 0;
    };

    void AddBitmap(int id, int w, int h) { m_sizes[id] = {w, h}; }
    // For an unknown id, w and h are left untouched.
    bool BitmapSize(int id, int& w, int& h) const override {
        auto it = m_sizes.find(id);
        if (it == m_sizes.end()) return false;
        w = it->second.first, h = it->second.second;
        return true;
    }
    // Sizes become right and bottom edges: x 10, y 20, w 30, h 40 is recorded as (10, 20, 40, 60).
    // A picture that was not registered leaves no record, so a missing call can mean a missing
    // AddBitmap.
    void Blit(int id, int x, int y, int sx, int sy, int w, int h) override {
        if (!Has(id)) return;
        m_calls.push_back({"blit", id, {x, y, x + w, y + h}, {sx, sy, sx + w, sy + h}, {}, {}, 0, false, 0});
    }
    void StretchBlit(int id, int x, int y, int w, int h, int sx, int sy, int sw, int sh) override {
        if (!Has(id)) return;
        // The source uses its own sw and sh, so the two rectangles may differ in size.
        m_calls.push_back({"stretch", id, {x, y, x + w, y + h}, {sx, sy, sx + sw, sy + sh}, {}, {}, 0, false, 0});
    }
    void FillRect(const SkinRect& r, SkinRgb c) override { m_calls.push_back({"fill", 0, r, {}, c, {}, 0, false, 0}); }
    void PushClip(const SkinRect& r) override { m_calls.push_back({"clip", 0, r, {}, {}, {}, 0, false, 0}); }
    void PopClip() override { m_calls.push_back({"unclip", 0, {}, {}, {}, {}, 0, false, 0}); }
    void DrawText(int x, int y, const CSkinFont& f, SkinRgb c, const std::string& gbk) override {
        m_calls.push_back({"text", 0, {x, y, x, y}, {}, c, gbk, f.PixelSize(), f.Bold(), 0});
    }
    void DrawTextIn(const SkinRect& r, const CSkinFont& f, SkinRgb c, const std::string& gbk,
                    unsigned flags) override {
        m_calls.push_back({"textin", 0, r, {}, c, gbk, f.PixelSize(), f.Bold(), flags});
    }

    const std::vector<Call>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // A negative id matches every id. The result holds copies, so it outlives a later Clear.
    std::vector<Call> Of(const std::string& op, int id = -1) const {
        std::vector<Call> out;
        for (const auto& c : m_calls)
            if (c.op == op && (id < 0 || c.id == id)) out.push_back(c);
        return out;
    }

private:
    bool Has(int id) const { return m_sizes.count(id) != 0; }
    std::map<int, std::pair<int, int>> m_sizes;
    std::vector<Call> m_calls;
};

}  // namespace zq::test
