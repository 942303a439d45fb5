"""The benchmark's workspace page: a chat workspace of about 200 KB with three scrolling panes.

A route module for the stand-in service (tests/e2e/service/server.py --routes). It takes the
workspace address, /app/kestrino, in place of the small demo page, so Kestrino loads it at launch
and the other contenders are pointed at the same address. The page is rendered on the server from
a fixed seed, as a real service renders its first screen, so every run draws the same thing.

On its load event the page posts the wall-clock time of that event (Date.now(), milliseconds since
the epoch) in the report's detail; the benchmark subtracts the time at which it spawned the
process. The same report carries the navigation's phases (Navigation Timing, as wall-clock
milliseconds), and a "paint" report follows for each paint timing entry the engine makes. The page keeps no timers of its own: whatever runs after load is the engine's and the
application's.
"""

import html
import random
import threading
from http import HTTPStatus

from service import WORKSPACE_HOST
from service.chat_data import (CHANNELS, COLORS, CURRENT, PEOPLE, PHRASES, REACTIONS, TOPICS,
                               WORKSPACE_NAME)

STYLE = """
:root { --side: #1d4b5a; --side-text: #d8e6ea; --accent: #e8a33d; --line: #dde3e6; }
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; font: 14px/1.45 "Noto Sans CJK JP", sans-serif; color: #1f2a30; }
body { display: grid; grid-template-columns: 240px 1fr 340px; grid-template-rows: 100%; }
.pane { overflow-y: auto; min-height: 0; }
#sidebar { background: var(--side); color: var(--side-text); padding: 12px 0; }
#sidebar h1 { font-size: 17px; margin: 0 16px 12px; color: #fff; }
#sidebar h2 { font-size: 12px; margin: 16px 16px 4px; opacity: .7; font-weight: normal; }
#sidebar a { display: block; padding: 3px 16px; color: inherit; text-decoration: none; white-space: nowrap; }
#sidebar a:hover { background: rgba(255,255,255,.08); }
#sidebar a.current { background: var(--accent); color: #222; font-weight: bold; }
#sidebar .badge { float: right; background: #c94f4f; color: #fff; border-radius: 8px; padding: 0 6px; font-size: 11px; }
#sidebar .dot { display: inline-block; width: 8px; height: 8px; border-radius: 50%; margin-right: 6px; background: #7a878d; }
#sidebar .dot.on { background: #3fb950; }
#main { display: flex; flex-direction: column; border-right: 1px solid var(--line); min-width: 0; }
#main > header, #thread > header { padding: 10px 16px; border-bottom: 1px solid var(--line); font-weight: bold; background: #fff; display: flex; gap: 12px; align-items: center; }
#main > header .topic { font-weight: normal; color: #5b6a71; font-size: 12px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
#messages { flex: 1; padding: 8px 0; }
.msg { display: grid; grid-template-columns: 40px 1fr; gap: 8px; padding: 6px 16px; }
.msg:hover { background: #f4f7f8; }
.avatar { width: 36px; height: 36px; border-radius: 6px; color: #fff; display: flex; align-items: center; justify-content: center; font-weight: bold; }
.who { font-weight: bold; } .when { color: #7a878d; font-size: 12px; margin-left: 6px; }
.text a { color: #1264a3; }
.text code { background: #f2f4f5; border: 1px solid #e1e5e7; border-radius: 3px; padding: 0 3px; font-size: 12px; }
.text pre { background: #f6f8f9; border: 1px solid #e1e5e7; border-radius: 4px; padding: 8px; margin: 4px 0; font-size: 12px; overflow-x: auto; }
.file { display: inline-flex; gap: 8px; align-items: center; border: 1px solid var(--line); border-radius: 6px; padding: 6px 10px; margin-top: 4px; background: #fff; }
.file .icon { width: 28px; height: 34px; border-radius: 3px; background: #4f81bd; color: #fff; font-size: 10px; display: flex; align-items: flex-end; justify-content: center; padding-bottom: 3px; }
.file .size { color: #7a878d; font-size: 12px; }
.reactions { display: flex; gap: 4px; margin-top: 4px; }
.reaction { border: 1px solid var(--line); border-radius: 10px; padding: 0 6px; font-size: 12px; background: #f8fafb; }
.reaction.mine { border-color: #1264a3; background: #e8f1f8; }
.replies { color: #2a6f97; font-size: 12px; cursor: pointer; }
.day { text-align: center; color: #7a878d; font-size: 12px; margin: 12px 0; border-top: 1px solid var(--line); line-height: 0; }
.day span { background: #fff; padding: 0 10px; }
#composer { border-top: 1px solid var(--line); padding: 10px 16px; }
#composer textarea { width: 100%; height: 56px; resize: none; border: 1px solid #b9c4c9; border-radius: 6px; padding: 6px; font: inherit; }
#composer .tools { display: flex; gap: 8px; margin-top: 6px; color: #5b6a71; font-size: 12px; }
#thread { background: #fbfcfc; }
#thread .msg { padding: 6px 12px; }
"""

