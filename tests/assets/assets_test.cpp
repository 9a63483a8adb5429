// The program folder that a build leaves behind holds every picture the windows read, at the
// sizes their controls are laid out for, and the start page.
#define GDK_PIXBUF_DISABLE_DEPRECATION_WARNINGS
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kProgramDir{ORVALIS_PROGRAM_DIR};

struct Picture {
    const char* name;
    int width;
    int height;
    bool needsAlpha;  // drawn over a coloured button, so the button must show through
};

// Test names and failure messages show the case by name, not as a dump of its bytes.
void PrintTo(const Picture& c, std::ostream* os) { *os << c.name; }

const Picture kPictures[] = {
    {"Orvalis.png", 64, 64, true},      {"Orvalis-128.png", 128, 128, true},
    {"back.png", 32, 32, true},         {"forward.png", 32, 32, true},
    {"refresh.png", 32, 32, true},      {"home.png", 32, 32, true},
    {"stop.png", 32, 32, true},         {"mypage.png", 32, 32, true},
    {"favorites.png", 32, 32, true},    {"options.png", 32, 32, true},
    {"alarm.png", 32, 32, true},        {"download.png", 32, 32, true},
    {"savepage.png", 32, 32, true},     {"about.png", 32, 32, true},
    {"Pozadina.png", 529, 366, false},  {"Sun.gif", 43, 85, false},
    {"Static.gif", 43, 85, false},
};

class ProgramFolderPicture : public testing::TestWithParam<Picture> {};

TEST_P(ProgramFolderPicture, LoadsAtItsLayoutSize) {
    const Picture& p = GetParam();
    const std::string path = (kProgramDir / p.name).string();
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(pixbuf, nullptr) << path << ": " << (error ? error->message : "?");
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), p.width) << p.name;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), p.height) << p.name;
    if (p.needsAlpha) {
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << p.name;
        // A corner pixel of every icon is clear: the picture does not paint over its button.
        const guchar* corner = gdk_pixbuf_read_pixels(pixbuf);
        EXPECT_EQ(corner[3], 0) << p.name;
    }
    g_object_unref(pixbuf);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ProgramFolderPicture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// What a GIF's block structure says about its animation (GIF89a: image descriptors, graphic
// control extensions and the NETSCAPE2.0 application extension that asks for looping).
struct GifSummary {
    int frames = 0;
    std::vector<int> delays;  // hundredths of a second, one per graphic control extension
    bool loopsForever = false;
};

std::optional<GifSummary> ReadGif(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 13 || std::string(b.begin(), b.begin() + 6) != "GIF89a") return std::nullopt;
    auto colourTable = [](std::uint8_t flags) {
        return (flags & 0x80) ? 3 * (1 << ((flags & 0x07) + 1)) : 0;
    };
    std::size_t at = 13 + colourTable(b[10]);
    auto skipSubBlocks = [&]() {
        while (at < b.size() && b[at] != 0) at += 1 + b[at];
        ++at;
    };
    GifSummary gif;
    while (at < b.size()) {
        const std::uint8_t kind = b[at];
        if (kind == 0x3B) return gif;  // trailer
        if (kind == 0x2C) {            // image descriptor
            if (at + 10 > b.size()) return std::nullopt;
            ++gif.frames;
            at += 10 + colourTable(b[at + 9]);
            ++at;  // LZW minimum code size
            skipSubBlocks();
        } else if (kind == 0x21 && at + 2 < b.size()) {  // extension
            const std::uint8_t label = b[at + 1];
            at += 2;
            if (label == 0xF9 && at + 4 < b.size())
                gif.delays.push_back(b[at + 2] | (b[at + 3] << 8));
            if (label == 0xFF && at + 18 < b.size() &&
                std::string(b.begin() + at + 1, b.begin() + at + 12) == "NETSCAPE2.0")
                gif.loopsForever = (b[at + 14] | (b[at + 15] << 8)) == 0;
            skipSubBlocks();
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;  // no trailer: cut short
}

TEST(ActivityPicture, SunMovesInALoopOfSeveralFrames) {
    const auto gif = ReadGif(kProgramDir / "Sun.gif");
    ASSERT_TRUE(gif.has_value());
    EXPECT_GE(gif->frames, 6);
    EXPECT_TRUE(gif->loopsForever);
    ASSERT_EQ(gif->delays.size(), static_cast<std::size_t>(gif->frames));
    for (int delay : gif->delays) {
        EXPECT_GE(delay, 5);
        EXPECT_LE(delay, 15);
    }
}

TEST(ActivityPicture, StaticIsOneStillFrame) {
    const auto gif = ReadGif(kProgramDir / "Static.gif");
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->frames, 1);
}

// The main window lays the Open button over the activity picture from the picture's row 46
// (Open's top 900 twips, the picture's 210) and the page below that: every frame keeps those
// rows clear, so nothing of the picture shows over the button or the page.
TEST(ActivityPicture, EveryFrameLeavesTheRowsUnderOpenAndThePageClear) {
    constexpr int kFirstCoveredRow = (900 - 210) / 15;
    for (const char* name : {"Sun.gif", "Static.gif"}) {
        const std::string path = (kProgramDir / name).string();
        GError* error = nullptr;
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
        ASSERT_NE(animation, nullptr) << path;
        GTimeVal t{0, 0};
        GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &t);
        int drawnBelow = 0, drawnAbove = 0;
        for (int frame = 0; frame < 10; ++frame) {
            GdkPixbuf* p = gdk_pixbuf_animation_iter_get_pixbuf(iter);
            ASSERT_TRUE(gdk_pixbuf_get_has_alpha(p)) << name;
            const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
            const guchar* px = gdk_pixbuf_read_pixels(p);
            for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
                for (int x = 0; x < gdk_pixbuf_get_width(p); ++x)
                    if (px[y * stride + x * channels + 3] != 0) (y >= kFirstCoveredRow ? drawnBelow : drawnAbove)++;
            int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
            if (delay < 0) break;  // a still picture
            g_time_val_add(&t, delay * 1000);
            gdk_pixbuf_animation_iter_advance(iter, &t);
        }
        EXPECT_EQ(drawnBelow, 0) << name;
        EXPECT_GT(drawnAbove, 500) << name;  // the sun and the sea are there
        g_object_unref(iter);
        g_object_unref(animation);
    }
}

TEST(StartPage, IsInTheProgramFolderAndNeedsNoNetwork) {
    std::ifstream in(kProgramDir / "start.html");
    ASSERT_TRUE(in) << "start.html missing";
    const std::string page{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(page.find("Orvalis"), std::string::npos);
    EXPECT_EQ(page.find("http://"), std::string::npos);
    EXPECT_EQ(page.find("https://"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
