"""The command classifier's file (read by voice/inference/command_classifier.cpp): a text header
(the labels, the decision thresholds, the layer shapes), then each layer's weights and biases as
little-endian float32.

    orvalis-voice-classifier 2
    labels back<TAB>forward<TAB>...<TAB>other
    thresholds ALONE AGREED
    layer ROWS COLS          (three times)
    weights
    <float32 data>

The thresholds are chosen for the weights (bench/voice/choose_thresholds.py) and written into
the same file, so new weights never meet old thresholds.
"""
MAGIC = b"orvalis-voice-classifier 2\n"


def valid_thresholds(alone, agreed):
    return 0.0 < alone <= 1.0 and 0.0 <= agreed <= 1.0


def header(labels, thresholds, shapes):
    alone, agreed = thresholds
    if not valid_thresholds(alone, agreed):
        raise ValueError(f"thresholds out of range: {alone} {agreed}")
    out = MAGIC + ("labels " + "\t".join(labels) + "\n").encode()
    out += f"thresholds {alone:g} {agreed:g}\n".encode()
    for rows, cols in shapes:
        out += f"layer {rows} {cols}\n".encode()
    return out + b"weights\n"


def write(path, labels, thresholds, layers):
    """`layers`: (weight, bias) numpy arrays, weight rows x cols."""
    with open(path, "wb") as f:
        f.write(header(labels, thresholds, [w.shape for w, _ in layers]))
        for w, b in layers:
            f.write(w.astype("<f4").tobytes())
            f.write(b.astype("<f4").tobytes())


def with_thresholds(source, dest, thresholds):
    """Copies the classifier `source` to `dest` with `thresholds` in place of its own."""
    data = open(source, "rb").read()
    if not data.startswith(MAGIC):
        raise ValueError(f"{source}: not a command classifier")
    end = data.index(b"weights\n") + len(b"weights\n")
    lines = data[:end].decode().splitlines()
    labels = lines[1][len("labels "):].split("\t")
    shapes = [tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("layer ")]
    out = header(labels, thresholds, shapes) + data[end:]
    with open(dest, "wb") as f:
        f.write(out)
