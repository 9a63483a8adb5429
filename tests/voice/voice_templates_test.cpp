// The user's own voice as the recogniser keeps it: the templates file read back as written,
// every damaged form refused whole, the words a lesson replaces and keeps, and the distance
// that weighs an utterance against them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "voice/inference/speech_embedding.h"
#include "voice/inference/utterances.h"
#include "voice/inference/voice_lesson.h"
#include "voice/inference/voice_templates.h"

namespace orvalis::testing {
namespace {

using voice::VoiceTemplates;
// Length of one rendering laid out flat, embedding after embedding. With the shape line these
// tests expect, 16 by 96, that is 1536 floats, or 6144 bytes in the file.
constexpr size_t kValues = static_cast<size_t>(voice::kUtteranceEmbeddings) * voice::kEmbeddingSize;

// The seed fixes the values, so a test can call this again with the same seed and compare for
// exact equality instead of keeping a copy. Different seeds stand for unrelated sounds.
std::vector<float> Noise(unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    std::vector<float> v(kValues);
    for (float& x : v) x = normal(random);
    return v;
}

TEST(VoiceTemplates, WrittenAndReadBackAsTheyWereWithTheWordsInTheOrderTaught) {
    VoiceTemplates t;
    t.Set("back", {Noise(1), Noise(2)});
    t.Set("OK", {Noise(3)});
    t.Set("delete", {Noise(4)});
    // Set replaces a word's renderings and does not add to them: Noise(1) and Noise(2) are gone,
    // and only Noise(5) is expected under this word below.
    t.Set("back", {Noise(5)});  // taught again: in its old place
    t.Set("OK", {});            // forgotten
    // The first vector is one value short and is dropped alone; Noise(6) beside it is still kept.
    // That leaves one template each for back, delete and save, the three counted below.
    t.Set("save", {std::vector<float>(kValues - 1), Noise(6)});  // a rendering of another shape is no rendering
    EXPECT_EQ(t.Words(), (std::vector<std::string>{"back", "delete", "save"}));

    VoiceTemplates read;
    std::string error;
    ASSERT_TRUE(read.Parse(t.Serialize(), error)) << error;
    ASSERT_EQ(read.All().size(), 3u);
    EXPECT_EQ(read.All()[0].features, Noise(5));
    EXPECT_EQ(read.All()[1].features, Noise(4));
    EXPECT_EQ(read.All()[2].features, Noise(6));
    // Writing what was read must give the same bytes, so order, words and float values all survive
    // the trip.
    EXPECT_EQ(read.Serialize(), t.Serialize());
    // The three header lines take 16, 12 and 12 bytes; byte 41 is the first letter of "back", so
    // the first record starts right after the count line.
    EXPECT_EQ(t.Serialize().substr(0, 41), "orvalis voice 1\nshape 16 96\ntemplates 3\nb");
}

TEST(VoiceTemplates, EveryDamagedFileIsRefusedWhole) {
    VoiceTemplates good;
    good.Set("back", {Noise(1)});
    good.Set("OK", {Noise(2)});
    const std::string bytes = good.Serialize();
    const std::string head = "orvalis voice 1\nshape 16 96\n";
    // The two records without any header, so a case can put a different count line in front of
    // otherwise good data.
    const std::string body = bytes.substr(head.size() + std::string("templates 2\n").size());
    // The file ends with the last float of the last template, so overwriting the final four bytes
    // spoils one value and leaves every length right.
    std::string nan = bytes;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nan.data() + bytes.size() - sizeof(float), &notANumber, sizeof(float));
    std::string controlWord = bytes;
    // One byte changes for one byte, so the layout still fits and only the word itself is bad.
    controlWord[bytes.find("back")] = '\x07';
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A count must match the records exactly: 3 runs out of data, while 1 leaves a whole record
    // over. In the last case, substr(5, ...) steps over "back" and its newline to reach the bare
    // floats.
    const Case cases[] = {
        {"empty", ""},
        {"another file", "orvalis-voice-classifier 2\n"},
        {"another version", "orvalis voice 2\nshape 16 96\ntemplates 0\n"},
        {"another front end", "orvalis voice 1\nshape 16 32\ntemplates 0\n"},
        {"no count", head},
        {"count without a number", head + "templates \n"},
        {"negative count", head + "templates -1\n" + body},
        {"count with a leading zero", head + "templates 02\n" + body},
        {"count beyond the most", head + "templates 401\n" + body},
        {"more templates than held", head + "templates 3\n" + body},
        {"fewer than held", head + "templates 1\n" + body},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"a byte after the last", bytes + "x"},
        {"a value not a number", nan},
        {"a word with a control character", controlWord},
        {"an empty word", head + "templates 1\n\n" + body.substr(5, kValues * sizeof(float))},
    };
    for (const auto& c : cases) {
        VoiceTemplates t;
        t.Set("save", {Noise(9)});  // what it held before goes too
        std::string error;
        EXPECT_FALSE(t.Parse(c.bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(t.Empty()) << c.name;
    }
}

TEST(VoiceTemplates, AMissingFileIsNothingTaughtAndAnUnreadableOneIsAFault) {
    TempFolder folder;
    VoiceTemplates t;
    std::string error;
    EXPECT_TRUE(t.Load(folder.File("MyVoice.bin"), error));
    EXPECT_TRUE(t.Empty());
    // A folder exists under that name but cannot be read as a file, which must not pass for a
    // first start with nothing taught.
    std::filesystem::create_directory(folder.File("folder.bin"));
    EXPECT_FALSE(t.Load(folder.File("folder.bin"), error));
    // Larger than the most templates a file may hold: refused before it is all read.
    folder.Write("huge.bin", std::string(401 * (41 + kValues * sizeof(float)) + 100, 'x'));
    EXPECT_FALSE(t.Load(folder.File("huge.bin"), error));
}

TEST(VoiceTemplates, TheDistanceLinesUpASlowerRenderingAndIgnoresLoudness) {
    const std::vector<float> word = Noise(1);
    // The same word one embedding later (a slower start), and three times as loud.
    std::vector<float> later(kValues), louder(kValues);
    // The first embedding is doubled and the last one falls off: 0, 1, 2 ... 15 becomes 0, 0, 1
    // ... 14.
    for (size_t i = 0; i < kValues; ++i) {
        later[i] = i < static_cast<size_t>(voice::kEmbeddingSize) ? word[i] : word[i - voice::kEmbeddingSize];
        louder[i] = 3 * word[i];
    }
    EXPECT_NEAR(voice::TemplateDistance(word, word), 0.0f, 1e-5);
    EXPECT_NEAR(voice::TemplateDistance(word, louder), 0.0f, 1e-5);
    // Compared position by position, nearly every embedding would meet an unrelated one; a
    // distance this small needs the two lined up in time.
    EXPECT_LT(voice::TemplateDistance(word, later), 0.1f);
    EXPECT_GT(voice::TemplateDistance(word, Noise(2)), 0.3f);  // unrelated sound: about 0.5
    // Ten values are not a rendering, so the answer is the same as for a word without templates.
    EXPECT_EQ(voice::TemplateDistance(word, std::vector<float>(10)), voice::kNoTemplate);

    VoiceTemplates t;
    t.Set("back", {Noise(2), word});
    t.Set("save", {Noise(3)});
    const std::vector<std::string> labels = {"back", "save", "OK", "other"};
    // One distance comes back per label, in the order of the labels and not of the taught words.
    std::vector<float> d = t.Distances(later, labels);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], voice::TemplateDistance(later, word));  // the nearer of the two
    EXPECT_GT(d[1], d[0]);
    EXPECT_EQ(d[2], voice::kNoTemplate);  // never taught
    EXPECT_EQ(d[3], voice::kNoTemplate);  // "no command"
}

