#!/usr/bin/env python3
"""Accuracy, false accepts and latency of the voice command recogniser, measured the way a
user meets it: through orvalis-listen (the browser's recogniser, model and settings).

Speech is made here with espeak-ng (voices neither the tests nor the model's tuning use) and,
when installed, flite and festival. Each condition's words go into one file, 1.5 s apart:
  clean    the synthetic speech with a faint noise floor
  reverb   sox reverb (room, 50% reverberance)
  noise    pink noise about 15 dB below the speech
  both     reverb and noise
The delivered phrases are aligned with the spoken words in order; a word counts as right
only when its phrase is exactly the command word. Off-list words (OFF_LIST: everyday words and
near misses of the commands, none of them said in training) and noise alone count as false
accepts when any phrase they produce is a command word. Latency: the file fed at
speaking pace (orvalis-listen --timed); from the end of each word's speech to the delivery
of its phrase.

With --at-start each word is a recording of its own that begins with it (within its first
0.05 s) and has 1 s of the condition's floor after it: the word said right after Start. With
--opened SECONDS the recording opens with that much digital silence, as a sound server's
monitor or a device that is opening sends, the word comes 0.3 s into the room after it, and
the room goes on for 2 s after the word.

Printed: accuracy per condition, engine and voice, the held-out engine (festival, whose
voices no training or tuning ever used) apart from the training engines' unseen voices; the
commands misheard (spoken -> delivered), the off-list words taken most and every false accept
(off-list word -> command), latency median, 90th percentile and maximum, and the CPU
orvalis-listen takes while listening at speaking pace (share of one core).

  bench/voice/voice_bench.py BUILD/Orvalis [--quick] [--no-latency] [--at-start | --opened SECONDS]
                                       [--recogniser sphinx]
  bench/voice/voice_bench.py --check-off-list
"""
import argparse
import difflib
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "voice-training"))
import make_model  # noqa: E402
import near_misses  # noqa: E402

# The recipe's negatives: what the classifier is trained to reject, and the decision tuned on.
NEGATIVES = os.path.join(HERE, "..", "..", "voice", "model", "negatives.txt")

COMMANDS = ["back", "forward", "refresh", "home", "stop", "my", "favorites", "options", "alarm",
            "download", "save", "about", "exit", "open", "OK", "cancel", "enable", "disable", "delete"]
# Off-list words: 30 everyday words a user might say near the microphone, and 30 near misses
# of the commands (a sound away, an ending, a rhyme: the words a recogniser most often turns
# into a command). None of them is a word the training or the decision's tuning ever says
# (voice/model/negatives.txt, the commands and their endings; trained_off_list_words() checks
# that before every run), so what is taken here was never learnt against. Chosen by what a user
# says, never by what the recogniser gets right. train_classifier.py reads this list as well, so
# that its optional extra near misses leave these words out.
OFF_LIST = ["weather", "dinner", "kitchen", "sorry", "please", "really", "lunch", "evening",
            "birthday", "holiday", "doctor", "children", "password", "keyboard", "printer",
            "message", "minute", "twenty", "orange", "purple", "chicken", "sugar", "pizza",
            "school", "office", "answer", "weekend", "monday", "listen", "hungry",
            "bank", "rack", "toward", "refreshment", "foam", "roam", "step", "stock", "stopwatch",
            "mice", "flavors", "caution", "charm", "unload", "downtown", "same", "wave", "above",
            "edit", "oven", "omen", "obey", "council", "castle", "cable", "label", "dismal",
            "display", "deplete", "defeat"]
# Voices the project's tests do not use (they use en-us and en), nor anything the model was
# tuned on (the Scottish, Lancaster and West Midlands voices of espeak-ng): each
# (engine, voice, speeds).
RENDITIONS = [("espeak-ng", "en-gb-x-rp", [130, 175]), ("espeak-ng", "en-029", [130]),
              ("espeak-ng", "en-us-nyc", [130]), ("espeak-ng", "en-us+f3", [130]),
              ("flite", "slt", [130]), ("flite", "kal", [130])]
# The held-out engine: speakers the classifier has never heard in any form.
HELD_OUT = [("festival", "kal_diphone", [130, 175]), ("festival", "ked_diphone", [130, 175]),
            ("festival", "cmu_us_slt_arctic_hts", [130])]