SCRIPT = """
"use strict";
function report(fields) {
  const body = JSON.stringify(Object.assign({ href: location.href }, fields));
  return fetch("/e2e/report", { method: "POST", headers: { "Content-Type": "application/json" },
                                body, keepalive: true }).catch(() => {});
}
// The navigation's own phases, as wall-clock milliseconds, for the benchmark's launch timeline.
function navigationPhases() {
  const entry = performance.getEntriesByType("navigation")[0];
  const phases = {};
  if (!entry) return phases;
  for (const name of ["fetchStart", "domainLookupStart", "connectStart", "secureConnectionStart",
                      "requestStart", "responseStart", "responseEnd", "domInteractive",
                      "domContentLoadedEventStart", "loadEventStart"]) {
    if (entry[name] > 0) phases[name] = performance.timeOrigin + entry[name];
  }
  return phases;
}
window.addEventListener("load", () => {
  const loadedAt = Date.now();
  report({ event: "load", userAgent: navigator.userAgent, title: document.title,
           visibility: document.visibilityState,
           detail: { epochMs: loadedAt, sinceTimeOriginMs: performance.now(),
                     timeOriginMs: performance.timeOrigin, phases: navigationPhases(),
                     width: innerWidth, height: innerHeight,
                     elements: document.getElementsByTagName("*").length,
                     composer: rect(document.querySelector("#composer textarea")),
                     log: rect(document.getElementById("messages")) } });
});
function rect(element) {
  const r = element.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}
// When the engine painted the first content, as the page's paint timing reports it.
if (window.PerformanceObserver &&
    (PerformanceObserver.supportedEntryTypes || []).includes("paint")) {
  new PerformanceObserver(list => {
    for (const entry of list.getEntries()) {
      report({ event: "paint", detail: { name: entry.name,
                                         epochMs: performance.timeOrigin + entry.startTime } });
    }
  }).observe({ type: "paint", buffered: true });
}
// A chat client stops marking messages read when it is hidden; the benchmark logs it too.
document.addEventListener("visibilitychange",
                          () => report({ event: "visibility", visibility: document.visibilityState }));
window.addEventListener("kestrino:native-resume",
                        () => report({ event: "native-resume", visibility: document.visibilityState }));
// What a chat client does with its first screen: newest messages in view, times made relative,
// the composer growing with its text.
const log = document.getElementById("messages");
log.scrollTop = log.scrollHeight;
for (const t of document.querySelectorAll("time[data-minutes]")) {
  const m = Number(t.dataset.minutes);
  t.title = m < 60 ? m + " 分前" : Math.floor(m / 60) + " 時間前";
}
const box = document.querySelector("#composer textarea");
box.addEventListener("input", () => { box.style.height = "auto"; box.style.height = Math.min(200, box.scrollHeight) + "px"; });
document.getElementById("thread").addEventListener("click", event => {
  const reaction = event.target.closest(".reaction");
  if (reaction) reaction.classList.toggle("mine");
});
"""


