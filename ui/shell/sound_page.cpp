/*
 * Keeps a sound file name confined to the program folder on its way between the edit control and
 * the page's stored values. Typed and browsed names pass the same check, and a refusal shows a
 * notice and changes nothing. Browsing only fills the edit; the stored values change in Load and
 * ReadControls.
 */
#include "ui/shell/sound_page.h"

#include "platform/program_folder.h"
#include "ui/shell/shell_texts.h"

namespace zq {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Compares whole parts between separators, so "a/../b" matches but "a..b/c" does not.
bool HasParentPart(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

}  // namespace

std::optional<std::string> CSoundPage::InProgramFolder(const std::string& path, const std::string& programFolder) {
    std::string name = path;
    if (!name.empty() && IsSeparator(name[0])) {
        if (programFolder.empty() || name.compare(0, programFolder.size(), programFolder) != 0) return std::nullopt;
        name.erase(0, programFolder.size());
    }
    // Runs after the prefix is cut, so with folder "/zq/" both "/zq/../x" (now "../x") and
    // "/zq//x" (now "/x") are refused. An empty name passes.
    if (HasDriveLetter(name) || (!name.empty() && IsSeparator(name[0])) || HasParentPart(name)) return std::nullopt;
    return name;
}

void CSoundPage::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.CreateButton(kBrowseButtonId, m_browseButton);
    m_browseButton.SetBitmaps(bitmaps, 225, 226, 227, 225);
}

void CSoundPage::Load(int playSound, const std::string& soundFile) {
    m_playSound = playSound != 0;
    m_soundFile = soundFile;
    m_view.PutControls({m_playSound, m_soundFile});
}

bool CSoundPage::ReadControls() {
    const SoundPageControls controls = m_view.GetControls();
    const std::optional<std::string> name = InProgramFolder(controls.m_soundFile, ProgramFolder());
    if (!name) {
        m_notices.ShowNotice(ShellTexts::SoundOutsideProgramFolder());
        return false;
    }
    m_playSound = controls.m_playSound;
    m_soundFile = *name;
    // Only a shortened absolute path differs here; a relative name needs no rewrite of the edit.
    if (*name != controls.m_soundFile) m_view.PutControls({m_playSound, m_soundFile});
    return true;
}

bool CSoundPage::OnBrowse() {
    const std::string folder = ProgramFolder();
    const std::optional<std::string> chosen =
        m_view.RunOpenFileDialog({ShellTexts::SoundFileFilter(), "wav", folder, true});
    if (!chosen) return false;
    const std::optional<std::string> name = InProgramFolder(*chosen, folder);
    if (!name) {
        m_notices.ShowNotice(ShellTexts::SoundOutsideProgramFolder());
        return false;
    }
    // Starts from the current controls so that a check box change not yet read survives the
    // write-back.
    SoundPageControls controls = m_view.GetControls();
    controls.m_soundFile = *name;
    m_view.PutControls(controls);
    return true;
}

}  // namespace zq
