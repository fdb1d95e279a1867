#pragma once
#include <string>

#include "ui/shell/skin_dialog.h"

namespace zq {

class IExitChoiceView : public virtual ISkinDialogView {
public:
    virtual void SetExplanation(const std::string& gbk) = 0;
    // Radio group 1020/1017/1018: the index of the checked button (-1 for none).
    virtual void PutChoice(int choice) = 0;
    virtual int GetChoice() const = 0;
    // Shows the dialog modally (the view calls OnInitDialog and routes the buttons to OnCommand) and
    // returns the id that EndDialog was given.
    virtual int RunModal() = 0;
    virtual void EndDialog(int result) = 0;
};

// "退出确认" (template 144), shown when the hall closes for the first time (exit mode 10): the same three
// exit modes as the other page, preset 1 "不关闭". "关闭" (1) reads the choice and accepts; "继续运行" (2)
// and the caption's close end it without reading, so the choice stays the preset.
class CExitChoiceDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kCloseId = 1;
    static constexpr int kKeepRunningId = 2;
    static constexpr int kPreset = 1;

    struct Result {
        bool m_accepted = false;
        int m_choice = kPreset;
    };

    explicit CExitChoiceDlg(IExitChoiceView& view) : CSkinDialog(kTemplateId, view), m_view(view) {}

    Result Run(int preset = kPreset);
    // The shape of IDialogPort::RunExitChoice, for a front end's implementation of that port.
    bool RunExitChoice(int& choice) {
        const Result r = Run(choice);
        choice = r.m_choice;
        return r.m_accepted;
    }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    void OnCommand(int id);
    int Choice() const { return m_choice; }

private:
    IExitChoiceView& m_view;
    int m_choice = kPreset;
};

}  // namespace zq
