#pragma once
#include <optional>
#include <string>

#include "core/ports/notice_port.h"
#include "ui/shell/settings_page.h"
#include "ui/shell/skin_image_button.h"

namespace zq {

// Check box 1014 and edit 1003 of the sound page.
struct SoundPageControls {
    bool m_playSound = false;
    std::string m_soundFile;  // GBK
    bool operator==(const SoundPageControls&) const = default;
};

struct OpenFileRequest {
    std::string m_filter;            // GBK, "text|pattern|...|" as the platform's filter string
    std::string m_defaultExtension;  // "wav"
    std::string m_startFolder;       // the program folder
    bool m_hideReadOnly = true;
};

class ISoundPageView : public virtual ISettingsPageView {
public:
    virtual void CreateButton(int id, CSkinImageButton& button) = 0;
    virtual void PutControls(const SoundPageControls& controls) = 0;
    virtual SoundPageControls GetControls() const = 0;
    // The open-file dialog, modal; the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> RunOpenFileDialog(const OpenFileRequest& request) = 0;
};

// Page 1 "声音设置" (template 140): whether to play sounds and the friend-online sound file, which must
// lie inside the program folder (the check box says so: "只能播放ZQ目录下的"). A file elsewhere is refused
// with a notice in those words; the user's text stays in the edit to be corrected.
class CSoundPage : public CSettingsPage {
public:
    static constexpr int kTemplateId = 140;
    static constexpr int kPlayCheckId = 1014;
    static constexpr int kFileEditId = 1003;
    static constexpr int kBrowseButtonId = 1015;

    CSoundPage(ISoundPageView& view, INoticePort& notices)
        : CSettingsPage(kTemplateId, 1, view), m_view(view), m_notices(notices) {}

    CSkinImageButton& BrowseButton() { return m_browseButton; }
    bool PlaySound() const { return m_playSound; }
    const std::string& SoundFile() const { return m_soundFile; }

    void OnInitDialog(const ISkinBitmaps& bitmaps);
    // Start-up values, shown in the controls.
    void Load(int playSound, const std::string& soundFile);
    // Reads the controls; a name inside the program folder goes back into the edit as a relative name.
    // A file name that leaves the folder is refused with the notice: nothing is read, the kept values
    // and the edit's text stay as they are. False when it was refused.
    bool ReadControls();
    // Button 1015: the chosen file, as a name relative to the program folder, goes into the edit. False
    // when cancelled or refused (outside the program folder, with the notice); the edit keeps its text.
    bool OnBrowse();
    void OnCommand(int id) {
        if (id == kBrowseButtonId) OnBrowse();
    }

    // `path` as a name inside `programFolder` (which ends with '/'): relative names stay as they are,
    // absolute ones below the folder lose its prefix. Nothing for a path that leaves the folder: any ".."
    // part, or an absolute path (a drive letter included) elsewhere.
    static std::optional<std::string> InProgramFolder(const std::string& path, const std::string& programFolder);

private:
    ISoundPageView& m_view;
    INoticePort& m_notices;
    CSkinImageButton m_browseButton;
    bool m_playSound = false;
    std::string m_soundFile;  // GBK
};

}  // namespace zq
