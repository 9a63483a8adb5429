// voice_designs: decodes WAV files with the installed PocketSphinx under a search of one's
// choice (a language model or a finite-state grammar), cut into phrases by the same speech
// detector settings the browser's recogniser uses, and prints every phrase with its scores.
// With --phone-lm it also decodes the same frames with a phone loop, for a likelihood-ratio
// check (the grammar's acoustic score per frame against the phone loop's). It is the measuring
// tool behind voice_designs.py; the browser never runs it.
//
//   voice_designs --hmm DIR --dict FILE (--lm FILE | --fsg FILE) [--phone-lm FILE]
//                 [--set -NAME=VALUE]... FILE.wav...
//
// Each phrase: file, phrase number, hypothesis, frames, acoustic score, phone-loop acoustic
// score (or -), tab-separated. The WAV files must be 16 kHz, 16-bit, mono.
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "voice/recognizer/recogniser_settings.h"

namespace {

struct Decoder {
    ps_decoder_t* ps = nullptr;
    ~Decoder() {
        if (ps) ps_free(ps);
    }
};

std::unique_ptr<Decoder> Make(std::vector<std::string> args) {
    // The browser's own detector settings first, so phrases are cut where it cuts them.
    for (const auto& s : orvalis::voice::kRecogniserSettings) {
        args.push_back(s.name);
        args.push_back(s.isFloat ? std::to_string(s.value) : std::to_string(static_cast<long>(s.value)));
    }
    std::vector<char*> argv{const_cast<char*>("voice_designs")};
    for (auto& a : args) argv.push_back(a.data());
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int>(argv.size()), argv.data(), TRUE);
    if (!config) return nullptr;
    auto d = std::make_unique<Decoder>();
    d->ps = ps_init(config);
    cmd_ln_free_r(config);
    if (!d->ps) return nullptr;
    return d;
}

long AcousticScore(ps_decoder_t* ps) {
    long total = 0;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int32 acoustic = 0, language = 0, backoff = 0;
        ps_seg_prob(seg, &acoustic, &language, &backoff);
        total += acoustic;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    err_set_logfp(nullptr);
    std::vector<std::string> common, search, phone, files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--hmm" || a == "--dict") {
            common.push_back("-" + a.substr(2));
            common.push_back(next());
        } else if (a == "--lm" || a == "--fsg") {
            search = {"-" + a.substr(2), next()};
        } else if (a == "--phone-lm") {
            // A phone loop is searched wide, with a light language weight, as its authors advise.
            phone = {"-allphone", next(), "-lw", "2.0", "-beam", "1e-20", "-pbeam", "1e-20"};
        } else if (a == "--set") {
            std::string s = next();
            auto eq = s.find('=');
            search.push_back(s.substr(0, eq));
            search.push_back(eq == std::string::npos ? "" : s.substr(eq + 1));
        } else {
            files.push_back(a);
        }
    }
    if (search.empty() || files.empty()) {
        std::fprintf(stderr, "usage: voice_designs --hmm DIR --dict FILE (--lm FILE | --fsg FILE) [--phone-lm FILE] "
                             "[--set -NAME=VALUE]... FILE.wav...\n");
        return 2;
    }
    std::vector<std::string> main = common;
    main.insert(main.end(), search.begin(), search.end());
    auto decoder = Make(main);
    std::unique_ptr<Decoder> loop;
    if (!phone.empty()) {
        std::vector<std::string> p = common;
        p.insert(p.end(), phone.begin(), phone.end());
        loop = Make(p);
    }
    if (!decoder || (!phone.empty() && !loop)) {
        std::fprintf(stderr, "voice_designs: the decoder did not start (model, dictionary or search)\n");
        return 1;
    }
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "voice_designs: cannot read %s\n", file.c_str());
            return 1;
        }
        in.seekg(44);  // the canonical WAV header sox writes
        std::vector<ps_decoder_t*> all{decoder->ps};
        if (loop) all.push_back(loop->ps);
        for (auto* ps : all) ps_start_utt(ps);
        int phrase = 0;
        bool inSpeech = false;
        auto report = [&] {
            for (auto* ps : all) ps_end_utt(ps);
            int32 score = 0;
            const char* hyp = ps_get_hyp(decoder->ps, &score);
            std::printf("%s\t%d\t%s\t%d\t%ld\t", file.c_str(), phrase++, hyp ? hyp : "", ps_get_n_frames(decoder->ps),
                        AcousticScore(decoder->ps));
            if (loop)
                std::printf("%ld\n", AcousticScore(loop->ps));
            else
                std::printf("-\n");
            for (auto* ps : all) ps_start_utt(ps);
        };
        std::vector<int16> block(1024);
        while (in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 2)) ||
               in.gcount() > 0) {
            const auto n = static_cast<std::size_t>(in.gcount() / 2);
            // Both decoders take the same samples with the same detector, so they cut the
            // same phrases from the same frames.
            for (auto* ps : all) ps_process_raw(ps, block.data(), n, FALSE, FALSE);
            const bool speech = ps_get_in_speech(decoder->ps) != 0;
            if (speech) inSpeech = true;
            if (!speech && inSpeech) {
                report();
                inSpeech = false;
            }
        }
        if (inSpeech) report();
        for (auto* ps : all) ps_end_utt(ps);
    }
    return 0;
}
