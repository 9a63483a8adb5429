#!/usr/bin/env python3
"""Writes the seed corpus of the voice_model fuzz target: small ONNX files that the speech
front end's loaders accept (a log-mel model of one frequency bin, an embedding network of three
poolings and one convolution), and the same with the weights stored as integers, as a damaged
or wrong file may have them. The real models are a megabyte each; these reach the same code.
Also small command classifiers (the real layer chain, narrow): one the loader accepts, one
without thresholds, one with a threshold above one, one cut short in its weights, and one with
a learnt decision layer, well formed and not.

    fuzz/voice_model_seeds.py fuzz/corpus/voice_model
"""
import hashlib
import os
import struct
import sys


def varint(n):
    n &= (1 << 64) - 1
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field(number, wire, payload):
    key = varint(number << 3 | wire)
    if wire == 0:
        return key + varint(payload)
    if wire == 2:
        return key + varint(len(payload)) + payload
    return key + payload  # fixed32 (5)


def text(number, s):
    return field(number, 2, s.encode())


def tensor(name, dims, values, integers=False):
    out = b"".join(field(1, 0, d) for d in dims) + field(2, 0, 7 if integers else 1)
    if integers:
        out += field(9, 2, struct.pack("<%dq" % len(values), *[int(v) for v in values]))
    else:
        out += field(9, 2, struct.pack("<%df" % len(values), *values))
    return out + (text(8, name) if name else b"")


def attribute(name, ints=None, f=None, t=None):
    out = text(1, name)
    if f is not None:
        out += field(2, 5, struct.pack("<f", f))
    if ints is not None:
        out += field(8, 2, b"".join(varint(i) for i in ints))
    if t is not None:
        out += field(5, 2, t)
    return out


def node(op, inputs, outputs, attributes=()):
    out = b"".join(text(1, i) for i in inputs) + b"".join(text(2, o) for o in outputs) + text(4, op)
    return out + b"".join(field(5, 2, a) for a in attributes)


def model(nodes, initializers):
    graph = b"".join(field(1, 2, n) for n in nodes) + b"".join(field(5, 2, t) for t in initializers)
    return field(1, 0, 8) + field(7, 2, graph)


def constant(out, value):
    return node("Constant", [], [out], [attribute("value", t=tensor("", [], [value]))])


def log_mel(integer_weights=False):
    window, hop = 512, 160
    ramp = [((i * 37) % 101) / 101.0 for i in range(window)]
    nodes = [
        constant("c0", 1.0), node("Unsqueeze", ["x"], ["u0"]),
        node("Conv", ["u0", "wr"], ["re"], [attribute("strides", ints=[hop])]),
        node("Conv", ["u0", "wi"], ["im"], [attribute("strides", ints=[hop])]),
        constant("c4", 1.0), node("Unsqueeze", ["re"], ["u5"]), node("Transpose", ["u5"], ["t6"]),
        constant("c7", 1.0), node("Unsqueeze", ["im"], ["u8"]), node("Transpose", ["u8"], ["t9"]),
        constant("two", 2.0), node("Pow", ["t6", "two"], ["p11"]),
        constant("two2", 2.0), node("Pow", ["t9", "two2"], ["p13"]),
        node("Add", ["p11", "p13"], ["power"]), node("MatMul", ["power", "melW"], ["bands"]),
        node("Clip", ["bands", "floor"], ["clipped"]), node("Log", ["clipped"], ["log"]),
        constant("mul", 10.0), node("Mul", ["log", "mul"], ["m"]),
        constant("div", 2.3025851), node("Div", ["m", "div"], ["d"]),
        constant("offset", 0.0), node("Sub", ["d", "offset"], ["db"]),
        node("ReduceMax", ["db"], ["loudest"]), constant("range", 80.0), node("Sub", ["loudest", "range"], ["low"]),
        node("Cast", ["low"], ["lowf"]), node("Clip", ["db", "lowf"], ["y"]),
    ]
    inits = [tensor("wr", [1, 1, window], ramp, integer_weights), tensor("wi", [1, 1, window], ramp[::-1]),
             tensor("melW", [1, 32], [1.0] * 32), tensor("floor", [], [1e-10])]
    return model(nodes, inits)


def embedding(integer_weights=False):
    pool = [attribute("kernel_shape", ints=[2, 2]), attribute("strides", ints=[2, 2])]
    weights = [((i * 13) % 29 - 14) / 100.0 for i in range(96 * 9 * 4)]
    nodes = [
        node("Reshape", ["x", "shape"], ["r"]),
        node("MaxPool", ["r"], ["p1"], pool), node("MaxPool", ["p1"], ["p2"], pool), node("MaxPool", ["p2"], ["p3"], pool),
        node("Conv", ["p3", "w", "b"], ["c"], [attribute("pads", ints=[0, 0, 0, 0])]),
        node("LeakyRelu", ["c"], ["l"], [attribute("alpha", f=0.2)]),
        node("Max", ["l", "floor"], ["y"]),
        node("Reshape", ["y", "shape2"], ["out"]),
    ]
    inits = [tensor("w", [96, 1, 9, 4], weights, integer_weights), tensor("b", [96], [0.01] * 96),
             tensor("floor", [], [0.0]), tensor("shape", [4], [1, 1, 76, 32], True), tensor("shape2", [1], [96], True)]
    return model(nodes, inits)


def classifier(thresholds="thresholds 0.9 0.5\n", version=2):
    # Projection 2 x 96 at each of the 16 steps, hidden 3 x 32, output 2 labels x 3.
    shapes = [(2, 96), (3, 32), (2, 3)]
    out = b"orvalis-voice-classifier %d\nlabels back\tother\n" % version + thresholds.encode()
    out += b"".join(f"layer {r} {c}\n".encode() for r, c in shapes) + b"weights\n"
    for r, c in shapes:
        out += struct.pack("<%df" % (r * c), *[((i * 7) % 13 - 6) / 10.0 for i in range(r * c)])
        out += struct.pack("<%df" % r, *[0.1] * r)
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = [log_mel(), log_mel(integer_weights=True), embedding(), embedding(integer_weights=True)]
    seeds += [classifier(), classifier(""), classifier("thresholds 1.5 0.5\n"), classifier()[:500]]
    # The learnt decision layer (nine weights and a bias), and one with a value that is no number.
    layer = "decision " + " ".join(["0.5"] * 9) + " -1\n"
    seeds += [classifier(layer, 3), classifier(layer.replace("0.5", "nan", 1), 3)]
    # A model cut short in the middle of its weights.
    seeds.append(embedding()[:5000])
    for seed in seeds:
        with open(os.path.join(folder, hashlib.sha1(seed).hexdigest()), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
