/*
 * Builds the whole emoticon catalogue as one table, drawing each picture while the table is filled
 * in. Every row joins the typed codes and the help text with the parts to draw, and goes through
 * one of two small helpers, one for faces and one for objects. The row order is part of the
 * output: main lays the pictures side by side in this order, writes the XML units in the same
 * order and checks the codes against the rows before them.
 */
#include "face_list.h"

#include "face_drawing.h"

namespace facegen {

// Draws all the pictures again on every call, so call it once and keep the result. The text
// pointers in the items refer to string literals and stay valid for the whole run, even after the
// vector is gone.
std::vector<FaceItem> FaceList() {
    using E = Eyes;
    using M = Mouth;
    using T = Tint;
    // Most faces need neither extras nor a tint, hence the defaults. The tint comes last, so a row
    // that changes only the tint must still pass kNone for the extras, as /angry does. A face
    // without a second code passes "", not a null pointer, because main reads the first character
    // of code1.
    auto face = [](const char* code, const char* code1, const char* help, E e, M m, unsigned x = kNone,
                   T t = T::kYellow) { return FaceItem{code, code1, help, DrawFace(e, m, x, t)}; };
    // Objects have no parts to combine; the single enumerator selects the whole picture.
    auto thing = [](const char* code, const char* code1, const char* help, Thing what) {
        return FaceItem{code, code1, help, DrawThing(what)};
    };
    // A row's index fixes its place in the strip: /smile covers x 0 to 23, /grin 24 to 47, and
    // /heart, at index 53, starts at 53 * 24 = 1272. Inserting or moving a row therefore shifts
    // the pictures after it, and face.gif and face.xml must be replaced together. The help texts
    // go byte for byte into XML declared as UTF-8, so these literals must compile to UTF-8.
    return {
        face("/smile", ":)", "微笑", E::kDots, M::kSmile),
        face("/grin", ":D", "大笑", E::kHappy, M::kGrin),
        face("/sad", ":(", "难过", E::kDots, M::kSad),
        face("/wink", ";)", "眨眼", E::kWink, M::kSmile),
        face("/tongue", ":P", "吐舌头", E::kDots, M::kTongue),
        face("/wow", ":O", "惊讶", E::kBig, M::kO),
        face("/cry", ":'(", "大哭", E::kClosed, M::kSad, kTears),
        face("/cool", "", "酷", E::kShades, M::kSmirk),
        face("/angry", "", "生气", E::kAngry, M::kSad, kNone, T::kRed),
        face("/shy", "", "害羞", E::kHappy, M::kSmallO, kBlush),
        face("/love", "", "喜欢", E::kHearts, M::kSmile),
        face("/kiss", ":*", "亲亲", E::kClosed, M::kKiss, kHeart),
        face("/sleep", "", "睡觉", E::kClosed, M::kSmallO, kZzz),
        face("/sweat", "", "流汗", E::kDots, M::kFlat, kSweat),
        face("/dizzy", "", "晕", E::kSpiral, M::kWavy),
        face("/think", "", "疑问", E::kSide, M::kFlat, kQuestion),
        face("/laugh", "", "笑哭了", E::kHappy, M::kGrin, kTears),
        face("/smirk", "", "坏笑", E::kHalf, M::kSmirk),
        face("/shock", "", "惊恐", E::kBig, M::kBigO, kSweat, T::kPale),
        face("/sick", "", "难受", E::kHalf, M::kWavy, kNone, T::kGreen),
        face("/yawn", "", "打哈欠", E::kClosed, M::kBigO),
        face("/silent", "", "闭嘴", E::kDots, M::kZip),
        face("/proud", "", "得意", E::kHappy, M::kSmirk, kSparkle),
        face("/blank", "", "发呆", E::kBig, M::kFlat),
        face("/despise", "", "鄙视", E::kSide, M::kSmirkLeft),
        face("/wronged", "", "委屈", E::kTeary, M::kWavy),
        face("/evil", "", "阴险", E::kAngry, M::kSmirk, kNone, T::kPurple),
        face("/angel", "", "天使", E::kClosed, M::kSmile, kHalo),
        face("/devil", "", "小恶魔", E::kAngry, M::kGrin, kHorns, T::kRed),
        face("/nerd", "", "书呆子", E::kGlasses, M::kTeeth),
        face("/star", "", "崇拜", E::kStars, M::kGrin),
        face("/music", "", "唱歌", E::kClosed, M::kO, kNote),
        face("/mad", "", "抓狂", E::kCross, M::kZigzag, kAnger, T::kRed),
        face("/faint", "", "昏倒", E::kCross, M::kO),
        face("/grimace", "", "尴尬", E::kDots, M::kTeeth, kSweat),
        face("/hush", "", "嘘", E::kDots, M::kSmallO, kFinger),
        face("/tired", "", "困", E::kHalf, M::kFlat),
        face("/giggle", "", "偷笑", E::kHappy, M::kSmile, kBlush),
        face("/worry", "", "担心", E::kWorried, M::kSad),
        face("/frown", "", "皱眉", E::kAngry, M::kFlat),
        face("/cute", "", "可爱", E::kBig, M::kSmile, kBlush),
        face("/hmph", "", "哼", E::kClosed, M::kFlat, kAnger),
        face("/bye", "", "再见", E::kHappy, M::kSmile, kHand),
        face("/clap", "", "鼓掌", E::kHappy, M::kGrin, kSparkle),
        face("/puke", "", "吐", E::kCross, M::kBigO, kNone, T::kGreen),
        face("/cold", "", "好冷", E::kDots, M::kZigzag, kNone, T::kBlue),
        face("/hot", "", "好热", E::kHalf, M::kTongue, kSweat, T::kRed),
        face("/pity", "", "可怜", E::kTeary, M::kSmallO),
        face("/ok", "", "没问题", E::kWink, M::kGrin),
        face("/confused", "", "迷惑", E::kSpiral, M::kFlat, kQuestion),
        face("/eyeroll", "", "白眼", E::kRolling, M::kFlat),
        face("/peace", "", "平静", E::kClosed, M::kSmile),
        face("/scared", "", "害怕", E::kWorried, M::kZigzag, kSweat, T::kBlue),
        thing("/heart", "<3", "爱心", Thing::kHeart),
        thing("/broken", "</3", "心碎", Thing::kBrokenHeart),
        thing("/rose", "", "玫瑰", Thing::kRose),
        thing("/sun", "", "太阳", Thing::kSun),
        thing("/moon", "", "月亮", Thing::kMoon),
        thing("/twinkle", "", "星星", Thing::kStar),
        thing("/cake", "", "蛋糕", Thing::kCake),
        thing("/gift", "", "礼物", Thing::kGift),
        thing("/coffee", "", "咖啡", Thing::kCoffee),
        thing("/beer", "", "干杯", Thing::kBeer),
        thing("/good", "", "赞", Thing::kThumbUp),
        thing("/bad", "", "差劲", Thing::kThumbDown),
        thing("/bomb", "", "炸弹", Thing::kBomb),
        thing("/flash", "", "闪电", Thing::kLightning),
        thing("/rain", "", "下雨", Thing::kRain),
        thing("/melon", "", "西瓜", Thing::kMelon),
        thing("/ball", "", "足球", Thing::kBall),
        thing("/note", "", "音符", Thing::kNote),
    };
}

}  // namespace facegen
