"""The command classifier's file (read by voice/inference/command_classifier.cpp): a text header
(the labels, the decision, the layer shapes), then each layer's weights and biases as
little-endian float32.

    orvalis-voice-classifier 3
    labels back<TAB>forward<TAB>...<TAB>other
    decision W0 ... W8 BIAS  (the learnt decision layer; bench/voice/fit_decision.py)
    layer ROWS COLS          (three times for each member of the ensemble)
    weights
    <float32 data>           (member after member)

Format 2, still read, has `thresholds ALONE AGREED` (bench/voice/choose_thresholds.py) in place
of the decision line. The decision is chosen for the weights and written into the same file,
so new weights never meet an old decision.
"""
MAGIC = b"orvalis-voice-classifier 2\n"
MAGIC_LEARNT = b"orvalis-voice-classifier 3\n"
DECISION_FEATURES = 9


def valid_thresholds(alone, agreed):
    return 0.0 < alone <= 1.0 and 0.0 <= agreed <= 1.0


def header(labels, decision, shapes):
    """`decision`: (alone, agreed) thresholds, or a layer's DECISION_FEATURES weights and its
    bias as one list."""
    if len(decision) == 2:
        alone, agreed = decision
        if not valid_thresholds(alone, agreed):
            raise ValueError(f"thresholds out of range: {alone} {agreed}")
        out = MAGIC + ("labels " + "\t".join(labels) + "\n").encode()
        out += f"thresholds {alone:g} {agreed:g}\n".encode()
    else:
        if len(decision) != DECISION_FEATURES + 1:
            raise ValueError(f"a decision layer has {DECISION_FEATURES + 1} values, not {len(decision)}")
        out = MAGIC_LEARNT + ("labels " + "\t".join(labels) + "\n").encode()
        out += ("decision " + " ".join(f"{float(v):.7g}" for v in decision) + "\n").encode()
    for rows, cols in shapes:
        out += f"layer {rows} {cols}\n".encode()
    return out + b"weights\n"


def write(path, labels, thresholds, layers):
    """`layers`: (weight, bias) numpy arrays, weight rows x cols; three for each member."""
    with open(path, "wb") as f:
        f.write(header(labels, thresholds, [w.shape for w, _ in layers]))
        for w, b in layers:
            f.write(w.astype("<f4").tobytes())
            f.write(b.astype("<f4").tobytes())


def parts(source):
    """The labels, layer shapes and weight bytes of the classifier file `source`."""
    data = open(source, "rb").read()
    if not (data.startswith(MAGIC) or data.startswith(MAGIC_LEARNT)):
        raise ValueError(f"{source}: not a command classifier")
    end = data.index(b"weights\n") + len(b"weights\n")
    lines = data[:end].decode().splitlines()
    labels = lines[1][len("labels "):].split("\t")
    shapes = [tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("layer ")]
    return labels, shapes, data[end:]


def labels_of(source):
    return parts(source)[0]


def with_decision(source, dest, decision):
    """Copies the classifier `source` to `dest` with `decision` (thresholds or a layer, as in
    header()) in place of its own."""
    labels, shapes, weights = parts(source)
    out = header(labels, decision, shapes) + weights
    with open(dest, "wb") as f:
        f.write(out)
