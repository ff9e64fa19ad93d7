// The page's child process: decodes one music file with tiva_decode.js (web/decode_worker.cpp)
// and posts back {ok, channels, rate, gains, samples}, or {ok: false, why}. A decoder that
// traps on crafted bytes stops this worker's module, never the page; the page makes a fresh
// worker for every file.
"use strict";
let decoder;
try {
  importScripts("tiva_decode.js");
  decoder = createTivaDecode({ print: () => {}, printErr: () => {} });
} catch (e) { // the module could not be loaded: every file is answered with that
  decoder = Promise.reject(e);
  decoder.catch(() => {});
}

onmessage = async event => {
  let m = null, at = 0;
  try {
    m = await decoder;
    const bytes = new Uint8Array(event.data);
    at = m._malloc(Math.max(bytes.length, 1));
    if (!at) throw new Error("no memory for the file");
    m.HEAPU8.set(bytes, at);
    if (!m._tiva_decode_music(at, bytes.length)) {
      postMessage({ ok: false, why: "refused" });
      return;
    }
    const from = m._tiva_decoded_samples() >> 2;
    const samples = m.HEAPF32.slice(from, from + m._tiva_decoded_sample_count());
    const g = m._tiva_decoded_gains() >> 2;
    postMessage({ ok: true, channels: m._tiva_decoded_channels(), rate: m._tiva_decoded_rate(),
                  gains: Array.from(m.HEAPF32.subarray(g, g + 4)), samples: samples },
                [samples.buffer]);
  } catch (e) {
    postMessage({ ok: false, why: String(e) }); // a trap: this module is not used again
  }
};
