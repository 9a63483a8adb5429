"""The near misses of the command words: a command with an ending ("saved", "refreshed"), or a
word spelt or sounding nearly like one ("option", "mine"). They are the negatives the classifier
most often takes for the command, so the training weighs them more and has the training voices
say more of them.

Two sources: the recipe's negatives (negatives.txt) that are a near miss, and the words the
language model holds as near misses (make_model.py's rules over the installed pronunciation
dictionary and the common words): every command's endings the dictionary knows, and the common
words that sound nearly like it, the most frequent `per_command` of them.
"""
import ast
import os

import make_model

# The benchmark's off-list words: never rendered as an extra near miss, so that its off-list
# count stays a measure of words the recipe never says.
BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "voice", "voice_bench.py")


def _near_spelling(word, command):
    w, c = word.lower(), command.lower()
    if w == c:
        return False
    if w.startswith(c) and len(w) - len(c) <= 4:
        return True
    return make_model.edit_distance(w, c) <= (1 if len(c) < 5 else 2)


def _near_sound(word, command, pron):
    w, c = word.lower(), make_model.SPOKEN_AS.get(command, command).lower()
    if w not in pron or c not in pron:
        return False
    return any(make_model.sounds_near(p.split(), cp.split()) for p in pron[w] for cp in pron[c])


def is_near_miss(word, commands, pron):
    """True when `word` (one word, no command itself) is a near miss of one of `commands`."""
    if " " in word or word.lower() in {c.lower() for c in commands}:
        return False
    return any(_near_spelling(word, c) or _near_sound(word, c, pron) for c in commands)


def dictionary(path):
    return make_model.read_dictionary(path) if path and os.path.exists(path) else {}


def extra_words(commands, common, pron, known, per_command=6):
    """The language model's near misses not among `known` (lower case): each command's endings the
    dictionary knows, then its most frequent sound-alikes among `common`, `per_command` of them."""
    lower = {c.lower() for c in commands}
    out = []
    for c in commands:
        spoken = make_model.SPOKEN_AS.get(c, c).lower()
        forms = [f for f in make_model.inflections(spoken) if f in pron]
        cps = [p.split() for p in pron.get(spoken, [])]
        alike = [w for w in common if w in pron and w not in lower and w != spoken
                 and any(make_model.sounds_near(p.split(), cp) for p in pron[w] for cp in cps)]
        # A letter or a contraction is no word a speaker says alone.
        alike = [w for w in alike if len(w) > 2 and w.isalpha()]
        for w in forms + alike[:per_command]:
            if w not in lower and w not in known and w not in out:
                out.append(w)
    return out


def bench_off_list():
    """The benchmark's off-list words (lower case), read from its source without running it."""
    tree = ast.parse(open(BENCH, encoding="utf-8").read())
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", "") == "OFF_LIST" for t in node.targets):
            return {w.lower() for w in ast.literal_eval(node.value)}
    return set()
