#!/usr/bin/env python3
"""Builds the recogniser's language model and pronunciation dictionary.

The model is a unigram model in ARPA form: the command words share `--command-share` of the
probability, the common words share the rest. A phrase is a run of words, so a single spoken
command is far likelier than any run of common words, while speech that is no command still
finds common words to match and comes out as them, not as a command.

The dictionary holds every word of the model with its pronunciations from the installed
dictionary. Words are written as the command tables spell them; "OK" takes the pronunciation
of "okay", so the recogniser delivers it as "OK".
"""
import argparse
import math
import sys


def read_words(path):
    words = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                words.append(line)
    return words


def read_dictionary(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2:
                continue
            word = parts[0]
            base = word.split("(")[0]
            entries.setdefault(base, []).append(" ".join(parts[1:]))
    return entries


# Words whose dictionary entry is spelled differently from the command table.
SPOKEN_AS = {"OK": "okay"}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--commands", required=True)
    p.add_argument("--common", required=True)
    p.add_argument("--dict", required=True, help="installed pronunciation dictionary")
    p.add_argument("--command-share", type=float, default=0.9)
    p.add_argument("--common-count", type=int, default=5000)
    p.add_argument("--out-lm", required=True)
    p.add_argument("--out-dict", required=True)
    a = p.parse_args()

    commands = read_words(a.commands)
    lower = {w.lower() for w in commands} | {SPOKEN_AS.get(w, w).lower() for w in commands}
    common = [w for w in read_words(a.common) if w.lower() not in lower][: a.common_count]
    pron = read_dictionary(a.dict)

    vocabulary = []
    for w in commands:
        key = SPOKEN_AS.get(w, w).lower()
        if key not in pron:
            sys.exit(f"make_model: no pronunciation for the command word {w!r}")
        vocabulary.append((w, pron[key], a.command_share / len(commands)))
    common = [w for w in common if w in pron]
    rest = 1.0 - a.command_share
    for w in common:
        vocabulary.append((w, pron[w], rest / len(common)))

    # The end of a phrase is certain after any word; the start is never predicted.
    with open(a.out_lm, "w", encoding="utf-8") as f:
        f.write("\\data\\\n")
        f.write(f"ngram 1={len(vocabulary) + 2}\n\n")
        f.write("\\1-grams:\n")
        f.write("-99.0000 <s> 0.0000\n")
        f.write("0.0000 </s> 0.0000\n")
        for word, _, prob in vocabulary:
            f.write(f"{math.log10(prob):.4f} {word} 0.0000\n")
        f.write("\n\\end\\\n")

    with open(a.out_dict, "w", encoding="utf-8") as f:
        for word, prons, _ in vocabulary:
            for i, phones in enumerate(prons):
                name = word if i == 0 else f"{word}({i + 1})"
                f.write(f"{name} {phones}\n")


if __name__ == "__main__":
    main()
