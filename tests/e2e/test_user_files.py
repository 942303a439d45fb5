#!/usr/bin/env python3
"""Files the user hands to the page: a real drag from another program onto the page, and a
picture another program copied pasted into a text field. The engine gives the page neither; the
window hands over exactly those files, to the workspace's own top document only.

    test_user_files.py --binary path/to/kestrino [--artifacts DIR] [unittest options] [Class]

The other program is drag_source.py (GTK 4); xdotool drives the drag with the X pointer, the
whole XDND exchange between the two programs being real.
"""

import hashlib
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import driver  # noqa: E402
import sandbox  # noqa: E402
from test_desktop import START, DesktopCase  # noqa: E402

# The page's listeners: what each drop and paste carried, contents included (as a digest).
LISTEN = """
const describe = async (transfer) => Promise.all([...transfer.files].map(async (file) => {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  const described = {name: file.name, size: file.size, type: file.type,
    sha256: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('')};
  if (file.type.startsWith('image/')) {
    const bitmap = await createImageBitmap(file);
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    Object.assign(described, {width: bitmap.width, height: bitmap.height,
                              pixel: [...context.getImageData(5, 5, 1, 1).data]});
  }
  return described;
}));
if (!window.listening) {
  window.listening = true;
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    const files = await describe(event.dataTransfer);
    // Shown as well, for the screenshot.
    document.getElementById('field').value =
      'dropped: ' + files.map((f) => `${f.name} (${f.size} B)`).join(', ');
    report('dropped', {target: event.target.id, types: [...event.dataTransfer.types], files,
                       uris: event.dataTransfer.getData('text/uri-list')});
  });
  document.addEventListener('paste', async (event) => {
    report('pasted', {target: event.target.id, files: await describe(event.clipboardData)});
  });
}
return 'listening';
"""


def setUpModule():
    driver.enter()


