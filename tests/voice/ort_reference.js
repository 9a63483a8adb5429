// The speech front end's features computed by ONNX Runtime, for comparison with our own code.
//   node ort_reference.js ONNXRUNTIME_NODE MODELS SAMPLES MEL_OUT EMBEDDINGS_OUT
// SAMPLES: 16-bit little-endian mono at 16 kHz. Same chunking as the recogniser: steps of 1280
// samples, each with the 352 samples before it (zeros before the start); the log-mel values
// scaled as x / 10 + 2; an embedding of every 76 frames, 8 frames apart. Outputs: 32-bit floats.
'use strict';
const fs = require('fs');
const path = require('path');
const [runtime, models, samplesFile, melOut, embOut] = process.argv.slice(2);
const ort = require(runtime);

(async () => {
    const mel = await ort.InferenceSession.create(path.join(models, 'melspectrogram.onnx'));
    const emb = await ort.InferenceSession.create(path.join(models, 'embedding_model.onnx'));
    const bytes = fs.readFileSync(samplesFile);
    const count = Math.floor(bytes.length / 2);
    const context = 352, step = 1280;
    const samples = new Float32Array(context + count);
    for (let i = 0; i < count; ++i) samples[context + i] = bytes.readInt16LE(2 * i);
    const frames = [];
    for (let start = 0; start + context + step <= samples.length; start += step) {
        const chunk = samples.slice(start, start + context + step);
        const out = await mel.run({ [mel.inputNames[0]]: new ort.Tensor('float32', chunk, [1, chunk.length]) });
        const data = out[mel.outputNames[0]].data;
        for (let f = 0; f < data.length / 32; ++f) frames.push(Array.from(data.slice(32 * f, 32 * f + 32), (v) => v / 10 + 2));
    }
    fs.writeFileSync(melOut, Buffer.from(new Float32Array(frames.flat()).buffer));
    const embeddings = [];
    for (let s = 0; s + 76 <= frames.length; s += 8) {
        const win = new Float32Array(frames.slice(s, s + 76).flat());
        const out = await emb.run({ [emb.inputNames[0]]: new ort.Tensor('float32', win, [1, 76, 32, 1]) });
        embeddings.push(...out[emb.outputNames[0]].data);
    }
    fs.writeFileSync(embOut, Buffer.from(new Float32Array(embeddings).buffer));
})().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
