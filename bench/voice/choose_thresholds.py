#!/usr/bin/env python3
"""Chooses the command recogniser's two thresholds (the classifier alone; the classifier and
PocketSphinx's second opinion agreeing) on voices the classifier's fit held out, never on the
benchmark's: espeak-ng's Scottish voice and its variants and flite's rms (train_classifier.py's
VALIDATION), each at two speeds, saying the command words and the recipe's negatives (near
misses, everyday words, phrases), clean, with reverb, with noise, and with both.

For each utterance orvalis-listen --scores prints the classifier's scores and the second
opinion; each is paired with the word spoken at that time (the records fit_decision.py fits
its learnt layer on). Printed: for each pair of thresholds on the grid, commands right per
condition and negatives taken for a command; then the pair with the best share of commands
right less twice the share of negatives taken (a command acted on wrongly costs the user more
than one said again).

The thresholds belong to the classifier they were chosen for: with --write FILE the program
folder's classifier is written to FILE (and back into the program folder) with the chosen
pair in its header (format 2).

  bench/voice/choose_thresholds.py BUILD/Orvalis [--records FILE] [--write voice/model/classifier.bin]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "voice-training"))
import voice_bench as vb  # noqa: E402
import classifier_file  # noqa: E402

# Each voice at two speeds (flite's: its own pace, then faster), heard in every condition.
TUNING = [("espeak-ng", "en-gb-scotland", [140, 175]), ("espeak-ng", "en-gb-scotland+m3", [170, 130]),
          ("espeak-ng", "en-gb-scotland+f2", [125, 160]), ("flite", "rms", [130, 175])]
CONDITIONS = ("clean", "reverb", "noise", "both")
# orvalis-listen --scores: start, scores, what the second opinion heard and its score, and with
# --voice the two nearest of the user's renderings.
LINE = re.compile(r"^([0-9.]+) s: (.*) \| heard (.*?)(?: ([0-9.]+))?(?: \| voice(.*))?$")


def command_words():
    words = []
    for line in open(os.path.join(HERE, "..", "..", "voice", "model", "command_words.txt")):
        line = line.strip()
        if line and not line.startswith("#"):
            words.append(line)
    return words


def negative_words(commands):
    out = []
    for line in open(os.path.join(HERE, "..", "..", "voice", "model", "negatives.txt")):
        if not line.startswith("#"):
            out += line.split()
    lower = {c.lower() for c in commands}
    return sorted({w for w in out if w.lower() not in lower})


def utterances(listen_bin, wav, options=()):
    out = []
    for line in subprocess.run([listen_bin, "--scores", *options, wav], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        parts = m.group(2).split()
        top = [(parts[i], float(parts[i + 1])) for i in range(0, len(parts), 2)]
        best = next(((w, s) for w, s in top if w != "other"), ("other", 0.0))
        near = (m.group(5) or "").split()
        out.append({"start": float(m.group(1)), "best": best[0], "best_score": best[1],
                    "heard": m.group(3), "heard_score": float(m.group(4)) if m.group(4) else None,
                    "scores": dict(top), "near": [(near[i], float(near[i + 1])) for i in range(0, len(near), 2)]})
    return out


def collect_rendition(listen_bin, tmp, engine, voice, speed, kind, words):
    """The paired records of one voice at one speed saying `words`, in every condition."""
    name = f"{engine}_{voice}_{speed}_{kind}".replace("+", "_")
    clean, ends = vb.build_file(tmp, engine, voice, speed, words, name)
    records = []
    for cond in CONDITIONS:
        heard = utterances(listen_bin, vb.condition(tmp, clean, cond, name))
        # Each spoken word: the utterance that starts between the previous word's end and
        # its own.
        prev = 0.0
        for word, end in zip(words, ends):
            mine = [u for u in heard if prev <= u["start"] < end]
            prev = end
            records.append({"voice": f"{engine}:{voice}", "speed": speed, "cond": cond, "kind": kind,
                            "word": word, "utterance": mine[0] if mine else None})
        print(f"{name} {cond}: {len(heard)} utterances for {len(words)} words", flush=True)
    return records


def collect(program_folder, jobs=4):
    """Every tuning voice's records, `jobs` renditions at a time (each one orvalis-listen)."""
    listen_bin = os.path.join(program_folder, "orvalis-listen")
    commands = command_words()
    negatives = negative_words(commands)
    work = [(engine, voice, speed, kind, words) for engine, voice, speeds in TUNING for speed in speeds
            for kind, words in (("command", commands), ("negative", negatives))]
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        def one(w):
            # A folder of its own: the file builder's pieces have fixed names.
            mine = tempfile.mkdtemp(dir=tmp)
            return collect_rendition(listen_bin, mine, *w)
        done = pool.map(one, work)
        return [r for records in done for r in records]


