/*
 * Checks what the message display holds after text has been added to it: blocks and formats, face
 * pictures in place of their codes, links, copying, scrolling and the skinned bar beside it.
 * RichEditTest loads the shipped faces, attaches the pictures and gives both to a display in a
 * shown window; its tests append messages and mostly read the document back through Block and
 * FormatAt. Link openings are recorded rather than carried out. The other tests need no display:
 * they check format limits, the cutting of picture strips and the face generator's output against
 * the shipped files.
 */
#include "frontends/qt/messaging/rich_edit_ctrl_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/gbk_text.h"
#include "frontends/qt/messaging/face_pictures.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"

namespace zq {
namespace {

// ZQ_SOURCE_DIR has to be set in the environment; the resources are loaded from below it.
std::string SourceDir() { return std::getenv("ZQ_SOURCE_DIR"); }
// Literals here are UTF-8 while the display takes GBK; plain ASCII is the same in both and is
// passed as it is.
std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// The shipped catalogue and pictures, and a display in a window of its own.
class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(faces.Load(SourceDir() + "/resources/face.xml"));
        ASSERT_TRUE(pictures.Load(QString::fromStdString(SourceDir() + "/resources/face.gif")));
        AttachPictures(faces, pictures);
        window.resize(400, 300);
        display = new CRichEditCtrlEx(&window);
        display->setGeometry(6, 30, 300, 150);
        display->SetFaces(&faces, &pictures);
        // Records the URL and reports success, so that no browser is started and the result of
        // OpenLink depends on its own check.
        display->SetLinkOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window.show();
        QCoreApplication::processEvents();
    }

    QTextBlock Block(int i) const { return display->document()->findBlockByNumber(i); }
    QTextCharFormat FormatAt(int position) const {
        QTextCursor c(display->document());
        c.setPosition(position + 1);  // the format of the character before the cursor
        return c.charFormat();
    }
    ChatTextStyle Style(int height, SkinRgb colour) const {
        ChatTextStyle s;
        s.m_face = G("宋体");
        s.m_height = height;
        s.m_colour = colour;
        return s;
    }
    // A message takes two lines, header and body, so Fill(40) adds 80 to a display 150 pixels
    // high. The events are processed so that the scroll range is up to date.
    void Fill(int lines) {
        for (int i = 0; i < lines; ++i) display->AppendMessage("h", "line " + std::to_string(i), Style(180, {}));
        QCoreApplication::processEvents();
    }

    // faces and pictures are declared before window and so outlive it and its child, the display,
    // which was given pointers to them.
    CFaceManager faces;
    CFacePictures pictures;
    QWidget window;
    CRichEditCtrlEx* display = nullptr;
    std::vector<QUrl> opened;
};

