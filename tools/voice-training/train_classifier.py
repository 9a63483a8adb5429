#!/usr/bin/env python3
"""Trains the voice command classifier (`make voice-model`; not part of the ordinary build).

Speech is made with espeak-ng and flite (and, with --accents, festival's voices of other
languages saying the English sounds), the words placed 1.2 s apart over a faint noise
floor; each file is then heard as the recogniser hears it: orvalis-embed --utterances gives
the isolated utterances it finds and their embeddings, through the same front end, chunking and
endpointing as the program. Every utterance is labelled with the word spoken there (commands)
or "other" (negatives.txt: near misses per command, everyday words, short phrases; noise
bursts and clicks). Augmentation: rooms (sox reverb of several sizes), noise (white, pink,
brown at several levels), speed and pitch, and vocal tract length: each rendition also heard
with its log-mel frames warped along their bands (orvalis-embed --warp), some with the pitch
moved the other way, so that formants and pitch vary apart as they do between speakers.

Near misses (near_misses.py: a command with an ending, or a word spelt or sounding nearly like
one) are the negatives most often taken for a command. As options, off by default: every
training voice says them once more, with the language model's near misses the negatives lack
(--near-miss-renditions, --near-miss-words), and --near-miss-weight weighs them more in the fit.

The voices the benchmark measures with are never used here. Features are cached on disk
(--cache); training runs on at most four threads at low priority.

  tools/voice-training/train_classifier.py --embed BUILD/voice/orvalis-embed --models BUILD/Orvalis/voice \\
      --out voice/model/classifier.bin [--cache DIR]
"""
import argparse
import hashlib
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
import torch

import accents
import classifier_file
import near_misses

HERE = os.path.dirname(os.path.abspath(__file__))
# The word lists the recogniser's language model is built from, and the recipe's negatives.
WORDS = os.path.join(HERE, "..", "..", "voice", "model")
RATE = 16000
EMB = 96
STEPS = 16
GAP = 1.2

# espeak-ng voices and variants for training; the benchmark's (en-gb-x-rp, en-029, en-us-nyc,
# en-us+f3) stay out, as do flite's slt and kal.
ESPEAK = [v + var for v in ("en", "en-us", "en-gb-scotland", "en-gb-x-gbclan", "en-gb-x-gbcwmd")
          for var in ("", "+m3", "+f2")]
ESPEAK_SPEEDS = (125, 185)
FLITE = ("awb", "rms", "kal16")
FLITE_STRETCH = ("1.0", "1.25")
# festival's voices of other languages saying the English words with their own sounds
# (accents.py): new timbres and accents. festival's English voices stay out: the benchmark
# measures with them.
FESTIVAL = tuple(accents.VOICES)
FESTIVAL_STRETCH = ("1.0", "1.25")
# Augmentations: (name, sox effects after the speech, noise colour or None, noise level).
# Rooms over a floor as faint as a quiet microphone's, or as noise suppression leaves: the
# echo is heard whole, not masked. Each rendition is also heard in two of them (drawn apart
# from the plan above, so the earlier draws and their cached features stay as they were).
QUIET_ROOMS = [
    ("quiet-small", ["reverb", "35", "50", "60", "100", "0", "0"], "whitenoise", 0.002),
    ("quiet-medium", ["reverb", "55", "40", "90", "100", "10", "0"], "whitenoise", 0.004),
    ("quiet-large", ["reverb", "75", "60", "100", "100", "20", "0"], "pinknoise", 0.003),
    ("quiet-hall", ["reverb", "65", "30", "100", "100", "0", "-2"], "brownnoise", 0.006),
]
# Vocal tract length factors for the log-mel warp (orvalis-embed --warp): formants up to 15 %
# lower or higher, the spread of adult speakers.
WARPS = [0.85, 0.9, 0.95, 1.05, 1.1, 1.15]
# Voices (without variant) held out of the fit for choosing the threshold.
VALIDATION = ["en-gb-scotland", "rms"]
AUGMENT = [
    ("clean", [], "whitenoise", 0.003),
    ("small", ["reverb", "30", "50", "40", "100", "0", "0"], "pinknoise", 0.01),
    ("large", ["reverb", "70", "50", "100", "100", "10", "0"], "pinknoise", 0.03),
    ("noisy", [], "brownnoise", 0.05),
    ("both", ["reverb", "50", "50", "100", "100", "0", "0"], "pinknoise", 0.04),
    ("pitch", ["pitch", "-150"], "whitenoise", 0.006),
    ("high", ["pitch", "200", "reverb", "40"], "pinknoise", 0.02),
]


