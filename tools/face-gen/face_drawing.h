/*
 * Names the parts an emoticon is put together from and declares the two functions that draw one as
 * a small square picture: a face takes one choice of eyes, mouth and tint plus a set of extras, an
 * object just its kind.
 */
#pragma once
#include <QImage>

namespace facegen {

constexpr int kSide = 24;

enum class Eyes { kDots, kHappy, kClosed, kWink, kBig, kHearts, kCross, kSpiral, kShades, kTeary, kAngry,
                  kHalf, kStars, kRolling, kSide, kWorried, kGlasses };
enum class Mouth { kSmile, kGrin, kSad, kFlat, kO, kSmallO, kTongue, kWavy, kTeeth, kKiss, kSmirk, kSmirkLeft,
                   kZigzag, kZip, kBigO };
// Each value is one bit, so extras combine with | in DrawFace's unsigned parameter.
enum Extra : unsigned { kNone = 0, kBlush = 1, kTears = 2, kSweat = 4, kAnger = 8, kZzz = 16, kQuestion = 32,
                        kNote = 64, kHalo = 128, kHorns = 256, kHeart = 512, kFinger = 1024, kHand = 2048,
                        kSparkle = 4096 };
enum class Tint { kYellow, kRed, kGreen, kBlue, kPale, kPurple };
enum class Thing { kHeart, kBrokenHeart, kRose, kSun, kMoon, kStar, kCake, kGift, kCoffee, kBeer, kThumbUp,
                   kThumbDown, kBomb, kLightning, kRain, kMelon, kBall, kNote };

// 24 x 24, transparent where nothing is drawn; antialiased.
QImage DrawFace(Eyes eyes, Mouth mouth, unsigned extras, Tint tint);
QImage DrawThing(Thing thing);

}  // namespace facegen
