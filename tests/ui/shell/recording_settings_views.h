/*
 * Fake views and a fake clock let dialog code run in tests without real windows. Calls that would
 * act on a window leave their arguments or a count in public fields, and calls that would ask the
 * user something answer from fields the test can set. What a Put call stored comes back from the
 * matching Get call, unless the test changes the field in between to play the user's input.
 */
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_dialog_view.h"
#include "ui/shell/about_dlg.h"
#include "ui/shell/exit_choice_dlg.h"
#include "ui/shell/profile_dlg.h"
#include "ui/shell/settings_dlg.h"
#include "ui/shell/wall_clock.h"

namespace zq::test {

// A page's child window: its place, its visibility and, per page, the controls it holds.
template <class Base>
class CFakePageViewT : public Base {
public:
    SkinRect client{0, 0, 394, 294};
    SkinRect place;
    bool visible = false;
    SkinRect ClientRect() const override { return client; }
    void MoveWindow(const SkinRect& r) override { place = r; }
    void ShowWindow(bool show) override { visible = show; }
};

class CFakeInfoPageView : public CFakePageViewT<IInfoPageView> {
public:
    // The maps hold plain pointers to controls this fake does not own, so use them only while
    // those objects live. Attaching an id twice keeps the later one.
    std::map<int, CSkinTextButton*> buttons;
    std::map<int, CSkinEdit*> edits;
    std::map<int, std::string> texts;
    void AttachTextButton(int id, CSkinTextButton& b) override { buttons[id] = &b; }
    void AttachEdit(int id, CSkinEdit& e) override { edits[id] = &e; }
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk; }
};

class CFakeSoundPageView : public CFakePageViewT<ISoundPageView> {
public:
    SoundPageControls controls;
    std::map<int, CSkinImageButton*> buttons;
    std::optional<std::string> browseAnswer;  // the path the user picks, nothing for cancel
    std::vector<OpenFileRequest> browseRequests;
    void CreateButton(int id, CSkinImageButton& b) override { buttons[id] = &b; }
    void PutControls(const SoundPageControls& c) override { controls = c; }
    SoundPageControls GetControls() const override { return controls; }
    std::optional<std::string> RunOpenFileDialog(const OpenFileRequest& r) override {
        // The request is stored before answering, so a cancelled dialog is recorded too.
        browseRequests.push_back(r);
        return browseAnswer;
    }
};

class CFakeHotKeyPageView : public CFakePageViewT<IHotKeyPageView> {
public:
    HotKeyPageControls controls;
    void PutControls(const HotKeyPageControls& c) override { controls = c; }
    HotKeyPageControls GetControls() const override { return controls; }
};

class CFakeOtherPageView : public CFakePageViewT<IOtherPageView> {
public:
    OtherPageControls controls;
    void PutControls(const OtherPageControls& c) override { controls = c; }
    OtherPageControls GetControls() const override { return controls; }
};

class CFakeSettingsView : public CFakeDialogViewT<ISettingsView> {
public:
    CFakeSettingsView() { window = {0, 0, 522, 362}; }
    std::vector<int> textButtons;  // attached ids, in order
    std::vector<std::string> rows;
    int itemHeight = 0;
    int selectedRow = -1;
    std::map<int, SkinRect> movedControls;
    bool centred = false;
    int shows = 0;
    int invalidates = 0;
    std::vector<int> closes;
    // RunModal hands this back at once and ignores `closes`, so a test that wants another result
    // sets it beforehand.
    int modalAnswer = 1;
    void AttachTextButton(int id, CSkinTextButton&) override { textButtons.push_back(id); }
    void SetPageList(const std::vector<std::string>& r, int h) override { rows = r, itemHeight = h; }
    void SelectPageRow(int row) override { selectedRow = row; }
    void MoveControl(int id, const SkinRect& r) override { movedControls[id] = r; }
    void CenterOnDesktop() override { centred = true; }
    void ShowAndActivate() override { ++shows; }
    int RunModal() override { return modalAnswer; }
    void Close(int result) override { closes.push_back(result); }
    void Invalidate() override { ++invalidates; }
};

// The user in front of the first-exit dialog: `user` runs while it is shown (pick a radio, press a button).
class CFakeExitChoiceView : public CFakeDialogViewT<IExitChoiceView> {
public:
    std::string explanation;
    int choice = -1;
    int endResult = 0;
    std::function<void()> user;
    void SetExplanation(const std::string& gbk) override { explanation = gbk; }
    void PutChoice(int c) override { choice = c; }
    int GetChoice() const override { return choice; }
    int RunModal() override {
        endResult = 2;  // closed by the caption unless a button ends it
        // The callback runs inside the modal call, so an EndDialog it triggers replaces the 2.
        // Resetting first also keeps a previous run's result out of this one.
        if (user) user();
        return endResult;
    }
    void EndDialog(int result) override { endResult = result; }
};

class CFakeProfileView : public CFakeDialogViewT<IProfileView> {
public:
    CFakeProfileView() { window = {0, 0, 420, 336}; }
    std::map<int, CSkinTextButton*> buttons;
    std::map<int, CSkinEdit*> edits;
    std::map<int, std::string> texts;
    bool centred = false;
    std::vector<int> ends;
    void AttachTextButton(int id, CSkinTextButton& b) override { buttons[id] = &b; }
    void AttachEdit(int id, CSkinEdit& e) override { edits[id] = &e; }
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk; }
    void CenterOnDesktop() override { centred = true; }
    // The last EndDialog before this call decides the answer, with 2 if there was none. `ends` is
    // not cleared, so a second run still sees earlier results.
    int RunModal() override { return ends.empty() ? 2 : ends.back(); }
    void EndDialog(int result) override { ends.push_back(result); }
};

class CFakeAboutView : public IAboutView {
public:
    std::string title, product;
    int icon = 0;
    void SetTitle(const std::string& gbk) override { title = gbk; }
    void SetIcon(int id) override { icon = id; }
    void SetProductName(const std::string& gbk) override { product = gbk; }
    int RunModal() override { return 1; }
};

// A fixed "now" in a zone eight hours east of UTC, so that the local date differs from the UTC one late
// in the day.
class CFixedClock : public IWallClock {
public:
    int64_t now = 0;
    int64_t NowSeconds() const override { return now; }
    CalendarDate LocalDate(int64_t t) const override {
        // Adding 28800 seconds moves the day boundary to 16:00 UTC. At t = 57600 the sum is 86400
        // and `days` is 1, so the local date is already 2 January 1970.
        int64_t days = (t + 8 * 3600) / 86400;  // civil-from-days, valid from 1970 on
        days += 719468;
        // After the shift, day 0 is 1 March of year 0, and an era is 400 years or 146097 days. The
        // example's day 719469 gives era 4 and doe 135081.
        const int64_t era = days / 146097, doe = days - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        // Years start in March here, which puts the leap day last; `mp` is 0 for March and 11 for
        // February. The example goes on with yoe 369, doy 307 and mp 10, so day 2 and month 1.
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const int d = int(doy - (153 * mp + 2) / 5 + 1), m = int(mp < 10 ? mp + 3 : mp - 9);
        // January and February belong to the March year before, hence the added 1: 369 + 1600 + 1
        // = 1970.
        return {int(yoe + era * 400 + (m <= 2)), m, d};
    }
};

}  // namespace zq::test