def commands():
    words = []
    for line in open(os.path.join(WORDS, "command_words.txt")):
        line = line.strip()
        if line and not line.startswith("#"):
            words.append(line)
    return words


def negatives():
    out = []
    for line in open(os.path.join(WORDS, "negatives.txt")):
        if line.startswith("#"):
            continue
        out += line.split()
    # Two-word phrases listed above as separate words are also said as phrases.
    phrases = ["go back", "back up", "come back", "go forward", "refresh the page", "go home", "home page",
               "stop it", "my friend", "oh my", "arm the alarm", "download it", "save it", "about it",
               "exit now", "open it", "OK then", "cancel it", "enable it", "disable it", "delete it",
               "thank you", "good night", "what time is it", "turn it on", "down low", "can't sell",
               "a lawn", "a bout", "an oak", "the lead", "favorites list", "forward march", "flavorites"]
    return sorted(set(w for w in out if w not in ("go", "up", "come", "the", "it", "page", "now", "then", "list",
                                                     "friend", "oh", "march", "can't", "sell", "an", "a", "low",
                                                     "lead", "on", "turn", "time", "is", "what", "good", "night",
                                                     "thank", "you", "say"))) + phrases


def common_words():
    return [w.strip() for w in open(os.path.join(WORDS, "common_words.txt"))
            if w.strip() and not w.startswith("#")]


def run(args, **kw):
    # sox seeds its noise and dither afresh each run unless told to repeat (-R): the same
    # recipe then makes the same sound.
    if args[0] == "sox":
        args = ["sox", "-R"] + args[1:]
    return subprocess.run(args, check=True, capture_output=True, **kw)


def speak(engine, voice, speed, text, out):
    if engine == "espeak-ng":
        run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", out, text])
    elif engine == "festival":
        subprocess.run(["text2wave", "-eval", f"(voice_{voice})", "-eval", f"(Parameter.set 'Duration_Stretch {speed})",
                        "-o", out], input=accents.respell(text, voice), text=True, check=True, capture_output=True)
    else:
        run(["flite", "-voice", voice, "--setf", f"duration_stretch={speed}", "-t", text, "-o", out])


def rendition_file(tmp, engine, voice, speed, words):
    out = os.path.join(tmp, "speech.wav")
    if engine == "espeak-ng":
        # One call for all the words, GAP seconds of silence between them (SSML breaks).
        ssml = "<speak>" + f' <break time="{int(GAP * 1000)}ms"/> '.join(words) + "</speak>"
        raw = os.path.join(tmp, "raw.wav")
        run(["espeak-ng", "-m", "-v", voice, "-s", str(speed), "-w", raw, ssml])
        run(["sox", raw, "-r", str(RATE), "-c", "1", "-b", "16", out, "pad", str(GAP), str(GAP)])
        return out
    gap = os.path.join(tmp, "gap.wav")
    run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", gap, "trim", "0", str(GAP)])
    parts = [gap]
    for i, w in enumerate(words):
        raw, cut = os.path.join(tmp, f"w{i}_raw.wav"), os.path.join(tmp, f"w{i}.wav")
        speak(engine, voice, speed, w, raw)
        run(["sox", raw, "-r", str(RATE), "-c", "1", "-b", "16", cut,
             "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse"])
        parts += [cut, gap]
    run(["sox"] + parts + [out])
    return out


def noises(tmp, rng):
    """Noise bursts, clicks and tones alone, 1.2 s apart: everything found in them is "other"."""
    gap = os.path.join(tmp, "gap.wav")
    parts = [gap]
    for i in range(40):
        n = os.path.join(tmp, f"n{i}.wav")
        kind = i % 5
        length = str(rng.choice([0.05, 0.15, 0.3, 0.6, 0.9]))
        if kind == 0:
            eff = ["synth", length, rng.choice(["whitenoise", "pinknoise", "brownnoise"]), "vol", str(rng.uniform(0.1, 0.5))]
        elif kind == 1:  # a click or knock
            eff = ["synth", "0.02", "whitenoise", "vol", "0.8", "fade", "0", "0.02", "0.018"]
        elif kind == 2:  # a tone, music-like
            eff = ["synth", length, "sine", str(rng.choice([220, 330, 440, 660, 880])), "vol", "0.3"]
        elif kind == 3:  # a chord
            eff = ["synth", length, "sine", "262", "sine", "330", "sine", "392", "channels", "1", "vol", "0.3"]
        else:  # a cough-like burst: filtered noise with a fast decay
            eff = ["synth", "0.25", "pinknoise", "vol", "0.6", "bandpass", "700", "2q", "fade", "0.01", "0.25", "0.2"]
        run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", n] + eff)
        parts += [n, gap]
    out = os.path.join(tmp, "noises.wav")
    run(["sox"] + parts + [out])
    return out


