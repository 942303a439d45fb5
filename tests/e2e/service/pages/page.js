// What every test page and frame shares with the test (tests/e2e/driver.py), served once as
// /e2e/page.js (service/workspace.py). A page loads it before its own script, after its
// elements.
"use strict";

// A fresh id per document: the test knows a page that stayed from one loaded again at the same
// address.
const instance = Math.random().toString(36).slice(2) + Date.now().toString(36);

// Tells the stand-in service what happens here (POST /e2e/report, one JSON line a report).
function report(event, detail) {
  const body = JSON.stringify({ event, href: location.href,
                                detail: Object.assign({ instance }, detail || {}) });
  return fetch("/e2e/report", { method: "POST", headers: { "Content-Type": "application/json" },
                                body, keepalive: true }).catch(() => {});
}

// Fixed places, so that the test can click the elements by the rectangles the page reports.
function rects() {
  const found = {};
  for (const element of document.querySelectorAll(".target, iframe, input[type=file]")) {
    const r = element.getBoundingClientRect();
    found[element.id] = [r.left, r.top, r.width, r.height];
  }
  return found;
}

// The test checks that the pointer is over the intended element before it clicks.
for (const element of document.querySelectorAll(".target, input[type=file]")) {
  element.addEventListener("mouseenter", () => report("hover", { id: element.id }));
}
document.addEventListener("click", (event) => {
  const element = event.target.closest(".target");
  if (element) report("click", { id: element.id });
}, true);

// Commands from the test, addressed to this document only (a long poll of /e2e/command), each
// passed to run; and where the page sees the pointer: with the screen position the test knows,
// that maps page coordinates to screen coordinates whatever bars the window puts above the page.
async function takeCommands(run) {
  let pointer = null;
  document.addEventListener("mousemove", (event) => {
    const first = pointer === null;
    pointer = { x: event.clientX, y: event.clientY };
    if (first) setTimeout(() => { report("pointer", pointer); pointer = null; }, 80);
  });
  let after = 0;
  for (;;) {
    try {
      const response = await fetch(`/e2e/command?instance=${instance}&after=${after}`,
                                   { cache: "no-store" });
      for (const command of await response.json()) {
        after = Math.max(after, command.seq);
        run(command);
      }
    } catch (error) {
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
  }
}
