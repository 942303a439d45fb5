"""Pages of the acceleration benchmark (acceleration.py), a route module for the stand-in service.

Every contender loads the workspace address, /app/kestrino, as Kestrino does at launch; which page
it gets is the phase the benchmark set last with a POST to /app/kestrino/bench/phase:

    load, scroll  the startup benchmark's chat workspace (chat_workspace.py); for scroll, the page
                  also counts the wheel and scroll events of its message log from the first wheel
                  event on and reports them ("scroll-stats") 5.5 s later
    video         a 1280x720, 30 frames a second H.264/AAC clip (made by the benchmark with ffmpeg)
                  playing muted in a loop at 960x540; "playing" when it starts, "video-stats" 10 s
                  later with the frame counts of getVideoPlaybackQuality()
    probe         what a page can use: requestVideoFrameCallback (calls in 3 s of the same clip),
                  requestAnimationFrame's rate, WebGL 1 and 2 (context, renderer, frames a second
                  of a full-canvas shader), 2D canvas frames a second; one "probe" report

The media file is served from the folder given with the phase, in ranges, as a file service does.
"""

import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import chat_workspace  # noqa: E402
from service import WORKSPACE_HOST  # noqa: E402

STATE = {"phase": "load", "media": ""}

REPORT = """
function report(fields) {
  return fetch("/e2e/report", { method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify(Object.assign({ href: location.href }, fields)), keepalive: true })
    .catch(() => {});
}
"""

SCROLL = """<script>
"use strict";
(() => {
  const pane = document.getElementById("messages");
  let started = 0, wheels = 0, scrolls = 0;
  const from = pane.scrollTop;
  pane.addEventListener("wheel", () => {
    wheels++;
    if (started) return;
    started = performance.now();
    setTimeout(() => report({ event: "scroll-stats", detail: {
      wheels, scrolls, seconds: (performance.now() - started) / 1000,
      moved: Math.round(from - pane.scrollTop) } }), 5500);
  }, { passive: true });
  pane.addEventListener("scroll", () => { if (started) scrolls++; }, { passive: true });
})();
</script>"""