def heard(tmp, wav, augment, embed, models):
    name, effects, colour, level = augment[:4]
    warp = augment[4] if len(augment) > 4 else None
    dur = float(run(["soxi", "-D", wav]).stdout)
    floor, mixed = os.path.join(tmp, "floor.wav"), os.path.join(tmp, "mixed.raw")
    run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", floor, "synth", str(dur), colour, "vol", str(level)])
    src = wav
    if effects:
        src = os.path.join(tmp, "effects.wav")
        run(["sox", wav, src] + effects + ["trim", "0", str(dur)])
    run(["sox", "-m", src, floor, "-t", "raw", "-e", "signed-integer", "-b", "16", "-r", str(RATE), "-c", "1", mixed])
    with open(mixed, "rb") as f:
        out = run([embed, "--utterances"] + (["--warp", str(warp)] if warp else []) + [models], stdin=f).stdout
    # Each row: first and last speech frame, the frame it ended, then the features.
    return np.frombuffer(out, dtype=np.float32).reshape(-1, 3 + STEPS * EMB)


def chunks(said):
    return [said[i:i + 40] for i in range(0, len(said), 40)]


def cache_paths(a, engine, voice, speed, part, augs):
    keys = [hashlib.sha1(repr((engine, voice, speed, part, aug)).encode()).hexdigest() for aug in augs]
    return [os.path.join(a.cache, k + ".npy") for k in keys]


def make_features(a, plans):
    """The features of every chunk the cache lacks, `--jobs` chunks at a time (each in a folder of
    its own: the rendition's pieces have fixed names)."""
    import concurrent.futures
    work = [(e, v, sp, part, augs) for e, v, sp, said, augs in plans for part in chunks(said)
            if not (a.engine and e != a.engine)
            and not all(os.path.exists(p) for p in cache_paths(a, e, v, sp, part, augs))]

    def one(w):
        engine, voice, speed, part, augs = w
        with tempfile.TemporaryDirectory() as tmp:
            wav = rendition_file(tmp, engine, voice, speed, part)
            for aug, path in zip(augs, cache_paths(a, engine, voice, speed, part, augs)):
                if not os.path.exists(path):
                    np.save(path + ".part.npy", heard(tmp, wav, aug, a.embed, a.models))
                    os.replace(path + ".part.npy", path)

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for done, _ in enumerate(pool.map(one, work)):
            if done % 20 == 19:
                print(f"features: {done + 1} of {len(work)} chunks made", flush=True)