def png(width, height, rgb):
    import struct
    import zlib
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                               0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class UserFilesTest(DesktopCase):
    def setUp(self):
        self.folder = self.box.home / "files" / self.id().rsplit(".", 1)[-1]
        self.folder.mkdir(parents=True)

    def source(self, *args):
        """drag_source.py with these arguments, its window moved to the screen's right."""
        proc = self.box.children.spawn(
            "drag-source", ["/usr/bin/python3", str(HERE / "drag_source.py"), *args],
            env=self.box.env, stdout=subprocess.PIPE)
        self.addCleanup(proc.terminate)
        self.assertEqual(sandbox.read_line(proc.stdout, 20, "the drag source"), "ready")
        window = sandbox.wait_until(
            lambda: self.box.xdotool("search", "--onlyvisible", "--pid", str(proc.pid),
                                     check=False).stdout.split(), 10, "the source's window")[-1]
        self.box.xdotool("windowmove", window, "1400", "100")
        time.sleep(0.5)
        return window


    def drag(self, source, to):
        """A press on the source's label, a move across to the point, a release there."""
        geometry = self.box.window_geometry(source)
        start = (geometry["X"] + geometry["WIDTH"] // 2, geometry["Y"] + geometry["HEIGHT"] // 2)
        self.box.xdotool("mousemove", str(start[0]), str(start[1]))
        time.sleep(0.3)
        self.box.xdotool("mousedown", "1")
        steps = 12
        for step in range(1, steps + 1):
            x = start[0] + (to[0] - start[0]) * step // steps
            y = start[1] + (to[1] - start[1]) * step // steps
            self.box.xdotool("mousemove", str(x), str(y))
            time.sleep(0.1)
        time.sleep(0.5)
        self.box.xdotool("mouseup", "1")

    def test_files_dropped_from_another_program_reach_the_page_whole_and_nothing_else(self):
        page = self.fresh_page()
        self.assertEqual(self.evaluate(page, LISTEN), "listening")
        notes = "週次の議事録\n".encode() * 2000
        picture = png(40, 30, (200, 30, 30))
        (self.folder / "議事録.txt").write_bytes(notes)
        (self.folder / "screen shot.png").write_bytes(picture)
        (self.folder / "folder").mkdir()
        (self.folder / "beside.txt").write_text("not handed over")
        source = self.source("--drag", str(self.folder / "議事録.txt"),
                             str(self.folder / "screen shot.png"), str(self.folder / "folder"))
        mark = self.driver.mark()
        self.drag(source, self.driver.screen_point(page, "field"))
        dropped = self.page_event("dropped", mark)
        time.sleep(0.5)
        self.box.screenshot(self.window, name="dropped")
        self.assertEqual(dropped["target"], "field")
        self.assertEqual(dropped["types"], ["Files"])
        # The two files, byte for byte; the folder is not walked, nothing beside them is read.
        self.assertEqual(sorted((f["name"], f["size"], f["sha256"], f["type"])
                                for f in dropped["files"]),
                         sorted([("議事録.txt", len(notes), sha256(notes), "text/plain"),
                                 ("screen shot.png", len(picture), sha256(picture),
                                  "image/png")]))
        shot = next(f for f in dropped["files"] if f["name"] == "screen shot.png")
        self.assertEqual((shot["width"], shot["height"], shot["pixel"]), (40, 30, [200, 30, 30, 255]))
        time.sleep(1)
        self.assertEqual(len(self.driver.since(mark, "dropped")), 1, "the drop came twice")

    def test_a_link_dragged_from_a_browser_reaches_the_page_as_its_address(self):
        page = self.fresh_page()
        self.evaluate(page, LISTEN)
        link = "https://outside.example/資料?id=7"
        source = self.source("--drag-link", link)
        mark = self.driver.mark()
        self.drag(source, self.driver.screen_point(page, "field"))
        dropped = self.page_event("dropped", mark)
        self.assertEqual(dropped["files"], [])
        self.assertIn("text/uri-list", dropped["types"])
        # The address as the link gave it (the engine's own drop has no data for the uri-list).
        self.assertEqual(dropped["uris"], link)

    def test_a_drop_onto_a_frame_of_another_site_gives_nobody_the_files(self):
        page = self.fresh_page(START + "?frame=autoplay")
        self.evaluate(page, LISTEN)
        (self.folder / "secret.txt").write_text("for the workspace only")
        source = self.source("--drag", str(self.folder / "secret.txt"))
        mark = self.driver.mark()
        self.drag(source, self.driver.screen_point(page, "frame"))
        time.sleep(3)
        self.assertEqual(self.driver.since(mark, "dropped"), [])
        # The frame reports nothing either: its page has no listener that could, and the engine
        # never saw the drop.
        self.assertEqual([r for r in self.driver.since(mark) if r.get("host") != sandbox.WORKSPACE_HOST
                          and r.get("event") not in ("hover", "pointer")], [])

    def test_the_pages_own_drag_naming_a_file_gives_the_page_no_file(self):
        # The engine's hole that its fix closed: a page drags a uri-list naming any path and
        # receives its own drop. Such a drag stays the engine's, which hands over no file.
        page = self.fresh_page()
        self.evaluate(page, LISTEN)
        secret = self.folder / "secret.txt"
        secret.write_text("never the page's")
        self.evaluate(page, f"""
            const handle = document.createElement('div');
            handle.className = 'target';
            handle.id = 'handle';
            handle.draggable = true;
            handle.textContent = 'drag';
            handle.style.cssText = 'left:20px;top:300px;width:120px;height:40px;background:#fff';
            handle.addEventListener('dragstart', (event) => {{
              event.dataTransfer.setData('text/uri-list', {secret.as_uri()!r});
              event.dataTransfer.setData('text/plain', {str(secret)!r});
            }});
            document.body.append(handle);""")
        mark = self.driver.mark()
        start = self.driver.screen_point(page, "handle")
        to = self.driver.screen_point(page, "field")
        self.box.xdotool("mousemove", str(start[0]), str(start[1]))
        self.box.xdotool("mousedown", "1")
        for step in range(1, 11):
            self.box.xdotool("mousemove", str(start[0] + (to[0] - start[0]) * step // 10),
                             str(start[1] + (to[1] - start[1]) * step // 10))
            time.sleep(0.1)
        time.sleep(0.5)
        self.box.xdotool("mouseup", "1")
        dropped = self.page_event("dropped", mark)
        self.assertEqual(dropped["files"], [])
        self.assertNotIn("Files", dropped["types"])

    def test_a_picture_pasted_into_a_field_reaches_its_paste_handler_as_a_file(self):
        page = self.fresh_page()
        self.evaluate(page, LISTEN)
        picture = png(24, 16, (30, 120, 220))
        (self.folder / "copied.png").write_bytes(picture)
        self.source("--copy-image", str(self.folder / "copied.png"))
        self.driver.click(page, "field")
        mark = self.driver.mark()
        self.keys("ctrl+v")
        # The engine's own paste event comes first: with no file on WebKitGTK 2.50, where the
        # window follows it with the picture, and with the picture on 2.54, where it does not.
        first = self.page_event("pasted", mark)
        self.assertEqual(first["target"], "field")
        with_file = self.page_event("pasted", mark, lambda d: d["files"])
        self.assertEqual(with_file["target"], "field")
        [pasted] = with_file["files"]
        self.assertEqual((pasted["name"], pasted["type"]), ("image.png", "image/png"))
        # The picture itself, encoded again by the window: its size and pixels are the copied ones.
        self.assertEqual((pasted["width"], pasted["height"], pasted["pixel"]),
                         (24, 16, [30, 120, 220, 255]))
        # One picture, whoever handed it over: never twice.
        time.sleep(1.5)
        self.assertEqual(len([r for r in self.driver.since(mark, "pasted")
                              if r["detail"]["files"]]), 1)


if __name__ == "__main__":
    driver.main()