SPEEDS = [130, 175]
GAP = 1.5
RATE = 16000


def trained_off_list_words():
    """The off-list words the training says, or one ending away from a word it says ("auction"
    for "auctions", "stops" for "stop"): each would measure a word the classifier was taught to
    reject, not one it never met. Every word of negatives.txt counts, those of its phrases too."""
    said = {make_model.SPOKEN_AS.get(c, c).lower() for c in COMMANDS}
    for line in open(NEGATIVES, encoding="utf-8"):
        if not line.startswith("#"):
            said |= {w.lower() for w in line.split()}
    out = []
    for word in OFF_LIST:
        w = word.lower()
        forms = set(make_model.inflections(w))
        if w in said or forms & said or any(w in make_model.inflections(t) for t in said):
            out.append(word)
    return out


def check_off_list():
    trained = trained_off_list_words()
    if trained:
        sys.exit(f"voice_bench: off-list words the training says (or one ending away): {' '.join(trained)}")
    # The recipe reads OFF_LIST from this file to keep its extra near misses off it: a list it
    # cannot read would let them in unnoticed.
    if near_misses.bench_off_list() != {w.lower() for w in OFF_LIST}:
        sys.exit("voice_bench: the training recipe does not read OFF_LIST (it must stay a list of words)")


def run(args, **kw):
    # sox seeds its noise and dither afresh each run unless told to repeat (-R): the same
    # recipe then makes the same sound.
    if args[0] == "sox":
        args = ["sox", "-R"] + args[1:]
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def speak(engine, voice, speed, word, out):
    if engine == "espeak-ng":
        run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", out, word])
    elif engine == "festival":
        stretch = "1.0" if speed <= SPEEDS[0] else "0.8"
        subprocess.run(["text2wave", "-eval", f"(voice_{voice})", "-eval",
                        f"(Parameter.set 'Duration_Stretch {stretch})", "-o", out],
                       input=word, text=True, check=True, capture_output=True)
    else:
        # flite's speed: duration stretch; 1.0 is its own pace.
        stretch = "1.0" if speed <= SPEEDS[0] else "0.8"
        run(["flite", "-voice", voice, "--setf", f"duration_stretch={stretch}", "-t", word, "-o", out])


def trimmed(src, dst):
    # 16 kHz mono, silence cut at both ends, so the word's end is known to the sample.
    run(["sox", src, "-r", str(RATE), "-c", "1", "-b", "16", dst,
         "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse"])
    return float(run(["soxi", "-D", dst]).stdout)


def build_file(tmp, engine, voice, speed, words, name):
    """One file of `words`, GAP seconds apart; returns its path and each word's end time."""
    parts, ends, t = [], [], GAP
    sil = os.path.join(tmp, "gap.wav")
    run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", sil, "trim", "0", str(GAP)])
    parts.append(sil)
    for i, w in enumerate(words):
        raw, cut = os.path.join(tmp, f"{name}_{i}_raw.wav"), os.path.join(tmp, f"{name}_{i}.wav")
        speak(engine, voice, speed, w, raw)
        d = trimmed(raw, cut)
        parts += [cut, sil]
        ends.append(t + d)
        t += d + GAP
    out = os.path.join(tmp, f"{name}.wav")
    run(["sox"] + parts + [out])
    return out, ends


def build_at_start(tmp, engine, voice, speed, word, name, before=0.05, after=1):
    """`word` alone, from `before` seconds, with `after` seconds after it."""
    raw, cut = os.path.join(tmp, f"{name}_raw.wav"), os.path.join(tmp, f"{name}_cut.wav")
    speak(engine, voice, speed, word, raw)
    trimmed(raw, cut)
    out = os.path.join(tmp, f"{name}.wav")
    run(["sox", cut, out, "pad", str(before), str(after)])
    return out


def heard_at_start(tmp, listen_bin, engine, voice, speed, words, cond, name, opened=None):
    """What the recogniser delivers for each word said at the start of its own recording; with
    `opened`, a recording that begins with that many seconds of digital silence (a microphone
    opening), the room's floor after it and the word 0.3 s into the room, and 2 s after the word
    (the room's floor is learnt once it has lasted longer than any word)."""
    before, after = (0.3, 2) if opened else (0.05, 1)
    zeros = os.path.join(tmp, "opened_zeros.wav")
    if opened:
        run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", zeros, "trim", "0", str(opened)])
    heard = []
    for i, w in enumerate(words):
        each = f"{name}_{i}"
        wav = condition(tmp, build_at_start(tmp, engine, voice, speed, w, each, before, after), cond, each)
        if opened:
            out = os.path.join(tmp, f"{each}_opened.wav")
            run(["sox", zeros, wav, out])
            wav = out
        heard.append(listen(listen_bin, wav))
    return heard