def collect(a, labels):
    rng = random.Random(7)
    cmds = commands()
    words = cmds + negatives()
    pron = near_misses.dictionary(a.dict)
    extras = []
    if a.near_miss_words:
        known = {w.lower() for w in words} | near_misses.bench_off_list()
        extras = near_misses.extra_words(cmds, common_words(), pron, known, a.near_miss_words)
    near = {w for w in words[len(cmds):] + extras if near_misses.is_near_miss(w, cmds, pron)}
    print(f"{len(near)} near misses ({len(extras)} said only for that): {' '.join(sorted(near))}", flush=True)
    renditions = [("espeak-ng", v, s) for v in ESPEAK for s in ESPEAK_SPEEDS]
    renditions += [("flite", v, s) for v in FLITE for s in FLITE_STRETCH]
    # Slow speakers (a word over a second long), after the others so that their draws stay.
    if a.slow_speed:
        renditions += [("espeak-ng", v, a.slow_speed) for v in ESPEAK]
    if a.accents:
        renditions += [("festival", v, s) for v in FESTIVAL for s in FESTIVAL_STRETCH]
    renditions = renditions[:a.renditions] if a.renditions else renditions
    os.makedirs(a.cache, exist_ok=True)
    xs, ys, groups, weights = [], [], [], []
    skipped = 0
    # What each rendition says and how it is heard, drawn first: the cache keys do not depend
    # on which renditions a run makes or skips.
    plans = []
    for engine, voice, speed in renditions:
        # Each rendition: every command, and a share of the negatives (all over the renditions).
        neg = [w for w in words[len(cmds):] if rng.random() < a.negative_share]
        said = cmds + neg
        if engine == "festival":
            said = [w for w in said if accents.respell(w, voice)]
        rng.shuffle(said)
        augs = rng.sample(AUGMENT[1:], 2) + [AUGMENT[0]]
        plans.append((engine, voice, speed, said, augs))
    rooms = random.Random(11)
    plans = [(e, v, sp, said, rooms.sample(QUIET_ROOMS, 2) + augs) for e, v, sp, said, augs in plans]
    # Vocal tract length: each rendition also heard with its log-mel frames warped, in a room of
    # the plan, some with the pitch moved the other way (drawn apart again, for the same reason).
    tracts = random.Random(13)
    warped = []
    for e, v, sp, said, augs in plans:
        extra = []
        for factor in tracts.sample(WARPS, a.warped):
            name, effects, colour, level = tracts.choice(AUGMENT)
            pitch = tracts.choice([0, 0, 150 if factor < 1 else -150])
            extra.append((f"warp{factor}-{name}", (["pitch", str(pitch)] if pitch else []) + effects, colour, level,
                          factor))
        warped.append((e, v, sp, said, extra + augs))
    plans = warped
    # More rooms: each rendition also heard in rooms of any size and distance, over noise of
    # any colour from a quiet microphone's to the benchmark's loudest (drawn apart again).
    halls = random.Random(17)
    roomy = []
    for e, v, sp, said, augs in plans:
        extra = []
        for i in range(a.rooms):
            reverb = ["reverb", str(halls.randint(20, 90)), str(halls.randint(20, 80)), str(halls.randint(20, 100)),
                      "100", str(halls.randint(0, 40)), str(halls.choice([-4, -2, 0]))]
            colour = halls.choice(["whitenoise", "pinknoise", "brownnoise"])
            level = round(halls.uniform(0.002, 0.06), 4)
            extra.append((f"room{i}", reverb, colour, level))
        roomy.append((e, v, sp, said, extra + augs))
    plans = roomy
    # The near misses again, and the language model's the negatives lack: each training voice says
    # them once more, heard clean, in one condition of the plan and warped once (drawn apart
    # again; appended, so the earlier plans and their cached features stay as they were).
    if a.near_miss_renditions:
        again = random.Random(19)
        said_again = sorted(near)
        for e, v, sp, _, _ in list(plans):
            # The held-out voices are left out of the fit: nothing to make for them.
            if v.split("+")[0] in VALIDATION:
                continue
            said = [w for w in said_again if e != "festival" or accents.respell(w, v)]
            again.shuffle(said)
            name, effects, colour, level = again.choice(AUGMENT[1:])
            factor = again.choice(WARPS)
            wname, weffects, wcolour, wlevel = again.choice(AUGMENT)
            augs = [(f"again-{name}", effects, colour, level),
                    (f"again-warp{factor}-{wname}", weffects, wcolour, wlevel, factor), AUGMENT[0]]
            plans.append((e, v, sp, said, augs))
    order = list(range(len(plans)))
    if a.reverse:
        order.reverse()
    if not a.cached_only:
        make_features(a, [plans[ri] for ri in order])
    for done, ri in enumerate(order):
        engine, voice, speed, said, augs = plans[ri]
        for part in chunks(said):
            paths = cache_paths(a, engine, voice, speed, part, augs)
            if not all(os.path.exists(p) for p in paths):
                continue
            # The clean rendition (the last) says where each word is: an utterance of a
            # harder one is the word whose clean utterance it overlaps (reverb and noise may
            # merge or lose words; what is left keeps its label).
            recs = [np.load(path) for path in paths]
            clean = recs[-1]
            reference = clean[:, :2] if clean.shape[1] == 3 + STEPS * EMB and len(clean) == len(part) else None
            for rec in recs:
                if rec.shape[1] == STEPS * EMB:  # an older cache file, without the times
                    if len(rec) != len(part):
                        skipped += 1
                        continue
                    pairs = list(zip(part, rec))
                elif reference is None:
                    skipped += 1
                    continue
                else:
                    pairs = []
                    for row in rec:
                        overlap = np.minimum(reference[:, 1], row[1]) - np.maximum(reference[:, 0], row[0])
                        hits = np.flatnonzero(overlap > 0)
                        if len(hits) == 1:
                            pairs.append((part[hits[0]], row[3:]))
                        else:
                            skipped += 1
                for w, f in pairs:
                    xs.append(f)
                    ys.append(labels.index(w) if w in cmds else len(cmds))
                    groups.append(voice.split("+")[0])
                    weights.append(a.near_miss_weight if w in near else 1.0)
        print(f"{done + 1}/{len(plans)} {engine} {voice} {speed}: {len(xs)} utterances, "
              f"{skipped} files or utterances without a sure label", flush=True)
    for i in range(a.noise_files):
        path = os.path.join(a.cache, f"noise{i}.npy")
        if not os.path.exists(path):
            with tempfile.TemporaryDirectory() as tmp:
                run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(tmp, "gap.wav"), "trim", "0", str(GAP)])
                np.save(path, heard(tmp, noises(tmp, random.Random(i)), AUGMENT[i % len(AUGMENT)], a.embed, a.models))
        for f in np.load(path):
            xs.append(f[-STEPS * EMB:])
            ys.append(len(cmds))
            groups.append(f"noise{i}")
            weights.append(1.0)
    return (np.array(xs, dtype=np.float32), np.array(ys, dtype=np.int64), np.array(groups),
            np.array(weights, dtype=np.float32))


