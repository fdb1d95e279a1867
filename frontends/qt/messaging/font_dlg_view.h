#pragma once
#include <QPointer>

#include "ui/messaging/font_dlg.h"
#include "frontends/qt/messaging/colour_popup_view.h"
#include "frontends/qt/shell/skin_dialog_view.h"

class QComboBox;

namespace zq {

class CColourComboView;

// The font dialog on the chat window's own style: the size ("小" 180 twips, "大" 240) and the text
// colour. True when confirmed, with both written back; nothing changes otherwise.
bool RunFontDlg(QWidget* parent, int& heightTwips, SkinRgb& colour);

// Template 146 on the skinned dialog: the size list, the colour box and the two text buttons.
class CFontDlgView : public CSkinDialogView, public IFontDlgView {
    Q_OBJECT
public:
    explicit CFontDlgView(QWidget* parent = nullptr, bool layered = true);
    ~CFontDlgView() override;

    CFontDlg& Dlg() { return m_dlg; }
    QComboBox* SizeList() const { return m_sizeList; }
    CColourComboView* ColourBox() const { return m_colourBox; }
    CColourPopupView* OpenPopup() const { return m_popup; }
    int RunModal();

    void AddSize(const std::string& gbk) override;
    void SelectSize(int index) override;
    int SelectedSize() const override;
    int SizeFieldHeight() const override;
    void SetColourBoxFieldHeight(int height) override;
    SkinRect ColourBoxScreenRect() const override;
    void OpenColourPopup(int x, int y, uint32_t colour, int noticeId, IColourNoticeSink& sink) override;
    void EndDialog(int result) override { done(result); }

protected:
    void OnInitialised() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CFontDlg m_dlg;
    QComboBox* m_sizeList = nullptr;
    CColourComboView* m_colourBox = nullptr;
    QPointer<CColourPopupView> m_popup;
};

}  // namespace zq
