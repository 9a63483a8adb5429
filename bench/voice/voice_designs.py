#!/usr/bin/env python3
"""Compares recogniser designs on the same speech: the shipped language model, a grammar of
the command words alone, the grammar with a garbage loop of phones at several weights, and
the grammar checked against a phone loop (likelihood ratio per frame). Same acoustic model,
same speech detector settings as the browser (build/bench/voice/voice_designs decodes).

The speech is made as voice_bench.py makes it, by default on voices neither the tests nor the
bench use (the tuning voices: espeak-ng Scottish, Lancashire and West Midlands variants, and
festival's ked_diphone when installed). Printed per design: command words heard exactly
(clean; reverb + noise), a different command delivered, off-list words delivered as a command.

  bench/voice/voice_designs.py BUILD [--voices ENGINE:VOICE,...] [--designs model,commands,garbage:1,ratio:-5]

BUILD is the build folder (BUILD/Orvalis holds the shipped model, BUILD/bench/voice the tool;
`make bench` builds it). With another acoustic model (--hmm), a design the current model
rejects may win: this is the script to run first then.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_bench as vb  # noqa: E402

PHONES = ("AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R S SH T TH UH "
          "UW V W Y Z ZH").split()
MODEL = "/usr/share/pocketsphinx/model/en-us"
TUNING = [("espeak-ng", "en-gb-scotland", [150]), ("espeak-ng", "en-gb-x-gbclan+f2", [140]),
          ("espeak-ng", "en-gb-x-gbcwmd+m4", [160]), ("espeak-ng", "en-gb-scotland+f4", [130]),
          ("espeak-ng", "en-gb-x-gbclan+m7", [170]), ("espeak-ng", "en-gb-x-gbcwmd+f1", [140]),
          ("festival", "ked_diphone", [130, 175])]



def grammar(folder, commands, dictionary, garbage):
    """A grammar of the commands; with `garbage` > 0 also any run of phones, entered with
    that weight against the commands' 1 (each further phone: one chance in two)."""
    name = os.path.join(folder, f"grammar_{garbage}")
    with open(dictionary) as f:
        lines = [l for l in f if l.split()[0].split("(")[0] in commands]
    with open(name + ".dict", "w") as f:
        f.writelines(lines)
        f.writelines(f"g{p.lower()} {p}\n" for p in PHONES)
    total, loop = 1.0 + garbage, 0.5
    rows = [(0, 1, 1.0 / len(commands) / total, w) for w in commands]
    if garbage > 0:
        rows += [(0, 2, garbage / total / len(PHONES), "g" + p.lower()) for p in PHONES]
        rows += [(2, 2, loop / len(PHONES), "g" + p.lower()) for p in PHONES]
        rows.append((2, 1, 1 - loop, None))
    with open(name + ".fsg", "w") as f:
        f.write("FSG_BEGIN commands\nNUM_STATES 3\nSTART_STATE 0\nFINAL_STATE 1\n")
        for a, b, p, w in rows:
            f.write(f"TRANSITION {a} {b} {p:.10g}" + (f" {w}" if w else "") + "\n")
        f.write("FSG_END\n")
    return ["--dict", name + ".dict", "--fsg", name + ".fsg"]


def decode(tool, hmm, search, wav):
    out = subprocess.run([tool, "--hmm", hmm] + search + [wav], check=True, capture_output=True, text=True).stdout
    phrases = []
    for line in out.splitlines():
        _, _, hyp, frames, acoustic, loop = line.split("\t")
        phrases.append((hyp, int(frames), int(acoustic), None if loop == "-" else int(loop)))
    return phrases


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--voices", help="comma-separated ENGINE:VOICE list")
    p.add_argument("--speeds", default="130")
    p.add_argument("--designs", default="model,commands,garbage:0.1,garbage:1,garbage:10,ratio:-10,ratio:-5,ratio:0")
    p.add_argument("--hmm", default=MODEL, help="acoustic model: the folder that holds en-us/ and its phone model")
    a = p.parse_args()
    tool = os.path.join(a.build, "bench", "voice", "voice_designs")
    program = os.path.join(a.build, "Orvalis", "voice")
    hmm, phone_lm = os.path.join(a.hmm, "en-us"), os.path.join(a.hmm, "en-us-phone.lm.bin")
    renditions = [(e, v, s) for e, v, s in TUNING if shutil.which({"festival": "text2wave"}.get(e, e))]
    if a.voices:
        speeds = [int(x) for x in a.speeds.split(",")]
        renditions = [tuple(v.split(":", 1)) + (speeds,) for v in a.voices.split(",")]
    commands = vb.COMMANDS
    with tempfile.TemporaryDirectory() as tmp:
        files = []  # (kind, condition, wav)
        for engine, voice, speeds in renditions:
            for speed in speeds:
                name = f"{engine}_{voice}_{speed}".replace("+", "_")
                for kind, words in (("cmd", commands), ("off", vb.OFF_LIST)):
                    wav, _ = vb.build_file(tmp, engine, voice, speed, words, f"{name}_{kind}")
                    for cond in ("clean", "both"):
                        files.append((kind, cond, vb.condition(tmp, wav, cond, f"{name}_{kind}")))
        dictionary = os.path.join(program, "commands.dict")
        print(f"{'design':16s} {'clean':>9s} {'rev+noise':>9s} {'wrong':>6s} {'false accepts':>14s}")
        for design in a.designs.split(","):
            kind, _, value = design.partition(":")
            if kind == "model":
                search = ["--dict", dictionary, "--lm", os.path.join(program, "commands.lm")]
            elif kind == "garbage":
                search = grammar(tmp, commands, dictionary, float(value))
            else:
                search = grammar(tmp, commands, dictionary, 0)
                if kind == "ratio":
                    search += ["--phone-lm", phone_lm]
            right, spoken, wrong, false, offered = {"clean": 0, "both": 0}, {"clean": 0, "both": 0}, 0, 0, 0
            for what, cond, wav in files:
                heard = []
                for hyp, frames, acoustic, loop in decode(tool, hmm, search, wav):
                    if hyp not in commands:
                        continue
                    if kind == "ratio" and (acoustic - loop) / max(frames, 1) < float(value):
                        continue
                    heard.append(hyp)
                if what == "cmd":
                    r = vb.align(commands, heard)
                    right[cond] += r
                    spoken[cond] += len(commands)
                    wrong += len(heard) - r
                else:
                    false += len(heard)
                    offered += len(vb.OFF_LIST)
            print(f"{design:16s} {right['clean']:4d}/{spoken['clean']:<4d} {right['both']:4d}/{spoken['both']:<4d} "
                  f"{wrong:6d} {false:6d}/{offered}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
