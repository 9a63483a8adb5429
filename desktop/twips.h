#pragma once
// Window design lengths are twips: 1,440 to the inch, 15 to a pixel at 96 dots per inch.
namespace orvalis::desktop {

inline constexpr int kTwipsPerPixel = 15;

// Pixels of a twip length, rounded to the nearest pixel (halves away from zero).
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace orvalis::desktop