def decide(u, alone, agreed, commands):
    """The recogniser's rule (voice/recognizer/command_decision.cpp)."""
    if u is None:
        return None
    if u["best"] != "other" and u["best_score"] >= alone:
        heard, best = u["heard"].lower(), u["best"].lower()
        return None if heard != best and heard.startswith(best) else u["best"]
    named = next((c for c in commands if c.lower() == u["heard"].lower()), None)
    if named and u["heard_score"] is not None and u["heard_score"] >= agreed:
        return named
    return None


def tally(records, choose):
    """Commands right per condition and the negatives taken when `choose` (an utterance or None
    in, the command taken or None out) decides."""
    right = {c: [0, 0] for c in CONDITIONS}
    taken, negs = [], 0
    for r in records:
        got = choose(r["utterance"])
        if r["kind"] == "command":
            right[r["cond"]][0] += got == r["word"]
            right[r["cond"]][1] += 1
        else:
            negs += 1
            if got:
                taken.append(f"{r['word']}->{got}")
    return {"right": right, "taken": taken, "negatives": negs}


def worth(t):
    """Commands right less twice the share of negatives taken."""
    right = sum(v[0] for v in t["right"].values()) / max(sum(v[1] for v in t["right"].values()), 1)
    return right - 2 * len(t["taken"]) / max(t["negatives"], 1)


def describe(t):
    return (", ".join(f"{c} {v[0]}/{v[1]}" for c, v in t["right"].items()) +
            f"; negatives taken {len(t['taken'])}/{t['negatives']}; worth {worth(t):.3f}")


def best_thresholds(records, commands, verbose=False):
    """The grid's pair with the best worth, and its tally."""
    # 1.0: only where the classifier's probability rounds to one (a sure classifier's often does).
    grid_alone = [0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99, 1.0]
    grid_agreed = [0.0, 0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0]
    rows = []
    for alone in grid_alone:
        for agreed in grid_agreed:
            t = tally(records, lambda u: decide(u, alone, agreed, commands))
            rows.append((alone, agreed, t))
            if verbose:
                print(f"alone {alone:4.2f} agreed {agreed:4.2f}: {describe(t)}")
    return max(rows, key=lambda r: (round(worth(r[2]), 4), r[0], r[1]))


def records_of(program_folder, path):
    """The tuning records: from `path` when it exists, else collected (and kept there)."""
    if path and os.path.exists(path):
        return json.load(open(path))
    records = collect(program_folder)
    if path:
        json.dump(records, open(path, "w"))
    return records


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program_folder")
    p.add_argument("--records", help="keep the paired utterances in this file (and reuse it)")
    p.add_argument("--write", metavar="FILE",
                   help="write the program folder's classifier with the chosen thresholds to FILE")
    a = p.parse_args()
    records = records_of(a.program_folder, a.records)
    alone, agreed, t = best_thresholds(records, command_words(), verbose=True)
    print(f"chosen: alone {alone} agreed {agreed}; negatives taken: {', '.join(sorted(t['taken']))}")
    if a.write:
        installed = os.path.join(a.program_folder, "voice", "classifier.bin")
        classifier_file.with_decision(installed, a.write, (alone, agreed))
        if os.path.abspath(a.write) != os.path.abspath(installed):
            classifier_file.with_decision(a.write, installed, (alone, agreed))
        print(f"wrote {a.write} with these thresholds")


if __name__ == "__main__":
    sys.exit(main())
