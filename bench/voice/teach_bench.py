#!/usr/bin/env python3
"""The user's own voice ("Teach my voice") measured through orvalis-listen, as the browser uses
it: each voice is taught every command word at one speed (orvalis-listen --teach: each word said
twice, once in a quiet room and once with noise, as the options window's lesson asks) and then
heard at the other speed, in every condition of voice_bench.py, with and without what it was
taught (orvalis-listen --voice). Commands right and off-list words taken (voice_bench.OFF_LIST,
words no training says) are printed per voice and in total.

The measuring voices are the held-out ones: festival's (an engine no training or tuning used)
and espeak-ng's Received Pronunciation. The rule that weighs the templates
(voice/recognizer/command_decision.h, TemplateRule) is chosen on the tuning voices only:
--choose collects their scores with templates and prints the rules of a grid by their worth
(commands right less twice the share of off-list and negative words taken), as
choose_thresholds.py does for the thresholds.

  bench/voice/teach_bench.py BUILD/Orvalis [--voices ENGINE:VOICE:TAUGHT:HEARD,...] [--jobs N]
  bench/voice/teach_bench.py BUILD/Orvalis --choose
"""
import argparse
import concurrent.futures
import contextlib
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_bench as vb  # noqa: E402
import choose_thresholds as ct  # noqa: E402

# (engine, voice, speed taught, speed heard).
MEASURING = [("festival", "kal_diphone", 130, 175), ("festival", "ked_diphone", 130, 175),
             ("espeak-ng", "en-gb-x-rp", 130, 175)]
TUNING = [(e, v, s[0], s[1]) for e, v, s in ct.TUNING]
CONDITIONS = ("clean", "reverb", "noise", "both")


def lesson_file(tmp, engine, voice, speed, name):
    """Each command word twice, in turn: as said, then with pink noise about 15 dB below it."""
    gap = os.path.join(tmp, "gap.wav")
    vb.run(["sox", "-n", "-r", str(vb.RATE), "-c", "1", "-b", "16", gap, "trim", "0", str(vb.GAP)])
    parts = [gap]
    for i, word in enumerate(vb.COMMANDS):
        raw, cut, noisy = (os.path.join(tmp, f"{name}_{i}_{k}.wav") for k in ("raw", "cut", "noisy"))
        vb.speak(engine, voice, speed, word, raw)
        length = vb.trimmed(raw, cut)
        noise = os.path.join(tmp, f"{name}_{i}_n.wav")
        vb.run(["sox", "-n", "-r", str(vb.RATE), "-c", "1", "-b", "16", noise, "synth", str(length),
                "pinknoise", "vol", "0.04"])
        vb.run(["sox", "-m", cut, noise, noisy])
        parts += [cut, gap, noisy, gap]
    out = os.path.join(tmp, f"{name}.wav")
    vb.run(["sox"] + parts + [out])
    return vb.condition(tmp, out, "clean", name)


def teach(listen_bin, wav, templates):
    vb.run([listen_bin, "--teach", templates, "--words", ",".join(vb.COMMANDS), wav], timeout=600)


def delivered(listen_bin, wav, voice_args):
    return [l for l in vb.run([listen_bin] + voice_args + [wav], timeout=600).stdout.splitlines() if l.strip()]


def off_list_taken(listen_bin, wav, ends, voice_args):
    """The off-list words taken for a command: (word, command) by where each utterance starts."""
    lines = vb.run([listen_bin, "--scores"] + voice_args + [wav], timeout=600).stdout.splitlines()
    out, word = [], "?"
    for line in lines:
        head, sep, _ = line.partition(" s: ")
        if sep:
            start = float(head)
            word = next((w for w, end in zip(vb.OFF_LIST, ends) if start < end), "noise")
        elif line.strip() in vb.COMMANDS:
            out.append((word, line.strip()))
    return out


@contextlib.contextmanager
def taught_voice(listen_bin, engine, voice, speed):
    """A folder of its own holding the voice's lesson, taught at `speed` into its MyVoice.bin:
    (folder, the voice's file name stem, the templates file)."""
    tmp = tempfile.mkdtemp(prefix="teach-bench-")
    try:
        name = f"{engine}_{voice}".replace("+", "_")
        templates = os.path.join(tmp, "MyVoice.bin")
        teach(listen_bin, lesson_file(tmp, engine, voice, speed, name + "_lesson"), templates)
        yield tmp, name, templates
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def measure(listen_bin, job):
    """One voice: commands right per condition and off-list words taken, untaught and taught."""
    engine, voice, taught, heard = job
    with taught_voice(listen_bin, engine, voice, taught) as (tmp, name, templates):
        clean, _ = vb.build_file(tmp, engine, voice, heard, vb.COMMANDS, name)
        off, off_ends = vb.build_file(tmp, engine, voice, heard, vb.OFF_LIST, name + "_off")
        result = {}
        for label, args in (("untaught", []), ("taught", ["--voice", templates])):
            right = {c: vb.align(vb.COMMANDS, delivered(listen_bin, vb.condition(tmp, clean, c, name), args))
                     for c in CONDITIONS}
            taken = []
            for c in ("clean", "both"):
                taken += off_list_taken(listen_bin, vb.condition(tmp, off, c, name + "_off"), off_ends, args)
            result[label] = (right, taken)
        return job, result