def _sentence(rng):
    text = html.escape(rng.choice(PHRASES).replace("{t}", rng.choice(TOPICS)))
    if rng.random() < 0.35:
        text += " " + html.escape(rng.choice(PHRASES).replace("{t}", rng.choice(TOPICS)))
    return text


def _message(rng, name, when, minutes, thread=False):
    person = PEOPLE.index(name)
    parts = [f'<div class="msg"><div class="avatar" style="background:{COLORS[person % len(COLORS)]}">'
             f'{html.escape(name[0])}</div><div><div><span class="who">{html.escape(name)}</span>'
             f'<time class="when" data-minutes="{minutes}">{when}</time></div>'
             f'<div class="text">{_sentence(rng)}']
    roll = rng.random()
    if roll < 0.08:
        parts.append('<pre>$ make deploy ENV=staging\nbuilding 214 targets... done\n'
                     'uploading artifacts (38.2 MB)... done</pre>')
    elif roll < 0.18:
        parts.append(f' <code>{rng.choice(["git rebase -i", "kubectl get pods", "npm ci", "SELECT count(*)"])}</code>')
    elif roll < 0.26:
        ticket = rng.randrange(1000, 9999)
        parts.append(f' <a href="/app/kestrino/tickets/{ticket}">KST-{ticket}</a>')
    parts.append("</div>")
    if rng.random() < 0.07:
        kind = rng.choice(["PDF", "XLSX", "PNG", "ZIP"])
        parts.append(f'<div class="file"><div class="icon">{kind}</div><div>'
                     f'{html.escape(rng.choice(TOPICS))}_{rng.randrange(1, 40)}.{kind.lower()}'
                     f'<div class="size">{rng.randrange(12, 9000)} KB</div></div></div>')
    if rng.random() < 0.2:
        chosen = rng.sample(REACTIONS, rng.randrange(1, 4))
        parts.append('<div class="reactions">' + "".join(
            f'<span class="reaction{" mine" if rng.random() < 0.3 else ""}">{r} {rng.randrange(1, 9)}</span>'
            for r in chosen) + "</div>")
    if not thread and rng.random() < 0.18:
        parts.append(f'<div class="replies">{rng.randrange(1, 15)} 件の返信</div>')
    parts.append("</div></div>")
    return "".join(parts)


# What the interaction benchmark adds to a page: a caret that never blinks into view (so the only
# change near the composer is the letter typed), and with slow_ms an input handler that keeps the
# page's thread busy that long on every key, as a heavy chat client's handler might.
PROBE_STYLE = "#composer textarea { caret-color: transparent; }"
SLOW_SCRIPT = """
document.querySelector("#composer textarea").addEventListener("keydown", () => {
  const end = performance.now() + %d;
  while (performance.now() < end) {}
});
"""

# The page's own view of each key, for the key timeline (wall-clock milliseconds): the keydown
# handler, the input event, the first animation frame after it (the page's frame starting) and a
# task queued from that frame (the frame's script and layout done). Sent on F9, so that nothing
# goes to the network while keys are being timed.
TRACE_SCRIPT = """
const marks = [];
const at = () => performance.timeOrigin + performance.now();
const field = document.querySelector("#composer textarea");
field.addEventListener("keydown", event => {
  if (event.key === "F9") { report({ event: "key-marks", detail: { marks } }); return; }
  marks.push({ key: event.key, keydown: at(), eventStamp: performance.timeOrigin + event.timeStamp });
});
field.addEventListener("input", () => {
  const mark = marks[marks.length - 1];
  mark.input = at();
  requestAnimationFrame(() => { mark.frame = at(); setTimeout(() => { mark.afterFrame = at(); }, 0); });
});
"""


