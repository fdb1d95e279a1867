#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gbk_text.h"
#include "support/recording_skin_window.h"
#include "ui/messaging/request_view_factory.h"

namespace zq::test {

class CRecordingAddFriendView : public CRecordingSkinWindow<IAddFriendView, CAddFriendDlg> {
public:
    int focused = 0;
    int invalidates = 0;
    void AttachTextButton(int id, CSkinTextButton& b) override { textButtons[id] = &b; }
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk, typedUtf8.reset(); }
    std::string ControlText(int id) const override {
        const auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    // The text as typed: typedUtf8 when the test set one, else the GBK text read back.
    std::string ControlUtf8(int id) const override { return typedUtf8 ? *typedUtf8 : GbkToUtf8(ControlText(id)); }
    void MarkUnsendable(int id, const std::vector<TextRange>& ranges) override { marks[id] = ranges; }
    void FocusControl(int id) override { focused = id; }
    void Invalidate() override { ++invalidates; }
    std::optional<std::string> typedUtf8;
    std::map<int, std::vector<TextRange>> marks;
};

class CRecordingInviteView : public CRecordingSkinWindow<IInviteView, CInviteDlg> {
public:
    bool foreground = true;
    // The starting point lies outside both the default window rectangle and its client area, so
    // the cursor is over nothing until a test moves it.
    int cursorX = -1, cursorY = -1;
    CRecordingCanvas clientCanvas;  // what DrawNow drew
    void AttachTextButton(int id, CSkinTextButton& b) override { textButtons[id] = &b; }
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk; }
    bool IsForeground() const override { return foreground; }
    void CursorPos(int& x, int& y) const override { x = cursorX, y = cursorY; }
    void DrawNow(const std::function<void(ISkinCanvas&)>& draw) override { draw(clientCanvas); }
};

class CRecordingResultView : public CRecordingSkinWindow<IRequestResultView, CRequestResultDlg> {};

// Makes recording views for the windows of this area and keeps them for the test to inspect. `onNew*` runs
// when a view is made (to script it before its window is created).
class CRecordingRequestViews : public IRequestViewFactory {
public:
    // Borrowed pointers in order of creation. They dangle once the owner destroys its view, and
    // nothing here removes them.
    std::vector<CRecordingAddFriendView*> addFriendViews;
    std::vector<CRecordingInviteView*> inviteViews;
    std::vector<CRecordingResultView*> resultViews;

    std::unique_ptr<IAddFriendView> MakeAddFriendView() override {
        auto v = std::make_unique<CRecordingAddFriendView>();
        addFriendViews.push_back(v.get());
        return v;
    }
    std::unique_ptr<IInviteView> MakeInviteView() override {
        auto v = std::make_unique<CRecordingInviteView>();
        inviteViews.push_back(v.get());
        return v;
    }
    std::unique_ptr<IRequestResultView> MakeRequestResultView() override {
        auto v = std::make_unique<CRecordingResultView>();
        resultViews.push_back(v.get());
        return v;
    }
};

}  // namespace zq::test