class Classifier(torch.nn.Module):
    """The same embedding projection at every step, then two layers over the whole sequence."""

    def __init__(self, classes, proj=32, hidden=64):
        super().__init__()
        self.proj = torch.nn.Linear(EMB, proj)
        self.hidden = torch.nn.Linear(STEPS * proj, hidden)
        self.out = torch.nn.Linear(hidden, classes)

    def forward(self, x):
        x = torch.relu(self.proj(x.view(-1, STEPS, EMB)))
        x = torch.relu(self.hidden(x.reshape(x.shape[0], -1)))
        return self.out(x)


def save(models, labels, path, thresholds):
    """The members' layers one member after another (the recogniser averages their scores)."""
    layers = [(layer.weight.detach().numpy(), layer.bias.detach().numpy())
              for model in models for layer in (model.proj, model.hidden, model.out)]
    classifier_file.write(path, labels, thresholds, layers)


def train(a, labels, x, y, groups, sample_weight):
    """One network fitted on every voice but the validation ones, from the torch seed set now."""
    # Voices held out of the fit, to choose the acceptance threshold on speakers the model has
    # not heard (the benchmark's voices are never used for anything).
    va = np.isin(groups, VALIDATION)
    tr = ~va
    xt, yt = torch.from_numpy(x[tr]), torch.from_numpy(y[tr])
    model = Classifier(len(labels))
    wt = torch.from_numpy(sample_weight[tr])
    opt = torch.optim.Adam(model.parameters(), lr=1e-3, weight_decay=1e-4)
    # "other" outnumbers each command: weigh the classes evenly.
    counts = np.bincount(y[tr], minlength=len(labels)).astype(np.float32)
    weight = counts.sum() / (len(labels) * np.maximum(counts, 1))
    # A word taken for a command acts on its own; a command not heard is only said again.
    weight[len(labels) - 1] *= a.other_weight
    weight = torch.from_numpy(weight.astype(np.float32))
    lossf = torch.nn.CrossEntropyLoss(weight=weight)
    sample_lossf = torch.nn.CrossEntropyLoss(weight=weight, reduction="none")
    weighed = a.near_miss_weight != 1.0
    other = len(labels) - 1
    for epoch in range(a.epochs):
        model.train()
        perm = torch.randperm(len(xt))
        for i in range(0, len(xt), 64):
            b = perm[i:i + 64]
            xb = xt[b] + 0.05 * torch.randn_like(xt[b])
            opt.zero_grad()
            if weighed:
                # The class weights even the classes out; a near miss weighs more within "other".
                loss = (sample_lossf(model(xb), yt[b]) * wt[b]).sum() / (weight[yt[b]] * wt[b]).sum()
            else:
                # The same sum in torch's own order: the recipe's file stays the same byte for byte.
                loss = lossf(model(xb), yt[b])
            loss.backward()
            opt.step()
        if (epoch % 10 == 9 or epoch == a.epochs - 1) and va.any():
            model.eval()
            with torch.no_grad():
                p = torch.softmax(model(torch.from_numpy(x[va])), 1).numpy()
            # The rule of the recogniser: the likeliest command, when its probability reaches
            # the threshold (whatever "other" has).
            best = p[:, :other].argmax(1)
            top = p[:, :other].max(1)
            pos = y[va] != other
            print(f"epoch {epoch + 1}: loss {loss.item():.3f}; held-out voices {sorted(set(groups[va]))}:", flush=True)
            for t in (0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8):
                said = top >= t
                print(f"  threshold {t}: commands right {(said[pos] & (best[pos] == y[va][pos])).mean():.3f}, "
                      f"wrong command {(said[pos] & (best[pos] != y[va][pos])).mean():.3f}, "
                      f"other taken for a command {said[~pos].mean():.3f} ({said[~pos].sum()} of {(~pos).sum()})",
                      flush=True)
    return model


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--embed", required=True)
    p.add_argument("--models", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--thresholds", type=float, nargs=2, default=(1.0, 1.0), metavar=("ALONE", "AGREED"),
                   help="the decision thresholds written with the weights; by default none is ever met "
                        "until bench/voice/choose_thresholds.py --write chooses them for these weights")
    p.add_argument("--cache", default=os.path.expanduser("~/.cache/orvalis/voice-features"))
    p.add_argument("--negative-share", type=float, default=0.5)
    p.add_argument("--noise-files", type=int, default=6)
    p.add_argument("--epochs", type=int, default=60)
    p.add_argument("--members", type=int, default=5, choices=range(1, 9), metavar="1..8",
                   help="networks in the ensemble, each trained from a seed of its own")
    p.add_argument("--other-weight", type=float, default=1.0,
                   help="how much more a word taken for a command costs in training than a command missed")
    p.add_argument("--accents", action="store_true",
                   help="also festival's voices of other languages saying the words (accents.py; needs the "
                        "festvox-* voices it names; measured: a gain alone, none with the warp)")
    p.add_argument("--rooms", type=int, default=0,
                   help="hearings of each rendition in rooms and noise drawn at random (measured: no gain "
                        "on the tuning voices)")
    p.add_argument("--slow-speed", type=int, default=105,
                   help="also every espeak-ng voice at this many words a minute (slow speakers)")
    p.add_argument("--warped", type=int, default=2,
                   help="hearings of each rendition with its log-mel frames warped (vocal tract length)")
    p.add_argument("--near-miss-weight", type=float, default=1.0,
                   help="how much more a near miss (a command with an ending, or a word spelt or sounding "
                        "nearly like one) weighs in training than another negative (measured on the tuning "
                        "voices: 1.5 and 3 lose more commands than they win false accepts back)")
    p.add_argument("--near-miss-renditions", type=int, default=0, choices=(0, 1),
                   help="each training voice also says every near miss once more (measured: a gain on the "
                        "tuning voices, but the model lost the first word after digital silence in a noisy "
                        "room, a case the recogniser's tests hold)")
    p.add_argument("--near-miss-words", type=int, default=0,
                   help="also the language model's near misses the negatives lack: each command's endings "
                        "and this many of its sound-alikes among the common words (0: none)")
    p.add_argument("--dict", default="/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict",
                   help="the pronunciation dictionary the language model is built with")
    p.add_argument("--jobs", type=int, default=4, help="features made this many chunks at a time")
    p.add_argument("--renditions", type=int, default=0, help="only the first N voices (a quick trial)")
    p.add_argument("--cached-only", action="store_true", help="only the features already in the cache")
    p.add_argument("--reverse", action="store_true",
                   help="make the features last voice first; the rows are gathered in that order too, and "
                        "the weights follow the order (make voice-model trains so)")
    p.add_argument("--engine", help="make features for this engine's voices only (espeak-ng or flite)")
    a = p.parse_args()
    torch.set_num_threads(4)
    labels = commands() + ["other"]
    x, y, groups, sample_weight = collect(a, labels)
    print(f"{len(x)} utterances: {np.bincount(y, minlength=len(labels)).tolist()}", flush=True)
    # Members trained alike, each from a seed of its own (7, 8, ...): their mean errs less on
    # voices none of them heard than any one of them.
    models = []
    for member in range(a.members):
        torch.manual_seed(7 + member)
        print(f"member {member + 1} of {a.members} (seed {7 + member})", flush=True)
        models.append(train(a, labels, x, y, groups, sample_weight))
    save(models, labels, a.out, a.thresholds)
    print(f"wrote {a.out} ({os.path.getsize(a.out)} bytes)")


if __name__ == "__main__":
    sys.exit(main())