def render_page(messages=476, thread=70, channels=len(CHANNELS), probe=False, slow_ms=0,
                trace=False):
    """The page; without arguments the startup benchmark's. messages, thread and channels set the
    size of the log, the thread pane and the sidebar."""
    rng = random.Random(20240611)
    out = ['<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">'
           f'<title>{WORKSPACE_NAME} | ワークスペース</title>'
           '<meta name="viewport" content="width=device-width, initial-scale=1">'
           f"<style>{STYLE}{PROBE_STYLE if probe else ''}</style></head><body>"]
    out.append('<nav id="sidebar" class="pane" aria-label="チャンネル">'
               f'<h1>{WORKSPACE_NAME}</h1><h2>チャンネル</h2>')
    for channel in CHANNELS[:channels]:
        current = ' class="current"' if channel == CURRENT else ""
        badge = (f'<span class="badge">{rng.randrange(1, 20)}</span>'
                 if channel != CURRENT and rng.random() < 0.25 else "")
        out.append(f'<a{current} href="/app/kestrino/{html.escape(channel)}"># {html.escape(channel)}{badge}</a>')
    out.append("<h2>ダイレクトメッセージ</h2>")
    for index, person in enumerate(PEOPLE):
        on = " on" if rng.random() < 0.5 else ""
        out.append(f'<a href="/app/kestrino/dm/{index}"><span class="dot{on}"></span>{html.escape(person)}</a>')
    out.append("</nav>")

    out.append('<section id="main"><header><span># 開発</span><span class="topic">'
               'リリース前の確認事項はピン留めを見てください。障害時は #インフラ へ。</span></header>'
               '<div id="messages" class="pane" role="log">')
    minutes = 60 * 24 * 14
    for day in range((messages + 33) // 34):
        out.append(f'<div class="day"><span>6月{1 + day}日</span></div>')
        for i in range(min(34, messages - 34 * day)):
            when = f"{9 + i // 4:02d}:{rng.randrange(60):02d}"
            minutes = max(1, minutes - rng.randrange(10, 50))
            out.append(_message(rng, rng.choice(PEOPLE), when, minutes))
    out.append('</div><form id="composer" onsubmit="return false">'
               '<textarea placeholder="#開発 へのメッセージ"></textarea>'
               '<div class="tools"><span>太字</span><span>斜体</span><span>コード</span>'
               '<span>リンク</span><span>ファイル</span></div></form></section>')

    out.append('<aside id="thread" class="pane" aria-label="スレッド"><header>スレッド</header><div>')
    out.append(_message(rng, PEOPLE[0], "10:02", 300, thread=True))
    for i in range(thread):
        out.append(_message(rng, rng.choice(PEOPLE), f"10:{3 + i % 56:02d}", 290 - i, thread=True))
    out.append("</div></aside>")
    slow = SLOW_SCRIPT % slow_ms if slow_ms else ""
    out.append(f"<script>{SCRIPT}{slow}{TRACE_SCRIPT if trace else ''}</script></body></html>")
    return "".join(out).encode("utf-8")


PAGE = render_page()
# The interaction benchmark's pages, by name: (messages in the log, in the thread, channels).
SIZES = {"s300": (22, 6, 12), "s1500": (146, 16, 40), "s6000": (628, 70, len(CHANNELS))}

_lock = threading.Lock()
_served = {"page": PAGE}


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def chat_workspace(req):
        with _lock:
            page = _served["page"]
        req.send_body(200, page, "text/html; charset=utf-8")

    # The page the next launch gets: ?size=NAME&slow=MS&trace=1 (the interaction benchmark's), or none of
    # them for the startup benchmark's page.
    @router.route("POST", WORKSPACE_HOST, r"/bench/page")
    def choose_page(req):
        req.read_body()
        size = (req.query.get("size") or [""])[0]
        slow = int((req.query.get("slow") or ["0"])[0])
        trace = (req.query.get("trace") or ["0"])[0] == "1"
        if size and size not in SIZES:
            req.send_body(HTTPStatus.BAD_REQUEST, b"unknown size", "text/plain")
            return
        messages, thread, channels = SIZES[size] if size else (476, 70, len(CHANNELS))
        page = render_page(messages, thread, channels, probe=bool(size), slow_ms=slow,
                           trace=trace) if size else PAGE
        with _lock:
            _served["page"] = page
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")


if __name__ == "__main__":
    print(f"{len(PAGE)} bytes")
