/*
 * Renders sample widgets of the skinned toolkit and can save the pictures as PNG files. Each Add
 * function builds its widgets on the stack, puts them into a state and appends named images to one
 * shared list. RenderSkinGallery fixes the order of that list, and WriteSkinGallery turns each
 * name into a file name, so names must stay distinct.
 */
#include "frontends/qt/shell/skin_gallery.h"

#include <QApplication>
#include <QDir>
#include <QToolTip>
#include <QWidget>
#include <memory>

#include "platform/gbk_text.h"
#include "frontends/qt/shell/confirm_view.h"
#include "frontends/qt/shell/notice_view.h"
#include "frontends/qt/shell/page_list_box_view.h"
#include "frontends/qt/shell/qt_event_loop.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "ui/shell/skin_image_button.h"
#include "ui/shell/skin_small_button.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

namespace {

QImage Grab(QWidget& w) {
    // The widget is shown and pending events are handled first, so that layout and polish are done
    // when the picture is taken.
    w.show();
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

enum class State { kNormal, kHover, kPressed, kDisabled };
const std::pair<State, const char*> kStates[] = {
    {State::kNormal, "normal"}, {State::kHover, "hover"}, {State::kPressed, "pressed"}, {State::kDisabled, "disabled"}};

// Puts the button into one state, takes its picture and resets it. Disabled and pressed are set on
// the Qt button; hover is reported to the presenter directly, since no real pointer is over the
// widget.
QImage GrabButton(CSkinButtonView& b, State s) {
    b.setEnabled(s != State::kDisabled);
    b.setDown(s == State::kPressed);
    if (s == State::kHover) b.Presenter().OnMouseMove(false, true);
    QImage image = Grab(b);
    // The callers reuse one button for all four states, so a forced hover or press must not carry
    // over into the next picture.
    b.Presenter().OnKillFocus();
    b.setDown(false);
    return image;
}

void AddButtons(std::vector<SkinGalleryImage>& out) {
    {
        auto presenter = std::make_unique<CSkinImageButton>();
        // Taken before the move, which leaves the unique_ptr empty; the reference is how the
        // presenter is set up once the button has it.
        CSkinImageButton& p = *presenter;
        CSkinButtonView b(std::move(presenter), 100, nullptr);
        b.setFixedSize(20, 20);
        p.SetBitmaps(CQtSkinBitmaps::Instance(), 149, 150, 151, 149);
        for (auto [s, name] : kStates) out.push_back({QString("image_button_") + name, GrabButton(b, s)});
    }
    // Gives eight pictures, from text_button_set0_normal to text_button_set1_disabled.
    for (int set : {0, 1}) {
        auto presenter = std::make_unique<CSkinTextButton>();
        CSkinTextButton& p = *presenter;
        CSkinButtonView b(std::move(presenter), 1, nullptr);
        b.setText(U("确认"));
        b.setFixedSize(69, 30);
        p.OnAttached(CQtSkinBitmaps::Instance());
        p.SetPictureSet(set);
        for (auto [s, name] : kStates)
            out.push_back({QString("text_button_set%1_").arg(set) + name, GrabButton(b, s)});
    }
    {
        auto presenter = std::make_unique<CSkinSmallButton>();
        CSkinSmallButton& p = *presenter;
        CSkinButtonView b(std::move(presenter), 1, nullptr);
        b.setText(U("发送"));
        b.setFixedSize(53, 22);
        p.OnAttached(CQtSkinBitmaps::Instance());
        for (auto [s, name] : kStates) out.push_back({QString("small_button_") + name, GrabButton(b, s)});
    }
}

void AddDialogs(std::vector<SkinGalleryImage>& out) {
    for (bool layered : {true, false}) {
        CSimpleSkinDialog d(nullptr, layered);
        d.Dlg().SetHasMinimiseButton(true);
        d.setWindowTitle(U("ZQ 好友"));
        d.resize(300, 200);
        d.show();
        QApplication::processEvents();
        // Snapshot is used instead of Grab because it leaves the pixels outside the window mask
        // transparent.
        out.push_back({layered ? "dialog_layered" : "dialog_square", d.Snapshot()});
    }
    {
        CNoticeView n;
        // The presenter's text is GBK, so the UTF-8 literal is converted first.
        n.Dlg().SetText(Utf8ToGbk("您的好友名单已满，不能再添加好友。"));
        n.show();
        QApplication::processEvents();
        out.push_back({"notice", n.Snapshot()});
    }
    {
        CConfirmView c;
        c.Dlg().SetText(Utf8ToGbk("确实要删除这个好友吗？"));
        c.show();
        QApplication::processEvents();
        out.push_back({"confirm", c.Snapshot()});
    }
}

void AddControls(std::vector<SkinGalleryImage>& out) {
    {
        CSkinEditView e;
        e.resize(200, 60);
        e.setPlainText(U("你好，这是一个皮肤编辑框。"));
        out.push_back({"skin_edit", Grab(e)});
    }
    {
        CPageListBoxView list;
        list.resize(120, 100);
        for (int i = 1; i <= 5; ++i) list.addItem(QString::number(i));
        // Rows count from 0, so the item labelled 2 is selected.
        list.setCurrentRow(1);
        out.push_back({"page_list_box", Grab(list)});
    }
}

void AddScrollBars(std::vector<SkinGalleryImage>& out) {
    CQtEventLoop loop;
    struct Shot {
        const char* name;
        int x, y;
        bool press;
    };
    // range 0..99, page 10, position 40: thumb at 83..99 of a 200-pixel bar
    const Shot shots[] = {
        {"scroll_bar_normal", -1, -1, false},        {"scroll_bar_hover_up", 5, 5, false},
        {"scroll_bar_hover_down", 5, 195, false},    {"scroll_bar_hover_thumb", 5, 90, false},
        {"scroll_bar_pressed_up", 5, 5, true},       {"scroll_bar_pressed_down", 5, 195, true},
        {"scroll_bar_pressed_thumb", 5, 90, true},
    };
    // A new bar for each shot keeps one state from leaking into the next. A negative x means no
    // pointer at all; y 5 and 195 lie at the two ends of the 200-pixel bar, and y 90 falls inside
    // the thumb's 83..99.
    for (const auto& s : shots) {
        CSkinScrollBarView v(loop, nullptr);
        v.resize(CSkinScrollBar::kBarWidth, 200);
        CSkinScrollBar& bar = v.Bar();
        bar.Create(1, nullptr);
        bar.SetRange(0, 99, 10, false);
        bar.SetPos(40, false);
        if (s.x >= 0) {
            // Gives the view a made-up pointer position to go with the mouse call that follows.
            v.SetLastCursor(QPoint(s.x, s.y));
            if (s.press)
                bar.OnLButtonDown(s.x, s.y);
            else
                bar.OnMouseMove(s.x, s.y);
        }
        out.push_back({s.name, Grab(v)});
        // Released only after the picture is taken, so that the bar is still pressed in it.
        if (s.press) bar.OnLButtonUp(s.x, s.y);
    }
}

void AddToolTip(std::vector<SkinGalleryImage>& out) {
    QWidget anchor;
    anchor.resize(100, 40);
    anchor.show();
    // The long display time of 10000 ms keeps the tip from expiring before it is found and
    // grabbed.
    QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)), U("关闭"), &anchor, QRect(), 10000);
    QApplication::processEvents();
    // QToolTip gives no access to its window, so it is looked up by the class name of Qt's
    // internal label. If none is found, the gallery simply has no tool_tip picture.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QString(w->metaObject()->className()) == "QTipLabel" && w->width() > 0) {
            out.push_back({"tool_tip", w->grab().toImage().convertToFormat(QImage::Format_ARGB32)});
            break;
        }
    QToolTip::hideText();
}

}  // namespace

std::vector<SkinGalleryImage> RenderSkinGallery() {
    std::vector<SkinGalleryImage> out;
    AddDialogs(out);
    AddButtons(out);
    AddControls(out);
    AddScrollBars(out);
    AddToolTip(out);
    return out;
}

std::vector<QString> WriteSkinGallery(const QString& folder, QString* error) {
    std::vector<QString> written;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error) *error = QString("cannot create %1").arg(folder);
        return {};
    }
    for (const auto& item : RenderSkinGallery()) {
        const QString path = QDir(folder).filePath(item.name + ".png");
        // The first failure ends the run with an empty list, but the files saved before it stay on
        // disk.
        if (!item.image.save(path, "PNG")) {
            if (error) *error = QString("cannot write %1").arg(path);
            return {};
        }
        written.push_back(path);
    }
    return written;
}

}  // namespace zq
