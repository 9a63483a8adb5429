#!/usr/bin/env python3
"""Fits the command recogniser's learnt decision: a logistic layer over a few features of each
candidate command (voice/inference/decision_layer.h), in place of the two thresholds, on the
same held-out tuning voices and records as choose_thresholds.py (never the benchmark's).

Each utterance gives one or two candidates: the classifier's likeliest command and the command
PocketSphinx's second opinion named. A candidate is right when it is the word spoken. The fit
weighs the candidates of negatives (and wrong commands) twice as much as right ones, as the
chooser's score does (commands right less twice the share of negatives taken: a command acted
on wrongly costs the user more than one said again); then the layer's bias is moved to the
best score on the fitted records.

Printed: leave one tuning voice out (fit on three, score the fourth) for the learnt layer and for
the thresholds chosen the same way, then both fitted on every tuning voice. With --write FILE
the program folder's classifier is written to FILE (and back into the program folder) with the
layer in its header (format 3) when the layer scored better left out than the thresholds by
more than MARGIN (the score moves by about that much with the training data's order alone);
otherwise with the thresholds (format 2).

  bench/voice/fit_decision.py BUILD/Orvalis [--records FILE] [--write voice/model/classifier.bin]
"""
import argparse
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "voice-training"))
import choose_thresholds as ct  # noqa: E402
import classifier_file  # noqa: E402

FLOOR = 0.001  # kDecisionFloor
L2 = 0.01
NEGATIVE_COST = 2.0
MARGIN = 0.03


def heard_label(labels, heard):
    return next((l for l in labels[:-1] if l.lower() == heard.lower()), None)


def likeliest(scores, labels):
    best = labels[0]
    for l in labels[1:-1]:
        if scores.get(l, 0.0) > scores.get(best, 0.0):
            best = l
    return best


def features(scores, labels, heard, candidate):
    """The layer's features of `candidate` (the same as command_decision.cpp's)."""
    log = lambda p: math.log(max(p, FLOOR))
    rival = max([scores.get(l, 0.0) for l in labels[:-1] if l != candidate] + [0.0])
    named = heard_label(labels, heard)
    self = log(scores.get(candidate, 0.0))
    heard_it = named == candidate
    longer = len(heard) > len(candidate) and heard.lower().startswith(candidate.lower())
    return [self, log(scores.get(labels[-1], 0.0)), log(rival), float(likeliest(scores, labels) == candidate),
            float(heard_it), float(longer), float(named is not None and not heard_it), float(heard == ""),
            self if heard_it else 0.0]


_CANDIDATES = {}


def candidates(u, labels):
    """(candidate, features) of an utterance's one or two candidates."""
    key = id(u)
    if key not in _CANDIDATES:
        _CANDIDATES[key] = (u, candidates_of(u, labels))
    return _CANDIDATES[key][1]


def candidates_of(u, labels):
    heard = "" if u["heard"] == "-" else u["heard"]
    out = []
    for c in (likeliest(u["scores"], labels), heard_label(labels, heard)):
        if c is not None and c not in [o for o, _ in out]:
            out.append((c, features(u["scores"], labels, heard, c)))
    return out


def decide(u, layer, labels):
    """The recogniser's learnt rule (command_decision.cpp): the candidate with the larger logit
    above zero."""
    if u is None:
        return None
    w, b = np.asarray(layer[:-1]), layer[-1]
    taken, top = None, 0.0
    for c, x in candidates(u, labels):
        logit = float(np.dot(w, x) + b)
        if logit > top:
            taken, top = c, logit
    return taken


def rows(records, labels):
    xs, ys, ws = [], [], []
    n_commands = max(sum(r["kind"] == "command" for r in records), 1)
    n_negatives = max(sum(r["kind"] == "negative" for r in records), 1)
    for r in records:
        if r["utterance"] is None:
            continue
        for c, x in candidates(r["utterance"], labels):
            right = r["kind"] == "command" and c == r["word"]
            xs.append(x)
            ys.append(1.0 if right else 0.0)
            ws.append(1.0 / n_commands if right else NEGATIVE_COST / (n_negatives if r["kind"] == "negative" else n_commands))
    return np.array(xs), np.array(ys), np.array(ws)