def condition(tmp, clean, cond, name):
    dur = float(run(["soxi", "-D", clean]).stdout)
    out = os.path.join(tmp, f"{name}_{cond}.wav")
    floor = os.path.join(tmp, f"{name}_floor.wav")
    level = {"clean": "0.003", "reverb": "0.003", "noise": "0.04", "both": "0.04"}[cond]
    run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", floor, "synth", str(dur),
         "pinknoise" if cond in ("noise", "both") else "whitenoise", "vol", level])
    src = clean
    if cond in ("reverb", "both"):
        src = os.path.join(tmp, f"{name}_rev.wav")
        run(["sox", clean, src, "reverb", "50", "50", "100", "100", "0", "0", "trim", "0", str(dur)])
    run(["sox", "-m", src, floor, out])
    return out


MODEL_ARGS = []
CPU = []  # (seconds of audio, CPU seconds) of each paced run


def listen(listen_bin, wav, timed=False):
    args = [listen_bin] + (["--timed"] if timed else []) + MODEL_ARGS + [wav]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    lines = run(args, timeout=600).stdout.splitlines()
    if timed:
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        CPU.append((float(run(["soxi", "-D", wav]).stdout), cpu))
    if not timed:
        return [l for l in lines if l.strip()]
    out = []
    for l in lines:
        t, _, phrase = l.partition("\t")
        out.append((float(t), phrase))
    return out


def listen_attributed(listen_bin, wav, words, ends):
    """The command recogniser's deliveries, each with the word spoken where its utterance
    starts (orvalis-listen --scores prints each utterance's start before what it delivers)."""
    lines = run([listen_bin, "--scores"] + MODEL_ARGS + [wav], timeout=600).stdout.splitlines()
    out, word = [], "?"
    for line in lines:
        head, sep, _ = line.partition(" s: ")
        if sep:
            start = float(head)
            # The word whose stretch (from the previous word's end) holds the start.
            word = next((w for w, end in zip(words, ends) if start < end), "noise")
        elif line.strip():
            out.append((word, line.strip()))
    return out


def align(spoken, heard):
    """Count of spoken words whose phrase is exactly the word, in order."""
    right = 0
    m = difflib.SequenceMatcher(a=spoken, b=heard, autojunk=False)
    for block in m.get_matching_blocks():
        right += block.size
    return right


