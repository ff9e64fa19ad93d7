#!/usr/bin/python3
# What bounds the page's frame rate: the cost of a plain fill and of frame copies in headless
# Chromium's WebGL (SwiftShader) next to the desktop's GL (Mesa llvmpipe), in one run:
#   DISPLAY=:N bench/bench_web_fill.py BUILD_DIR
# BUILD_DIR holds bench_fill. Both sides draw the same frames at 640x480: a clear, QUADS
# full-window quads of a 256x256 texture modulated by a grey and added (GL_ONE, GL_ONE),
# COPIES copies of the 512x256 corner into a texture (as the blur does), and a wait until the
# frame is drawn (glFinish on the desktop; a one-pixel read-back in the page, whose frames run
# in one task so that Chromium's 60 Hz frame pacing does not count).
# The page is drawn two ways: as the demo's page now draws (canvas with alpha, held at 1 by a
# colour mask; RGBA copies) and as it did before (no alpha; RGB copies).
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402

SECONDS = 2.0
CASES = [(0, 0), (16, 0), (16, 8)]  # (quads, copies)

PAGE = r"""<!doctype html>
<canvas id="c" width="640" height="480"></canvas>
<script>
"use strict";
// run(alpha, quads, copies, ms): milliseconds per frame drawn for ms of wall time
function run(alpha, quads, copies, ms) {
  const canvas = document.createElement("canvas");
  canvas.width = 640;
  canvas.height = 480;
  document.body.appendChild(canvas);
  const gl = canvas.getContext("webgl", { preserveDrawingBuffer: true, alpha: alpha,
                                          antialias: false });
  const shader = (kind, text) => {
    const s = gl.createShader(kind);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
    "attribute vec2 p; varying vec2 t; void main() { t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }"));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
    "precision highp float; uniform sampler2D s; varying vec2 t;" +
    " void main() { gl_FragColor = vec4(0.5) * texture2D(s, t); }"));
  gl.bindAttribLocation(program, 0, "p");
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1]),
                gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  const texels = new Uint8Array(256 * 256 * 3);
  let seed = 1;
  for (let i = 0; i < texels.length; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    texels[i] = (seed >>> 16) & 63;
  }
  const picture = gl.createTexture(), copy = gl.createTexture();
  for (const t of [picture, copy]) {
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  }
  gl.bindTexture(gl.TEXTURE_2D, picture);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 256, 0, gl.RGB, gl.UNSIGNED_BYTE, texels);
  if (alpha) {
    gl.colorMask(false, false, false, true);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.colorMask(true, true, true, false);
    gl.clearColor(0, 0, 0, 0);
  }
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.ONE, gl.ONE);
  const pixel = new Uint8Array(4);
  const frame = () => {
    gl.clear(gl.COLOR_BUFFER_BIT);
    for (let i = 0; i < quads; i++) {
      gl.bindTexture(gl.TEXTURE_2D, picture);
      gl.drawArrays(gl.TRIANGLES, 0, 6);
      if (i < copies) {
        gl.bindTexture(gl.TEXTURE_2D, copy);
        gl.copyTexImage2D(gl.TEXTURE_2D, 0, alpha ? gl.RGBA : gl.RGB, 0, 0, 512, 256, 0);
      }
    }
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  };
  frame();
  let frames = 0;
  const start = performance.now();
  while (performance.now() - start < ms) {
    frame();
    frames++;
  }
  const per_frame = (performance.now() - start) / frames;
  const error = gl.getError();
  canvas.remove();
  gl.getExtension("WEBGL_lose_context").loseContext();
  if (error) throw new Error("GL error " + error);
  return per_frame;
}
</script>
"""


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench_web_fill.py BUILD_DIR")
    build = os.path.abspath(sys.argv[1])
    load = os.getloadavg()[0]
    out = subprocess.run([os.path.join(build, "bench_fill"), str(SECONDS)] +
                         ["%d:%d" % c for c in CASES], check=True, capture_output=True,
                         text=True).stdout
    desktop = {(int(q), int(c)): float(ms) for q, c, ms in (l.split() for l in out.splitlines())}
    page_ms = {}
    with tempfile.TemporaryDirectory(prefix="tiva-fill-") as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(PAGE)
        server = browser.Server(folder)
        try:
            with browser.Browser() as page:
                page.open(server.url + "index.html")
                for alpha in (True, False):
                    for q, c in CASES:
                        page_ms[(alpha, q, c)] = page.evaluate(
                            "run(%s, %d, %d, %d)" % ("true" if alpha else "false", q, c,
                                                     SECONDS * 1000))
        finally:
            server.close()
    print("| frame | desktop llvmpipe ms | page, alpha held at 1, RGBA copies ms | ratio |"
          " page, no alpha, RGB copies ms | ratio |")
    print("|---|---|---|---|---|---|")
    for q, c in CASES:
        d = desktop[(q, c)]
        a, b = page_ms[(True, q, c)], page_ms[(False, q, c)]
        print("| clear, %d quads, %d copies | %.2f | %.2f | %.2f | %.2f | %.2f |"
              % (q, c, d, a, d / a, b, d / b))

    def per(table, key_a, key_b, n):
        return (table[key_a] - table[key_b]) / n

    quad_d = per(desktop, (16, 0), (0, 0), 16)
    copy_d = per(desktop, (16, 8), (16, 0), 8)
    for alpha, name in ((True, "alpha held at 1, RGBA copies"), (False, "no alpha, RGB copies")):
        quad_p = per(page_ms, (alpha, 16, 0), (alpha, 0, 0), 16)
        copy_p = per(page_ms, (alpha, 16, 8), (alpha, 16, 0), 8)
        print("page (%s): %.2f ms a full-window quad (desktop %.2f: rate ratio %.2f), "
              "%.2f ms a 512x256 copy (desktop %.2f)"
              % (name, quad_p, quad_d, quad_d / quad_p, copy_p, copy_d))
    print("load average %.1f at the start, %.1f at the end (%d processors)"
          % (load, os.getloadavg()[0], os.cpu_count() or 0))


if __name__ == "__main__":
    main()