VIDEO = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>動画</title>
<style>body { margin: 0; background: #222; } video { display: block; margin: 20px auto; }</style>
</head><body><video id="v" muted loop playsinline width="960" height="540"
src="/app/kestrino/bench/media/clip.mp4"></video><script>
"use strict";
%(report)s
const video = document.getElementById("v");
window.addEventListener("load", () => {
  report({ event: "load", detail: { epochMs: Date.now() } });
  video.play().catch(error => report({ event: "video-error", detail: String(error) }));
});
function counts() {
  const quality = video.getVideoPlaybackQuality ? video.getVideoPlaybackQuality() : {};
  return { time: video.currentTime, total: quality.totalVideoFrames,
           qualityDropped: quality.droppedVideoFrames };
}
video.addEventListener("playing", () => {
  const first = counts();
  report({ event: "playing", detail: first });
  const started = performance.now();
  setTimeout(() => report({ event: "video-stats", detail: {
    first, last: counts(), seconds: (performance.now() - started) / 1000 } }), 10000);
}, { once: true });
</script></body></html>"""

PROBE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>調査</title></head><body>
<video id="v" muted loop playsinline width="480" height="270"
src="/app/kestrino/bench/media/clip.mp4"></video>
<canvas id="gl" width="1024" height="640"></canvas><canvas id="c2" width="1024" height="640"></canvas>
<script>
"use strict";
%(report)s
const wait = ms => new Promise(resolve => setTimeout(resolve, ms));
// Frames a second of draw(), called once per animation frame for the given time.
async function framesPerSecond(draw, ms) {
  let frames = 0;
  const start = performance.now();
  await new Promise(resolve => {
    const step = now => {
      draw(frames);
      frames++;
      if (now - start < ms) requestAnimationFrame(step); else resolve();
    };
    requestAnimationFrame(step);
  });
  return frames / ((performance.now() - start) / 1000);
}
async function videoFrameCallbacks() {
  const video = document.getElementById("v");
  const result = { available: typeof video.requestVideoFrameCallback === "function", calls: 0 };
  if (!result.available) return result;
  try { await video.play(); } catch (error) { result.error = String(error); return result; }
  const started = video.currentTime;
  let stop = false;
  const onFrame = (now, meta) => {
    result.calls++;
    result.presentedFrames = meta.presentedFrames;
    if (!stop) video.requestVideoFrameCallback(onFrame);
  };
  video.requestVideoFrameCallback(onFrame);
  await wait(3000);
  stop = true;
  result.played = video.currentTime - started;
  video.pause();
  return result;
}
function webgl(kind) {
  const canvas = document.createElement("canvas");
  const gl = canvas.getContext(kind);
  if (!gl) return { context: false };
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  return { context: true,
           renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER),
           version: gl.getParameter(gl.VERSION) };
}
// A full-canvas quad with a little arithmetic per pixel, as a map or chart layer draws.
async function webglSpeed() {
  const canvas = document.getElementById("gl");
  const gl = canvas.getContext("webgl");
  if (!gl) return null;
  const shader = (type, text) => {
    const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
    "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }"));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
    "precision mediump float; uniform float t; void main() {" +
    " vec2 q = gl_FragCoord.xy / 64.0; float v = sin(q.x + t) * cos(q.y - t);" +
    " gl_FragColor = vec4(0.5 + 0.5 * v, q.x / 16.0, 0.5, 1.0); }"));
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  const where = gl.getAttribLocation(program, "p");
  gl.enableVertexAttribArray(where);
  gl.vertexAttribPointer(where, 2, gl.FLOAT, false, 0, 0);
  const t = gl.getUniformLocation(program, "t");
  return framesPerSecond(frame => { gl.uniform1f(t, frame / 10); gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4); }, 3000);
}
// Shapes, text and an image each frame, as a chart or whiteboard redraws.
async function canvasSpeed() {
  const ctx = document.getElementById("c2").getContext("2d");
  const sprite = document.createElement("canvas");
  sprite.width = sprite.height = 256;
  const s = sprite.getContext("2d");
  for (let i = 0; i < 64; i++) { s.fillStyle = `hsl(${i * 5}, 70%%, 50%%)`; s.fillRect(i * 4, i * 4, 64, 64); }
  return framesPerSecond(frame => {
    ctx.clearRect(0, 0, 1024, 640);
    for (let i = 0; i < 600; i++) {
      ctx.fillStyle = `hsl(${(i * 7 + frame) %% 360}, 60%%, 55%%)`;
      ctx.beginPath();
      ctx.arc((i * 37 + frame * 3) %% 1024, (i * 53) %% 640, 6 + i %% 9, 0, 6.283);
      ctx.fill();
    }
    ctx.fillStyle = "#222";
    ctx.font = "14px sans-serif";
    for (let i = 0; i < 40; i++) ctx.fillText("売上 " + (i * frame), 10 + (i %% 8) * 120, 20 + Math.floor(i / 8) * 18);
    for (let i = 0; i < 8; i++) ctx.drawImage(sprite, i * 120, 400, 128, 128);
  }, 3000);
}
window.addEventListener("load", async () => {
  report({ event: "load", detail: { epochMs: Date.now() } });
  const result = {};
  result.videoFrameCallback = await videoFrameCallbacks();
  result.animationFrames = await framesPerSecond(() => {}, 2000);
  result.webgl = webgl("webgl");
  result.webgl2 = webgl("webgl2");
  result.webglFramesPerSecond = await webglSpeed();
  result.canvasFramesPerSecond = await canvasSpeed();
  report({ event: "probe", detail: result });
});
</script></body></html>"""


def register(router):
    @router.route("POST", WORKSPACE_HOST, r"/app/kestrino/bench/phase")
    def phase(req):
        STATE.update(json.loads(req.read_body() or b"{}"))
        req.send_body(200, json.dumps(STATE).encode(), "application/json")

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino/bench/media/(clip\.mp4)")
    def media(req):
        path = Path(STATE["media"]) / req.match.group(1)
        if not path.is_file():
            req.send_body(404, b"", "text/plain")
            return
        req.send_ranged(path.read_bytes(), "video/mp4")

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def page(req):
        phase = STATE["phase"]
        if phase == "video":
            body = (VIDEO % {"report": REPORT}).encode()
        elif phase == "probe":
            body = (PROBE % {"report": REPORT}).encode()
        elif phase == "scroll":
            body = chat_workspace.PAGE.replace(
                b"</body>", f"{SCROLL}</body>".encode())
        else:
            body = chat_workspace.PAGE
        req.send_body(200, body, "text/html; charset=utf-8")