// The header keeps its own look, blue and 9 points, though the body is red, bold and larger; the
// body's height of 240 twips gives 240 / 20 = 12 points.
TEST_F(RichEditTest, ReceivedLineHeaderAndBodyFormats) {
    ChatTextStyle body = Style(240, {200, 0, 0});
    body.m_bold = body.m_italic = body.m_underline = true;
    display->AppendMessage(G("小明  2026-01-02 03:04:05"), "hi /smile <b>x</b>", body);

    QTextDocument* doc = display->document();
    ASSERT_EQ(doc->blockCount(), 3);  // the first part on the first line; the body ends with a line break
    EXPECT_EQ(Block(0).text(), QString::fromUtf8("小明  2026-01-02 03:04:05"));
    EXPECT_EQ(Block(1).text(), QString("hi ") + QChar::ObjectReplacementCharacter + " <b>x</b>");  // markup stays text
    EXPECT_EQ(Block(2).text(), "");

    const QTextCharFormat header = FormatAt(0);
    EXPECT_EQ(header.foreground().color(), QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(header.fontPointSize(), 9.0);
    EXPECT_EQ(header.fontWeight(), QFont::Normal);
    EXPECT_FALSE(header.fontItalic() || header.fontUnderline());
    EXPECT_FALSE(header.hasProperty(QTextFormat::BackgroundBrush));  // the display's own background
    EXPECT_EQ(header.fontFamilies().toStringList().value(0), "WenQuanYi Micro Hei");
    EXPECT_EQ(Block(0).blockFormat().leftMargin(), 0.0);

    const int b = Block(1).position();
    const QTextCharFormat text = FormatAt(b);
    EXPECT_EQ(text.foreground().color(), QColor(200, 0, 0));
    EXPECT_DOUBLE_EQ(text.fontPointSize(), 12.0);
    EXPECT_EQ(text.fontWeight(), QFont::Bold);
    EXPECT_TRUE(text.fontItalic());
    EXPECT_TRUE(text.fontUnderline());
    const QTextBlockFormat indent = Block(1).blockFormat();
    EXPECT_EQ(indent.property(CRichEditCtrlEx::kIndentTwipsProperty).toInt(), 200);
    // 1440 twips to the inch: at 96 dpi, 200 * 96 / 1440 = 13.33 pixels. The twips themselves are
    // kept in a property of the block.
    EXPECT_DOUBLE_EQ(indent.leftMargin(), 200 * display->logicalDpiX() / 1440.0);

    // "hi " takes positions 0 to 2 of the block, so the picture is the character at 3.
    const QTextCharFormat picture = FormatAt(b + 3);
    ASSERT_TRUE(picture.isImageFormat());
    EXPECT_EQ(picture.toImageFormat().name(), CRichEditCtrlEx::FaceResourceName(0));
    EXPECT_EQ(picture.toImageFormat().width(), 24.0);
    const QVariant image = doc->resource(QTextDocument::ImageResource, QUrl(CRichEditCtrlEx::FaceResourceName(0)));
    EXPECT_EQ(image.value<QImage>(), pictures.Picture(0));

    // a coloured background is kept, white is automatic; the next part starts on a new line, unindented
    body.m_background = {255, 255, 0};
    display->AppendMessage("second", "y", body);
    // The second header goes into the empty last block, so 3 blocks become 5 and not 6.
    ASSERT_EQ(doc->blockCount(), 5);
    EXPECT_EQ(Block(2).text(), "second");
    // This block was left behind by an indented body; the margin must not carry over to the
    // header.
    EXPECT_EQ(Block(2).blockFormat().leftMargin(), 0.0);
    EXPECT_EQ(Block(3).text(), "y");
    EXPECT_EQ(Block(3).blockFormat().property(CRichEditCtrlEx::kIndentTwipsProperty).toInt(), 200);
    EXPECT_EQ(FormatAt(Block(3).position()).background().color(), QColor(255, 255, 0));
}

TEST(RichEditFormat, HeightsAndColoursFromPeersStayWithinWhatCanBeShown) {
    struct Case {
        int height;
        SkinRgb colour;
        double points;
        QColor shown;
    };
    // Heights are divided by 20 and held to 1 to 100 points: -40 would be -2 and becomes 1,
    // 2000000000 becomes 100. Colour parts are clamped, not masked: 256 gives 255, where its low
    // byte would be 0.
    const Case cases[] = {
        {180, {1, 2, 3}, 9.0, QColor(1, 2, 3)},
        {240, {255, 255, 255}, 12.0, QColor(255, 255, 255)},
        {0, {300, -1, 256}, 1.0, QColor(255, 0, 255)},
        {-40, {0, 0, 0}, 1.0, QColor(0, 0, 0)},
        {2000000000, {0, 0, 0}, 100.0, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ChatTextStyle style;
        style.m_height = c.height;
        style.m_colour = c.colour;
        const QTextCharFormat format = CRichEditCtrlEx::CharFormatFor(style);
        EXPECT_DOUBLE_EQ(format.fontPointSize(), c.points);
        EXPECT_EQ(format.foreground().color(), c.shown);
    }
}

TEST_F(RichEditTest, PicturesNeverTouchTheClipboard) {
    // Set beforehand so that a picture inserted by way of the clipboard would show up as a changed
    // text.
    QApplication::clipboard()->setText("the user's own text");
    std::string body;
    // Two codes of the same face per round, 20 pictures in all; both come back as /smile when
    // copied.
    for (int i = 0; i < 10; ++i) body += "/smile:)";
    display->AppendMessage("h", body, Style(180, {}));
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's own text");
    EXPECT_EQ(Block(1).text(), QString(20, QChar::ObjectReplacementCharacter));

    // the explicit copy gives the pictures back as their codes
    display->selectAll();
    EXPECT_TRUE(display->HasSelectionText());
    display->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "h\n" + QString("/smile").repeated(20).toStdString() + "\n");
}

TEST_F(RichEditTest, OnlyWebLinksAreOpened) {
    display->AppendMessage("h", "see https://example.com/a?b=1 and file:///etc/passwd or www.example.org", Style(180, {}));
    QStringList hrefs;
    // All three become anchors, the file link too; whether a link is opened is decided at the
    // click.
    for (auto it = Block(1).begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) hrefs << it.fragment().charFormat().anchorHref();
    EXPECT_EQ(hrefs, (QStringList{"https://example.com/a?b=1", "file:///etc/passwd", "www.example.org"}));

    // Presses two characters into the link, clear of its edge; cursorRect is in viewport
    // coordinates, and so the events go to the viewport.
    auto pressOn = [&](const QString& text) {
        const int at = Block(1).text().indexOf(text);
        QTextCursor c(display->document());
        c.setPosition(Block(1).position() + at + 2);
        QTest::mousePress(display->viewport(), Qt::LeftButton, {}, display->cursorRect(c).center());
        QTest::mouseRelease(display->viewport(), Qt::LeftButton, {}, display->cursorRect(c).center());
    };
    pressOn("file:");
    EXPECT_TRUE(opened.empty());
    pressOn("https:");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/a?b=1"));

    opened.clear();
    struct Case {
        const char* link;
        const char* opens;  // nullptr: not handed to the system
    };
    const Case cases[] = {
        {"HTTP://Example.com/x", "HTTP://Example.com/x"},
        {"www.example.org", "http://www.example.org"},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"C:\\Windows\\system32\\calc.exe", nullptr},
        {"mailto:a@example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        EXPECT_EQ(display->OpenLink(c.link), c.opens != nullptr);
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl(c.opens, QUrl::TolerantMode));
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(RichEditTest, RightClickFlag) {
    QTest::mouseClick(display->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(display->TakeRightClick());
    EXPECT_FALSE(display->TakeRightClick());  // read and cleared
    // Set again and left unread, so that the false below is due to the left press alone.
    QTest::mouseClick(display->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(display->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(display->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(display->TakeRightClick());  // a left press clears it
}

TEST_F(RichEditTest, ScrollsToTheBottomAfterABodyWhenTheUserScrolledUp) {
    Fill(40);
    QScrollBar* bar = display->verticalScrollBar();
    // With nothing to scroll, value and maximum would both be 0 and the checks below would pass
    // without showing anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    display->AppendMessage("h", "new line", Style(180, {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(RichEditTest, SkinnedScrollBarBesideTheDisplayWhileThereIsSomethingToScroll) {
    CSkinScrollBarView* bar = display->ScrollBarView();
    ASSERT_NE(bar, nullptr);
    // Hiding a widget hides its children but not its siblings, so the display has to pass its own
    // hiding and showing on to the bar, as checked further down.
    EXPECT_EQ(bar->parentWidget(), &window);  // a sibling
    EXPECT_EQ(bar->property("controlId").toInt(), CRichEditCtrlEx::kScrollBarId);
    EXPECT_EQ(bar->geometry(), QRect(6 + 300 + 1, 30, 16, 150));
    // Two short lines fit in 150 pixels, so there is no range to scroll and the bar stays hidden.
    Fill(1);
    EXPECT_FALSE(display->ScrollBarShown());
    EXPECT_FALSE(bar->isVisible());
    Fill(40);
    EXPECT_TRUE(display->ScrollBarShown());
    EXPECT_TRUE(bar->isVisible());
    const QScrollBar* native = display->verticalScrollBar();
    EXPECT_EQ(bar->Bar().Page(), native->pageStep());
    EXPECT_EQ(bar->Bar().Pos(), native->value());
    display->hide();  // message mode hides the display, and its bar with it
    EXPECT_FALSE(bar->isVisible());
    display->show();
    EXPECT_TRUE(bar->isVisible());

    display->Clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(display->document()->isEmpty());
    EXPECT_EQ(native->value(), 0);
    EXPECT_FALSE(display->ScrollBarShown());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(RichEditTest, WheelScrollsThreeLines) {
    Fill(40);
    QScrollBar* native = display->verticalScrollBar();
    native->setValue(0);
    // delta is in eighths of a degree, 120 for a usual notch and negative towards the user, which
    // moves the bar to higher values.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), display->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(display->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(native->value(), 3 * native->singleStep());
    wheel(-1);  // any turn towards the user is three lines
    EXPECT_EQ(native->value(), 6 * native->singleStep());
    wheel(120);
    EXPECT_EQ(native->value(), 3 * native->singleStep());
}

TEST_F(RichEditTest, AMissingPictureShowsTheCode) {
    CFacePictures few;
    // A 24x24 strip is cut into one picture, so /smile at index 0 has one and /grin, further on,
    // has none.
    few.SetStrip(pictures.Picture(0).copy(0, 0, 24, 24));  // one picture for many entries
    AttachPictures(faces, few);
    display->SetFaces(&faces, &few);
    display->AppendMessage("h", "/smile/grin", Style(180, {}));
    EXPECT_EQ(Block(1).text(), QString(QChar::ObjectReplacementCharacter) + "/grin");
}

TEST(FacePictures, StripCutIntoSquaresWithMagentaTransparent) {
    CFacePictures pictures;
    EXPECT_FALSE(pictures.Load("/nonexistent/face.gif"));
    EXPECT_EQ(pictures.Count(), 0);
    ASSERT_TRUE(pictures.Load(QString::fromStdString(SourceDir() + "/resources/face.gif")));
    CFaceCatalog catalog;
    ASSERT_TRUE(catalog.Load(SourceDir() + "/resources/face.xml"));
    EXPECT_EQ(pictures.Count(), catalog.EntryCount());
    EXPECT_EQ(pictures.PictureSize(), QSize(24, 24));
    EXPECT_EQ(qAlpha(pictures.Picture(0).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pictures.Picture(0).pixel(12, 12)), 255);
    // One past the end gives a null image rather than failing.
    EXPECT_TRUE(pictures.Picture(pictures.Count()).isNull());

    // The strip's height is the side of a square: 50 / 10 = 5, numbered 0 to 4, and (9, 9) is the
    // far corner of the last.
    QImage strip(50, 10, QImage::Format_RGB32);  // five whole squares, the rest dropped
    strip.fill(QColor(255, 0, 255));
    pictures.SetStrip(strip);
    EXPECT_EQ(pictures.Count(), 5);
    EXPECT_EQ(qAlpha(pictures.Picture(4).pixel(9, 9)), 0);
    pictures.SetStrip(QImage());
    EXPECT_EQ(pictures.Count(), 0);
}

TEST(FacePictures, TheProgramsFacesComeFromTheResourceFolder) {
    ASSERT_GE(FacePictureList().size(), 60u);
    EXPECT_FALSE(FacePicture(0).isNull());
    const std::vector<QString> tips = FaceToolTips();
    ASSERT_EQ(tips.size(), FacePictureList().size());
    EXPECT_EQ(tips[0], QString::fromUtf8("微笑 /smile"));
    EXPECT_EQ(ProgramFaces().Catalog().PictureCount(), int(tips.size()));
}

TEST(FaceGenerator, RegeneratesTheShippedFilesByteForByte) {
    const QString program = QString::fromLocal8Bit(std::getenv("ZQ_BINARY_DIR")) + "/tools/face-gen/zq-face-gen";
    if (!QFile::exists(program)) GTEST_SKIP() << "zq-face-gen is not built";
    QTemporaryDir out;
    // execute waits for the program and gives its exit code, or a negative value if it did not
    // start or crashed.
    ASSERT_EQ(QProcess::execute(program, {out.path()}), 0);
    for (const char* name : {"face.xml", "face.gif"}) {
        SCOPED_TRACE(name);
        QFile made(out.filePath(name)), shipped(QString::fromStdString(SourceDir() + "/resources/") + name);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
        // A plain bool keeps the bytes of the two files out of the failure message, where
        // EXPECT_EQ would print them.
        EXPECT_TRUE(made.readAll() == shipped.readAll());
    }
}

}  // namespace
}  // namespace zq