def report(results):
    n = len(vb.COMMANDS)
    totals = {}
    for (engine, voice, taught, heard), result in results:
        for label in ("untaught", "taught"):
            right, taken = result[label]
            cells = " / ".join(f"{100.0 * right[c] / n:.1f}" for c in CONDITIONS)
            print(f"{engine}:{voice} taught at {taught}, heard at {heard}, {label:8s}: {cells} %   "
                  f"off-list taken {len(taken)}/{2 * len(vb.OFF_LIST)}  {' '.join(f'{w}->{h}' for w, h in taken)}")
            t = totals.setdefault(label, [{c: 0 for c in CONDITIONS}, 0, 0])
            for c in CONDITIONS:
                t[0][c] += right[c]
            t[1] += len(taken)
            t[2] += 1
    for label, (right, taken, voices) in totals.items():
        cells = " / ".join(f"{100.0 * right[c] / (n * voices):.1f}" for c in CONDITIONS)
        print(f"all {voices} voices, {label:8s}: commands {cells} % (clean / reverb / noise / both); "
              f"off-list taken {taken}/{2 * len(vb.OFF_LIST) * voices}")


# --- choosing the rule on the tuning voices ---

def scored(listen_bin, wav, words, ends, templates):
    """Each spoken word's utterance as --scores prints it, with the two nearest templates."""
    out = ct.utterances(listen_bin, wav, ["--voice", templates])
    records, prev = [], 0.0
    for word, end in zip(words, ends):
        mine = [u for u in out if prev <= u["start"] < end]
        prev = end
        records.append((word, mine[0] if mine else None))
    return records


def collect_tuning(listen_bin, job):
    engine, voice, taught, heard = job
    with taught_voice(listen_bin, engine, voice, taught) as (tmp, name, templates):
        negatives = ct.negative_words(vb.COMMANDS)
        rows = []
        for kind, words in (("command", vb.COMMANDS), ("negative", negatives)):
            clean, ends = vb.build_file(tmp, engine, voice, heard, words, f"{name}_{kind}")
            for c in CONDITIONS:
                rows += [(kind, c, w, u) for w, u in scored(listen_bin, vb.condition(tmp, clean, c, f"{name}_{kind}"),
                                                            words, ends, templates)]
        return rows


def own_and_other(u, word):
    """The distance to `word`'s templates and to the nearest other word's, from the two nearest
    (beyond them: farther than the second)."""
    near = u["near"]
    own = next((d for w, d in near if w == word), None)
    other = next((d for w, d in near if w != word), float("inf"))
    if own is None:
        own = near[-1][1] + 1e-6 if len(near) == 2 else float("inf")
    return own, other


def decide(u, rule):
    """voice/recognizer/command_decision.cpp's WeighTemplates over the shipped thresholds."""
    if u is None:
        return None
    score, distance, margin = rule
    taken = ct.decide(u, 0.99, 0.01, vb.COMMANDS)
    if taken:
        own, other = own_and_other(u, taken)
        return taken if own <= other else None
    best = u["best"]
    if best == "other" or u["best_score"] < score:
        return None
    if u["heard"].lower() != best.lower() and u["heard"].lower().startswith(best.lower()):
        return None
    own, other = own_and_other(u, best)
    return best if own <= distance and own + margin <= other else None


def choose(rows):
    def worth(rule):
        right = sum(1 for k, c, w, u in rows if k == "command" and decide(u, rule) == w)
        commands = sum(1 for r in rows if r[0] == "command")
        taken = sum(1 for k, c, w, u in rows if k != "command" and decide(u, rule))
        negatives = len(rows) - commands
        return right / commands - 2 * taken / negatives, right, commands, taken, negatives
    grid = list(itertools.product([0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 1.01], [0.01, 0.015, 0.02, 0.03, 0.04],
                                  [0.0, 0.01, 0.02, 0.03, 0.04]))
    ranked = sorted(((worth(r), r) for r in grid), key=lambda x: -x[0][0])
    plain = [(k, w, ct.decide(u, 0.99, 0.01, vb.COMMANDS) if u else None) for k, c, w, u in rows]
    commands = sum(1 for r in rows if r[0] == "command")
    right = sum(1 for k, w, g in plain if k == "command" and g == w)
    taken = sum(1 for k, w, g in plain if k != "command" and g)
    print(f"without templates: worth {right / commands - 2 * taken / (len(rows) - commands):.3f}, "
          f"commands {right}/{commands}, negatives taken {taken}/{len(rows) - commands}")
    w, right, commands, taken, negatives = worth((1.01, 0, 0))
    print(f"veto alone (no assist): worth {w:.3f}, commands {right}/{commands}, negatives taken {taken}/{negatives}")
    for (w, right, commands, taken, negatives), (score, distance, margin) in ranked[:15]:
        print(f"assistScore {score:4.2f} assistDistance {distance:5.3f} assistMargin {margin:4.2f}: worth {w:.3f}, "
              f"commands {right}/{commands}, negatives taken {taken}/{negatives}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program_folder")
    p.add_argument("--voices", help="comma-separated ENGINE:VOICE:TAUGHT:HEARD (speeds), e.g. flite:slt:130:175")
    p.add_argument("--choose", action="store_true", help="choose the rule on the tuning voices")
    p.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    a = p.parse_args()
    listen_bin = os.path.join(a.program_folder, "orvalis-listen")
    jobs = TUNING if a.choose else MEASURING
    if a.voices:
        jobs = [(e, v, int(t), int(h)) for e, v, t, h in (x.split(":") for x in a.voices.split(","))]
    jobs = [j for j in jobs if shutil.which({"festival": "text2wave"}.get(j[0], j[0]))]
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        if a.choose:
            choose([r for rows in pool.map(lambda j: collect_tuning(listen_bin, j), jobs) for r in rows])
        else:
            report(list(pool.map(lambda j: measure(listen_bin, j), jobs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
