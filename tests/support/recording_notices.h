#pragma once
#include <string>
#include <vector>

#include "core/ports/notice_port.h"

namespace zq::test {

// Every box the core asks for, recorded instead of shown; confirmations take a scripted answer.
class CRecordingNotices : public INoticePort {
public:
    std::vector<std::string> notices;       // GBK, as the core hands them over
    std::vector<std::string> confirmations;
    std::vector<std::string> messageBoxes;
    int confirmAnswer = 2;  // cancel, as a front end without a terminal answers

    void ShowNotice(const std::string& gbkText) override { notices.push_back(gbkText); }
    int Confirm(const std::string& gbkText) override {
        confirmations.push_back(gbkText);
        return confirmAnswer;
    }
    void ShowMessageBox(const std::string& gbkText) override { messageBoxes.push_back(gbkText); }
};

}  // namespace zq::test