def fit(records, labels):
    """Weighted logistic regression (Newton's method, a little L2 on the weights), then the bias
    moved to the best score on `records`."""
    x, y, w = rows(records, labels)
    x = np.hstack([x, np.ones((len(x), 1))])
    w = w / w.sum() * len(w)
    theta = np.zeros(x.shape[1])
    reg = np.full(x.shape[1], L2 * len(w))
    reg[-1] = 0.0
    for _ in range(50):
        p = 1.0 / (1.0 + np.exp(-x @ theta))
        grad = x.T @ (w * (p - y)) + reg * theta
        hess = (x * (w * p * (1 - p))[:, None]).T @ x + np.diag(reg) + 1e-9 * np.eye(x.shape[1])
        step = np.linalg.solve(hess, grad)
        theta -= step
        if np.abs(step).max() < 1e-8:
            break
    layer = list(theta)
    best = None
    for shift in np.arange(-4.0, 4.01, 0.25):
        trial = layer[:-1] + [layer[-1] + shift]
        t = ct.tally(records, lambda u: decide(u, trial, labels))
        key = (round(ct.worth(t), 4), -abs(shift))
        if best is None or key > best[0]:
            best = (key, trial)
    return best[1]


def merged(tallies):
    out = {"right": {c: [0, 0] for c in ct.CONDITIONS}, "taken": [], "negatives": 0}
    for t in tallies:
        for c, v in t["right"].items():
            out["right"][c][0] += v[0]
            out["right"][c][1] += v[1]
        out["taken"] += t["taken"]
        out["negatives"] += t["negatives"]
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program_folder")
    p.add_argument("--records", help="keep the paired utterances in this file (and reuse it)")
    p.add_argument("--write", metavar="FILE", help="write the program folder's classifier with the better decision")
    a = p.parse_args()
    installed = os.path.join(a.program_folder, "voice", "classifier.bin")
    labels = classifier_file.labels_of(installed)
    commands = labels[:-1]
    records = ct.records_of(a.program_folder, a.records)
    voices = sorted({r["voice"] for r in records})
    learnt_out, thresholds_out = [], []
    for left in voices:
        fitting = [r for r in records if r["voice"] != left]
        mine = [r for r in records if r["voice"] == left]
        layer = fit(fitting, labels)
        alone, agreed, _ = ct.best_thresholds(fitting, commands)
        lt = ct.tally(mine, lambda u: decide(u, layer, labels))
        tt = ct.tally(mine, lambda u: ct.decide(u, alone, agreed, commands))
        learnt_out.append(lt)
        thresholds_out.append(tt)
        print(f"{left} left out: learnt {ct.describe(lt)}")
        print(f"{left} left out: thresholds {alone}/{agreed} {ct.describe(tt)}")
    learnt, thresholds = merged(learnt_out), merged(thresholds_out)
    print(f"each voice left out, learnt: {ct.describe(learnt)}")
    print(f"each voice left out, thresholds: {ct.describe(thresholds)}")
    layer = fit(records, labels)
    alone, agreed, t = ct.best_thresholds(records, commands)
    print(f"fitted on every tuning voice, learnt: {ct.describe(ct.tally(records, lambda u: decide(u, layer, labels)))}")
    print(f"fitted on every tuning voice, thresholds {alone}/{agreed}: {ct.describe(t)}")
    print("layer: " + " ".join(f"{v:.4g}" for v in layer))
    if a.write:
        decision = layer if ct.worth(learnt) > ct.worth(thresholds) + MARGIN else (alone, agreed)
        classifier_file.with_decision(installed, a.write, decision)
        if os.path.abspath(a.write) != os.path.abspath(installed):
            classifier_file.with_decision(a.write, installed, decision)
        print(f"wrote {a.write} with the {'learnt layer' if len(decision) > 2 else 'thresholds'}")


if __name__ == "__main__":
    sys.exit(main())
