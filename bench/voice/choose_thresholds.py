#!/usr/bin/env python3
"""Chooses the command recogniser's two thresholds (the classifier alone; the classifier and
PocketSphinx's second opinion agreeing) on voices the classifier's fit held out, never on the
benchmark's: espeak-ng's Scottish voice and its variants and flite's rms (train_classifier.py's
VALIDATION), saying the command words and the recipe's negatives (near misses, everyday words,
phrases), clean and with reverb and noise.

For each utterance orvalis-listen --scores prints the classifier's top scores and the second
opinion; each is paired with the word spoken at that time. Printed: for each pair of thresholds
on the grid, commands right (clean; reverb and noise) and negatives taken for a command; then
the pair with the best share of commands right less twice the share of negatives taken (a
command acted on wrongly costs the user more than one said again).

The thresholds belong to the classifier they were chosen for: with --write FILE the program
folder's classifier is written to FILE (and back into the program folder) with the chosen
pair in its header; `make voice-model` does so for voice/model/classifier.bin after training.

  bench/voice/choose_thresholds.py BUILD/Orvalis [--records FILE] [--write voice/model/classifier.bin]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "voice", "model"))
import voice_bench as vb  # noqa: E402
import classifier_file  # noqa: E402

TUNING = [("espeak-ng", "en-gb-scotland", [140]), ("espeak-ng", "en-gb-scotland+m3", [170]),
          ("espeak-ng", "en-gb-scotland+f2", [125]), ("flite", "rms", [130])]
LINE = re.compile(r"^([0-9.]+) s: (.*) \| heard (.*?)(?: ([0-9.]+))?$")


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


def utterances(listen_bin, wav):
    out = []
    for line in subprocess.run([listen_bin, "--scores", wav], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        parts = m.group(2).split()
        top = [(parts[i], float(parts[i + 1])) for i in range(0, len(parts), 2)]
        best = next(((w, s) for w, s in top if w != "other"), ("other", 0.0))
        out.append({"start": float(m.group(1)), "best": best[0], "best_score": best[1],
                    "heard": m.group(3), "heard_score": float(m.group(4)) if m.group(4) else None})
    return out


def collect(program_folder):
    listen_bin = os.path.join(program_folder, "orvalis-listen")
    commands = command_words()
    negatives = negative_words(commands)
    records = []
    with tempfile.TemporaryDirectory() as tmp:
        for engine, voice, speeds in TUNING:
            for speed in speeds:
                for kind, words in (("command", commands), ("negative", negatives)):
                    name = f"{engine}_{voice}_{speed}_{kind}".replace("+", "_")
                    clean, ends = vb.build_file(tmp, engine, voice, speed, words, name)
                    for cond in ("clean", "both"):
                        heard = utterances(listen_bin, vb.condition(tmp, clean, cond, name))
                        # Each spoken word: the utterance that starts between the previous
                        # word's end and its own.
                        prev = 0.0
                        for word, end in zip(words, ends):
                            mine = [u for u in heard if prev <= u["start"] < end]
                            prev = end
                            records.append({"voice": f"{engine}:{voice}", "cond": cond, "kind": kind,
                                            "word": word, "utterance": mine[0] if mine else None})
                        print(f"{name} {cond}: {len(heard)} utterances for {len(words)} words", flush=True)
    return records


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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program_folder")
    p.add_argument("--records", help="keep the paired utterances in this file (and reuse it)")
    p.add_argument("--write", metavar="FILE",
                   help="write the program folder's classifier with the chosen thresholds to FILE")
    a = p.parse_args()
    if a.records and os.path.exists(a.records):
        records = json.load(open(a.records))
    else:
        records = collect(a.program_folder)
        if a.records:
            json.dump(records, open(a.records, "w"))
    commands = command_words()
    # 1.0: only where the classifier's probability rounds to one (a sure classifier's often does).
    grid_alone = [0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99, 1.0]
    grid_agreed = [0.0, 0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0]
    rows = []
    for alone in grid_alone:
        for agreed in grid_agreed:
            right = {"clean": [0, 0], "both": [0, 0]}
            taken, negs = [], 0
            for r in records:
                got = decide(r["utterance"], alone, agreed, commands)
                if r["kind"] == "command":
                    right[r["cond"]][0] += got == r["word"]
                    right[r["cond"]][1] += 1
                else:
                    negs += 1
                    if got:
                        taken.append(f"{r['word']}->{got}")
            rows.append((alone, agreed, right, taken, negs))
            print(f"alone {alone:4.2f} agreed {agreed:4.2f}: commands right clean "
                  f"{right['clean'][0]}/{right['clean'][1]}, reverb and noise {right['both'][0]}/{right['both'][1]}; "
                  f"negatives taken {len(taken)}/{negs}")
    def worth(r):
        right = (r[2]["clean"][0] + r[2]["both"][0]) / max(r[2]["clean"][1] + r[2]["both"][1], 1)
        return right - 2 * len(r[3]) / max(r[4], 1)
    best = max(rows, key=lambda r: (round(worth(r), 4), r[0], r[1]))
    print(f"chosen: alone {best[0]} agreed {best[1]}; negatives taken: {', '.join(sorted(best[3]))}")
    if a.write:
        installed = os.path.join(a.program_folder, "voice", "classifier.bin")
        classifier_file.with_thresholds(installed, a.write, (best[0], best[1]))
        if os.path.abspath(a.write) != os.path.abspath(installed):
            classifier_file.with_thresholds(a.write, installed, (best[0], best[1]))
        print(f"wrote {a.write} with these thresholds")


if __name__ == "__main__":
    sys.exit(main())