def pairs(spoken, heard):
    """(spoken word, phrase) for the words the recogniser got wrong, where the alignment pairs
    them one to one."""
    out = []
    m = difflib.SequenceMatcher(a=spoken, b=heard, autojunk=False)
    for op, a1, a2, b1, b2 in m.get_opcodes():
        if op == "replace" and a2 - a1 == b2 - b1:
            out += list(zip(spoken[a1:a2], heard[b1:b2]))
        elif op in ("replace", "delete", "insert"):
            out.append((" ".join(spoken[a1:a2]) or "-", " | ".join(heard[b1:b2]) or "-"))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program_folder", nargs="?")
    p.add_argument("--quick", action="store_true", help="two voices, one speed")
    p.add_argument("--voices", help="comma-separated ENGINE:VOICE list, e.g. flite:slt,espeak-ng:en-029")
    p.add_argument("--speeds", help="comma-separated espeak-ng speeds (words per minute)")
    p.add_argument("--no-latency", action="store_true", help="skip the paced (real-time) runs")
    p.add_argument("--at-start", action="store_true",
                   help="each word in a recording of its own that begins with it")
    p.add_argument("--opened", type=float, metavar="SECONDS",
                   help="as --at-start, each recording opening with SECONDS of digital silence and the "
                        "word 0.3 s into the room after it")
    p.add_argument("--model", help="folder of another command model (commands.lm, commands.dict)")
    p.add_argument("--recogniser", choices=("sphinx", "commands"), default="commands",
                   help="the browser's command recogniser (default) or PocketSphinx alone, as before")
    p.add_argument("--check-off-list", action="store_true",
                   help="only check that no off-list word is one the training says")
    a = p.parse_args()
    check_off_list()
    if a.check_off_list:
        return 0
    if not a.program_folder:
        p.error("the program folder (BUILD/Orvalis) is needed")
    if a.model:
        MODEL_ARGS[:] = ["--model", a.model]
    if a.recogniser == "sphinx":
        MODEL_ARGS.append("--sphinx")
    listen_bin = os.path.join(a.program_folder, "orvalis-listen")
    renditions = [(e, v, speeds) for e, v, speeds in RENDITIONS if e != "flite" or shutil.which("flite")]
    if shutil.which("text2wave"):
        renditions = HELD_OUT + renditions
    if a.quick:
        renditions = [("festival", "ked_diphone", [130]), ("espeak-ng", "en-gb-x-rp", [130]), ("flite", "slt", [130])]
    if a.voices:
        speeds = [int(x) for x in a.speeds.split(",")] if a.speeds else SPEEDS[:1]
        renditions = [tuple(v.split(":", 1)) + (speeds,) for v in a.voices.split(",")]

    conditions = ("clean", "reverb", "noise", "both")
    totals = {}  # (engine, condition) -> [right, spoken]
    per_voice = {}  # (engine, voice, condition) -> [right, spoken]
    off_by_engine = {}  # engine -> [false accepts, spoken]
    false_accepts, off_total, latencies = [], 0, []
    taken_by_word = {}  # off-list word -> times taken for a command
    confusions = {}
    with tempfile.TemporaryDirectory() as tmp:
        for engine, voice, speeds in renditions:
            for speed in speeds:
                name = f"{engine}_{voice}_{speed}".replace("+", "_")
                clean, ends = build_file(tmp, engine, voice, speed, COMMANDS, name)
                for cond in conditions:
                    if a.at_start or a.opened:
                        each = heard_at_start(tmp, listen_bin, engine, voice, speed, COMMANDS, cond, name, a.opened)
                        heard = [h[0] if len(h) == 1 else "|".join(h) or "-" for h in each]
                    else:
                        heard = listen(listen_bin, condition(tmp, clean, cond, name))
                    right = align(COMMANDS, heard)
                    t = totals.setdefault((engine, cond), [0, 0])
                    t[0] += right
                    t[1] += len(COMMANDS)
                    v = per_voice.setdefault((engine, voice, cond), [0, 0])
                    v[0] += right
                    v[1] += len(COMMANDS)
                    for pair in pairs(COMMANDS, heard):
                        confusions[pair] = confusions.get(pair, 0) + 1
                    print(f"{name:40s} {cond:6s} {right:2d}/{len(COMMANDS)}  {' '.join(heard)}", flush=True)
                if not a.no_latency:
                    # Latency on the clean file at speaking pace.
                    timed = listen(listen_bin, condition(tmp, clean, "clean", name + "_t"), timed=True)
                    for end in ends:
                        after = [t for t, ph in timed if t >= end - 0.05 and ph in COMMANDS]
                        if after and after[0] - end < GAP:
                            latencies.append(after[0] - end)
                # Off-list words, in a clean and a noisy file.
                off, off_ends = build_file(tmp, engine, voice, speed, OFF_LIST, name + "_off")
                for cond in ("clean", "both"):
                    wav = condition(tmp, off, cond, name + "_off")
                    if a.at_start or a.opened:
                        each = heard_at_start(tmp, listen_bin, engine, voice, speed, OFF_LIST, cond, name + "_off",
                                              a.opened)
                        said = [(w, h) for w, hs in zip(OFF_LIST, each) for h in hs if h in COMMANDS]
                        heard = [h for _, h in said]
                    elif a.recogniser == "commands":
                        said = [(w, h) for w, h in listen_attributed(listen_bin, wav, OFF_LIST, off_ends)
                                if h in COMMANDS]
                        heard = [h for _, h in said]
                    else:
                        heard = listen(listen_bin, wav)
                        named = {h: w for w, h in pairs(OFF_LIST, heard) if h in COMMANDS}
                        said = [(named.get(h, "?"), h) for h in heard if h in COMMANDS]
                    fa = [h for _, h in said]
                    off_total += len(OFF_LIST)
                    o = off_by_engine.setdefault(engine, [0, 0])
                    o[0] += len(fa)
                    o[1] += len(OFF_LIST)
                    false_accepts += [f"{w}->{h} ({name} {cond})" for w, h in said]
                    for w, _ in said:
                        taken_by_word[w] = taken_by_word.get(w, 0) + 1
                    print(f"{name:40s} off/{cond:5s} false accepts {len(fa)}  {' '.join(heard)}", flush=True)
        # Noise alone: 30 s of pink noise and 30 s of brown noise at speech level.
        for colour in ("pinknoise", "brownnoise"):
            n = os.path.join(tmp, f"{colour}.wav")
            run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", n, "synth", "30", colour, "vol", "0.3"])
            heard = listen(listen_bin, n)
            fa = [h for h in heard if h in COMMANDS]
            false_accepts += [f"{colour}->{h}" for h in fa]
            print(f"{colour:40s} false accepts {len(fa)}  {' '.join(heard)}", flush=True)

    print()
    for cond in conditions:
        r = sum(v[0] for (e, c), v in totals.items() if c == cond)
        n = sum(v[1] for (e, c), v in totals.items() if c == cond)
        engines = "  ".join(f"{e} {v[0]}/{v[1]} = {100.0 * v[0] / max(v[1], 1):.1f}%"
                            for (e, c), v in sorted(totals.items()) if c == cond)
        print(f"accuracy {cond:6s} {r}/{n} = {100.0 * r / max(n, 1):.1f}%   ({engines})")
    print("per voice (clean / reverb / noise / both):")
    for engine, voice in sorted({(e, v) for e, v, c in per_voice}):
        cells = "  ".join(f"{per_voice[(engine, voice, c)][0]}/{per_voice[(engine, voice, c)][1]}"
                          for c in conditions if (engine, voice, c) in per_voice)
        print(f"  {engine:10s} {voice:24s} {cells}")
    held = [e for e, _, _ in HELD_OUT]
    for label, engines in (("held-out engine (festival)", set(held)), ("training engines, unseen voices", None)):
        for cond in conditions:
            sel = [v for (e, c), v in totals.items() if c == cond and ((e in engines) if engines else e not in held)]
            if sel:
                r, n = sum(x[0] for x in sel), sum(x[1] for x in sel)
                print(f"{label:32s} {cond:6s} {r}/{n} = {100.0 * r / max(n, 1):.1f}%")
    for engine, (fa, n) in sorted(off_by_engine.items()):
        print(f"off-list words taken for a command, {engine}: {fa}/{n}")
    worst = sorted(taken_by_word.items(), key=lambda x: (-x[1], x[0]))[:10]
    print(f"off-list words taken most (times, of {off_total // len(OFF_LIST)} hearings each):",
          ", ".join(f"{w} {k}" for w, k in worst) or "none")
    print("commands misheard (spoken -> delivered, count):")
    for (w, h), k in sorted(confusions.items(), key=lambda x: -x[1]):
        print(f"  {w} -> {h}: {k}")
    print(f"false accepts: {len(false_accepts)} (off-list words spoken: {off_total}, plus 60 s of noise)")
    for f in false_accepts:
        print(f"  {f}")
    if latencies:
        latencies.sort()
        print(f"latency end of word -> delivery: median {statistics.median(latencies):.3f} s, "
              f"90th percentile {latencies[int(0.9 * (len(latencies) - 1))]:.3f} s, max {latencies[-1]:.3f} s "
              f"({len(latencies)} words)")
    if CPU:
        audio, cpu = sum(x[0] for x in CPU), sum(x[1] for x in CPU)
        print(f"CPU while listening at speaking pace: {100.0 * cpu / audio:.1f}% of one core "
              f"({cpu:.1f} s CPU over {audio:.0f} s of audio, a word every 2 s, start-up included)")
        # Listening while nobody speaks, as most of the time: a minute of a quiet room.
        with tempfile.TemporaryDirectory() as tmp:
            room = os.path.join(tmp, "room.wav")
            run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", room, "synth", "60", "pinknoise", "vol", "0.01"])
            CPU.clear()
            listen(listen_bin, room, timed=True)
            print(f"CPU while listening to a quiet room: {100.0 * CPU[0][1] / CPU[0][0]:.1f}% of one core "
                  f"(60 s, start-up included)")


if __name__ == "__main__":
    sys.exit(main())
