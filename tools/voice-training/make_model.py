#!/usr/bin/env python3
"""Builds the recogniser's language model and pronunciation dictionary.

The model is a unigram model in ARPA form: the command words share `--command-share` of the
probability, the common words share the rest. A phrase is a run of words, so a single spoken
command is far likelier than any run of common words, while speech that is no command still
finds common words to match and comes out as them, not as a command.

Words that sound nearly like a command (one sound changed, added or dropped; two in a long
word; or the command with an ending: "homes", "opening", "cancer", "unable") are the ones a
recogniser most often turns into a command. Each of them that is a common word, and each
command with an ending that the installed dictionary knows ("exits", "alarmed"), gets
`--near-miss-weight` times the probability of one command word (a command with more than
`--near-miss-count` near misses shares that many words' worth among them; the whole is then
scaled back to a sum of one), so that when such a word is spoken the sounds, not the model's
preference for commands, decide. Fewer false commands cost some commands heard right: the
weight is where that trade is made.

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


def edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        previous, row[0] = row[:], i
        for j in range(1, len(b) + 1):
            row[j] = min(previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1]))
    return row[-1]


def sounds_near(phones, command_phones):
    """True when `phones` is a near miss of `command_phones` (both lists of phones)."""
    if phones[: len(command_phones)] == command_phones and len(phones) - len(command_phones) <= 3:
        return True
    if abs(len(phones) - len(command_phones)) > 2:
        return False
    return edit_distance(phones, command_phones) <= (1 if len(command_phones) < 5 else 2)


def inflections(word):
    """The word with the English endings a near miss most often has: "-s", "-ed", "-ing",
    "-er", with a final "e" dropped or a final consonant doubled as spelling wants."""
    stems = {word, word[:-1] if word.endswith("e") else word, word + word[-1]}
    out = []
    for stem in sorted(stems):
        for ending in ("s", "es", "d", "ed", "ing", "er", "ers"):
            form = stem + ending
            if form != word and form not in out:
                out.append(form)
    return out


# Words whose dictionary entry is spelled differently from the command table.
SPOKEN_AS = {"OK": "okay"}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--commands", required=True)
    p.add_argument("--common", required=True)
    p.add_argument("--dict", required=True, help="installed pronunciation dictionary")
    p.add_argument("--command-share", type=float, default=0.9)
    p.add_argument("--common-count", type=int, default=5000)
    p.add_argument("--near-miss-weight", type=float, default=0.0,
                   help="probability of each near-miss word, in units of one command word's")
    p.add_argument("--near-miss-count", type=float, default=10,
                   help="a command's near misses together weigh at most this many near-miss words")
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
    per_command = a.command_share / len(commands)
    # Each command's near misses; a command with many (a short word such as "my" has dozens)
    # shares `--near-miss-count` words' worth among them, so that together they do not drown
    # the command itself.
    weight = {}
    if a.near_miss_weight > 0:
        for w in commands:
            command_phones = [p.split() for p in pron[SPOKEN_AS.get(w, w).lower()]]
            near_command = [c for c in common
                            if any(sounds_near(p.split(), cp) for p in pron[c] for cp in command_phones)]
            for c in near_command:
                share = a.near_miss_weight * min(1.0, a.near_miss_count / len(near_command))
                weight[c] = min(weight.get(c, share), share)
        # A command with an ending ("exits", "alarmed", "enabling") is seldom a common word,
        # yet it is the near miss said most: without it in the model, the decoder can only
        # hear the command itself.
        listed = set(common)
        for w in commands:
            for form in inflections(SPOKEN_AS.get(w, w).lower()):
                if form in pron and form not in lower and form not in listed:
                    common.append(form)
                    listed.add(form)
                    weight[form] = a.near_miss_weight
    near = set(weight)
    others = [w for w in common if w not in near]
    for w in common:
        vocabulary.append((w, pron[w], weight[w] * per_command if w in near
                           else (1.0 - a.command_share) / len(others)))
    # Near-miss words are weighed against the commands; the whole is scaled back to one.
    total = sum(prob for _, _, prob in vocabulary)
    vocabulary = [(w, prons, prob / total) for w, prons, prob in vocabulary]
    print(f"make_model: {len(commands)} commands, {len(near)} near-miss words, {len(others)} others",
          file=sys.stderr)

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