TEST(VoiceLesson, TakesInTurnSayAgainSkipAndTheMergeKeepsTheRest) {
    // Without a third argument the takes are not held against each other, so the unrelated
    // Noise(1) and Noise(2) both count for "back".
    voice::VoiceLesson lesson({"back", "forward", "home"}, 2);
    EXPECT_EQ(lesson.Word(), "back");
    using Outcome = voice::VoiceLesson::Outcome;
    EXPECT_EQ(lesson.Heard(Noise(1)), Outcome::kKept);
    EXPECT_EQ(lesson.Take(), 1);
    EXPECT_EQ(lesson.Heard(Noise(2)), Outcome::kWordTaught);
    EXPECT_EQ(lesson.Word(), "forward");
    lesson.Heard(Noise(3));
    lesson.Again();  // forward from its first take
    EXPECT_EQ(lesson.Take(), 0);
    lesson.Skip();
    EXPECT_EQ(lesson.Word(), "home");
    lesson.Heard(Noise(4));
    lesson.Heard(Noise(5));
    EXPECT_TRUE(lesson.Finished());
    EXPECT_EQ(lesson.Heard(Noise(6)), Outcome::kFinished);  // nothing after the last word
    // "back" and "home" count; the skipped "forward" does not, although a take of it was heard.
    EXPECT_EQ(lesson.WordsTaught(), 2u);

    VoiceTemplates kept;
    kept.Set("forward", {Noise(7)});
    kept.Set("back", {Noise(8)});
    // Taught words replace their old templates in place and new words go to the end, giving Noise
    // 7, 1, 2, 4, 5.
    lesson.MergeInto(kept);
    EXPECT_EQ(kept.Words(), (std::vector<std::string>{"forward", "back", "home"}));
    ASSERT_EQ(kept.All().size(), 5u);
    EXPECT_EQ(kept.All()[0].features, Noise(7));  // skipped: as the earlier lesson left it
    EXPECT_EQ(kept.All()[1].features, Noise(1));
    EXPECT_EQ(kept.All()[4].features, Noise(5));
}

TEST(VoiceLesson, TakesThatSoundUnlikeAreDroppedAndTheWordAskedForAgain) {
    using Outcome = voice::VoiceLesson::Outcome;
    voice::VoiceLesson lesson({"back", "forward"}, 2, voice::kMostTakesApart);
    EXPECT_EQ(lesson.Heard(Noise(1)), Outcome::kKept);
    // Both takes go, not just the second, since either could be the wrong one; the count returns
    // to 0 and the word stays.
    EXPECT_EQ(lesson.Heard(Noise(2)), Outcome::kTakesApart);  // another sound altogether
    EXPECT_EQ(lesson.Word(), "back");
    EXPECT_EQ(lesson.Take(), 0);
    std::vector<float> louder = Noise(2);
    for (float& x : louder) x *= 2;
    EXPECT_EQ(lesson.Heard(Noise(2)), Outcome::kKept);
    // Twice as loud is still the same sound to the distance, so this pair is within the limit. It
    // also shows that Noise(1) was no longer there to be compared with.
    EXPECT_EQ(lesson.Heard(louder), Outcome::kWordTaught);
    EXPECT_EQ(lesson.Word(), "forward");
}

}  // namespace
}  // namespace orvalis::testing
