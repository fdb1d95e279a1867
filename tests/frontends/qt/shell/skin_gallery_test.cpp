/*
 * Checks the skin gallery first in memory and then on disk. The first test indexes the rendered
 * images by name and looks at sizes, at the transparency of corners and centre, and at whether
 * chosen pairs of states differ. The second writes the gallery into a temporary folder and loads
 * one picture back.
 */
#include "frontends/qt/shell/skin_gallery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>

namespace zq {
namespace {

TEST(SkinGallery, RendersEveryElementInItsSizeWithCutCorners) {
    std::map<QString, QImage> images;
    for (auto& item : RenderSkinGallery()) images[item.name] = item.image;
    const std::map<QString, QSize> sizes = {
        {"dialog_layered", {300, 200}},           {"dialog_square", {300, 200}},
        {"image_button_normal", {20, 20}},        {"image_button_pressed", {20, 20}},
        {"text_button_set0_hover", {69, 30}},     {"text_button_set1_disabled", {69, 30}},
        {"small_button_pressed", {53, 22}},       {"scroll_bar_normal", {16, 200}},
        {"scroll_bar_hover_thumb", {16, 200}},    {"scroll_bar_pressed_down", {16, 200}},
        {"skin_edit", {200, 60}},                 {"page_list_box", {120, 100}},
    };
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name.toStdString());
        // Stops the test before the lookup below, because operator[] on a map would insert a null
        // image for a missing name.
        ASSERT_EQ(images.count(name), 1u);
        EXPECT_EQ(images[name].size(), size);
    }
    ASSERT_EQ(images.count("notice"), 1u);
    ASSERT_EQ(images.count("confirm"), 1u);
    for (const char* layered : {"dialog_layered", "notice", "confirm"}) {
        SCOPED_TRACE(layered);
        const QImage& img = images[layered];
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
        // The last pixel is at width - 1 and height - 1, so (299, 199) for the 300 by 200 dialog.
        EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
        EXPECT_EQ(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255);
    }
    // The counterpart of the layered case: the same corner must be fully opaque here.
    EXPECT_EQ(qAlpha(images["dialog_square"].pixel(0, 0)), 255);
    // states differ where the skin says they do
    EXPECT_NE(images["scroll_bar_normal"], images["scroll_bar_hover_thumb"]);
    EXPECT_NE(images["scroll_bar_hover_thumb"], images["scroll_bar_pressed_thumb"]);
    EXPECT_NE(images["text_button_set0_normal"], images["text_button_set1_normal"]);
    EXPECT_NE(images["small_button_normal"], images["small_button_hover"]);  // text colour only
}

TEST(SkinGallery, WritesPngFilesIntoTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "out" nor "gallery" exists yet, so the writer has to create both levels.
    const QString folder = dir.filePath("out/gallery");
    QString error;
    const auto files = WriteSkinGallery(folder, &error);
    ASSERT_FALSE(files.empty()) << error.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("dialog_layered.png")));
    // Loads the picture from disk, so the size and the transparent corner are those that survived
    // the PNG encoding.
    QImage reread(QDir(folder).filePath("dialog_layered.png"));
    EXPECT_EQ(reread.size(), QSize(300, 200));
    EXPECT_EQ(qAlpha(reread.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace zq
