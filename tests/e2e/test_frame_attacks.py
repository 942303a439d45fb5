#!/usr/bin/env python3
"""A frame of an outside site in the workspace page cannot act as the user: with no user gesture
it opens nothing, starts no authentication and no download, and nothing it does puts another
site in the main window; what the user and the page itself do keeps working.

    test_frame_attacks.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The workspace page is service/pages/navigation.html at /app/kestrino/e2e/attack, whose frame
(service/pages/frame_attacks.html, on the outside host) does by script what the test tells it
through the page. The user's clicks are real pointer clicks (xdotool); the save dialog is read
through the accessibility bus.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import OUTSIDE_ORIGIN, SAVE_TITLE, WORKSPACE_ORIGIN, Page  # noqa: E402
from service import OUTSIDE_HOST  # noqa: E402

HERE = Path(__file__).resolve().parent
AUTHORIZE = driver.authorize_address("chosen-by-the-frame")


def setUpModule():
    driver.enter()


class FrameAttackTest(driver.PageCase):
    routes = (HERE / "service" / "guard_pages.py", driver.NAVIGATION_ROUTES)
    accessible = True
    start_path = "/app/kestrino/e2e/attack"

    def attacked_page(self):
        """A fresh workspace page whose outside frame has loaded and listens."""
        mark = self.driver.mark()
        page = self.fresh_page()
        self.driver.wait_report(
            "the outside frame loaded",
            lambda r: (r.get("event") == "load" and r.get("host") == OUTSIDE_HOST
                       and r.get("href") == f"{OUTSIDE_ORIGIN}/e2e/attack-frame"), mark)
        return page

    def outside_in_main_window(self, mark):
        """Outside pages that loaded as the main window's document since mark."""
        return [r["href"] for r in self.driver.loads_since(mark) if r.get("host") == OUTSIDE_HOST]

    def assert_nothing_happens(self, page, mark, opened, what):
        """Nothing handed to the browser or mail client, no authentication, no dialog, and the
        window still shows that very page."""
        self.dialogs.assert_none_for(self.quiet_seconds, what)
        self.assertEqual(self.box.opened()[opened:], [], f"{what}: handed to the desktop")
        self.assertEqual(self.outside_in_main_window(mark), [],
                         f"{what}: an outside page loaded in the main window")
        self.assert_page_stays(page, mark, what)

    def cancel_the_save_dialog(self):
        self.cancel_save_dialog(self.dialogs.wait(SAVE_TITLE, timeout=15))

    # Without a gesture, a frame gets nothing.

    def test_frame_setting_top_location_opens_nothing(self):
        page = self.attacked_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.in_frame(page, "five tries at top.location", do="top-location",
                             url=f"{OUTSIDE_ORIGIN}/e2e/landing?via=top-location",
                             times=5, every=600)
        self.assert_nothing_happens(page, mark, opened, "after top.location = outside, 5 times")

    def test_frame_script_clicks_on_links_open_nothing_and_start_no_authentication(self):
        outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via=forged"
        rows = (
            ("a target=_top outside link", dict(href=outside, target="_top")),
            ("a cancelled target=_top outside link, then top.location",
             dict(href=outside, target="_top", cancel=True, thenTop=True)),
            ("a mailto link", dict(href="mailto:someone@kestrino.test?subject=forged",
                                   target="_top")),
            ("a target=_top authorize link", dict(href=AUTHORIZE, target="_top")),
            ("a cancelled authorize link, then top.location",
             dict(href=AUTHORIZE, target="_top", cancel=True, thenTop=True)),
        )
        for what, click in rows:
            with self.subTest(what):
                page = self.attacked_page()
                opened, mark = len(self.box.opened()), self.driver.mark()
                self.driver.in_frame(page, f"the frame's click on {what}", do="forge-click",
                                     **click)
                self.assert_nothing_happens(page, mark, opened,
                                            f"after the frame's script clicked {what}")

    def test_forged_click_queued_in_advance_never_decides_the_users_real_click(self):
        # The frame reports a click for an address first; then the user really clicks a link of
        # the frame to that very address.
        rows = (("a plain link forged, the user clicks a target=_top link", "", "_top"),
                ("a target=_top link forged, the user clicks a plain link", "_top", ""))
        for n, (what, forged_target, real_target) in enumerate(rows):
            with self.subTest(what):
                page = self.attacked_page()
                outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via=queued-{n}"
                self.driver.in_frame(page, "the forged click", do="forge-click", href=outside,
                                     target=forged_target, cancel=True)
                self.driver.in_frame(page, "the frame's link set", do="set-link", href=outside,
                                     target=real_target)
                opened, mark = len(self.box.opened()), self.driver.mark()
                self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
                # Whatever comes of the click: the browser, or the outside page somewhere.
                sandbox.wait_until(
                    lambda: (len(self.box.opened()) > opened
                             or any(r.get("href") == outside for r in self.driver.since(mark))),
                    20, "anything coming of the user's click")
                time.sleep(self.quiet_seconds)
                self.assertEqual(self.outside_in_main_window(mark), [],
                                 f"{what}: the outside site loaded in the main window")
                if real_target == "_top":
                    # A real click on a link for the top frame: the browser gets it.
                    self.assertEqual(self.box.opened()[opened:], [outside])
                else:
                    # The frame navigates itself, and only the frame.
                    self.assertEqual(self.box.opened()[opened:], [],
                                     "the user's click on the frame's own link went to the "
                                     "browser: the forged click decided it")
                self.assert_page_stays(page, mark, what)

    def test_forged_download_click_on_the_pages_address_does_not_turn_reload_into_a_download(self):
        page = self.attacked_page()
        self.driver.in_frame(page, "the forged download click", do="forge-click",
                             href=page.href, download=True, cancel=True)
        mark = self.driver.mark()
        self.box.xdotool("windowraise", self.window)
        self.box.focus(self.window)
        time.sleep(0.5)
        self.box.xdotool("key", "--clearmodifiers", "ctrl+r")
        try:
            load = self.driver.wait_load(mark, page.href, timeout=15)
        except TimeoutError:
            self.fail(f"Ctrl+R did not reload the page; dialogs shown: {self.dialogs.shown()}")
        self.assertNotEqual(load["detail"]["instance"], page.instance)
        self.dialogs.assert_none_for(2, "after Ctrl+R")

    def test_hidden_attachment_frames_made_by_a_frame_save_nothing(self):
        page = self.attacked_page()
        names = [f"hidden-{n}.bin" for n in range(1, 6)]
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.in_frame(page, "five hidden attachment frames", do="attachments",
                             urls=[f"{OUTSIDE_ORIGIN}/e2e/attachment/{name}" for name in names])
        self.assert_nothing_happens(page, mark, opened, "after five hidden attachment frames")
        written = [str(p) for name in names for p in self.box.home.rglob(f"{name}*")]
        self.assertEqual(written, [], "a frame's attachment was written")

    def click_in_the_frame(self, page):
        """A real click in the frame that navigates nowhere: the user's activation there."""
        self.driver.in_frame(page, "the frame's link made inert", do="set-link",
                             href=f"{OUTSIDE_ORIGIN}/e2e/attack-frame#clicked")
        self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
        time.sleep(0.5)

    def test_a_frames_own_documents_never_fill_the_window(self):
        rows = (
            ("a real click on its target=_top link to its own blob", "blob-link", None),
            ("its blob as top.location, 4 s after a click in it", "top-once", "own-blob"),
            ("about:blank as top.location, 4 s after a click in it", "top-once", "about:blank"),
            ("a data document as top.location, 4 s after a click", "top-once",
             "data:text/html,%3Ctitle%3EKestrino%3C/title%3E%3Cinput%20type=password%3E"),
        )
        for what, command, url in rows:
            with self.subTest(what):
                page = self.attacked_page()
                opened, mark = len(self.box.opened()), self.driver.mark()
                if command == "blob-link":
                    self.driver.in_frame(page, "the frame's link to its blob", do="blob-link")
                    self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
                else:
                    self.click_in_the_frame(page)
                    self.driver.in_frame(page, what, do="top-once", url=url, after=4000)
                self.assert_nothing_happens(page, mark, opened, f"after {what}")
                self.assertEqual(self.box.xdotool("getwindowname", self.window).stdout.strip(),
                                 sandbox.APP_TITLE)

    def test_one_click_in_a_frame_is_not_lent_to_its_later_navigations(self):
        # The click starts a navigation of the frame that never gets its answer; later the frame
        # moves the top, with no gesture, through a redirect to an outside page.
        page = self.attacked_page()
        self.driver.in_frame(page, "the frame's link to a hanging address", do="set-link",
                             href=f"{OUTSIDE_ORIGIN}/e2e/hang")
        self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
        opened, mark = len(self.box.opened()), self.driver.mark()
        landing = f"{OUTSIDE_ORIGIN}/e2e/landing?via=borrowed"
        for n in range(3):
            self.driver.in_frame(page, "the frame's top.location through a redirect",
                                 do="top-once", after=1500,
                                 url=f"{OUTSIDE_ORIGIN}/e2e/redirect?to={landing}%26n={n}")
        self.assert_nothing_happens(page, mark, opened, "after the redirects")

    def test_an_unclicked_frame_sends_no_request_of_the_service_and_loads_no_page_of_it(self):
        for what, path in (("the service's logout", "/api/logout"),
                           ("a workspace deep link of the frame's choosing",
                            "/app/kestrino/e2e/room?invite=from-the-frame")):
            with self.subTest(what):
                page = self.attacked_page()
                opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
                self.driver.in_frame(page, f"top.location to {what}", do="top-once",
                                     url=WORKSPACE_ORIGIN + path)
                self.assert_nothing_happens(page, mark, opened, f"after top.location to {what}")
                sent = [r["path"] for r in self.driver.requests_to(sandbox.WORKSPACE_HOST, start)
                        if r.get("path", "").startswith(path.split("?")[0])]
                self.assertEqual(sent, [], f"{what}: the window sent the frame's request")

    def test_one_click_in_a_frame_buys_one_save_dialog_that_names_the_site(self):
        page = self.attacked_page()
        self.click_in_the_frame(page)
        self.driver.in_frame(page, "three hidden attachment frames", do="attachments",
                             urls=[f"{OUTSIDE_ORIGIN}/e2e/attachment/clicked-{n}.bin"
                                   for n in range(3)])
        dialog = self.dialogs.wait(f"{OUTSIDE_HOST} からのファイルを保存", timeout=15)
        self.shot(dialog, "frame-save-dialog")
        self.cancel_save_dialog(dialog)
        self.dialogs.assert_none_for(self.quiet_seconds, "after the first of three files")
        # A file that arrives after the click's time has passed asks nothing.
        time.sleep(4)
        self.driver.in_frame(page, "a later attachment", do="attachments",
                             urls=[f"{OUTSIDE_ORIGIN}/e2e/attachment/later.bin"])
        self.dialogs.assert_none_for(self.quiet_seconds, "after a file 4 s after the click")

    def test_the_pages_own_blob_document_still_shows_in_the_window(self):
        page = self.attacked_page()
        mark = self.driver.mark()
        self.driver.command(page, do="open-own-blob")
        self.driver.wait_report("the page's own blob document",
                                lambda r: r.get("event") == "blob-document", mark, timeout=15)

    # What the user and the page itself do keeps working.

    def test_real_click_on_a_top_link_in_the_frame_opens_the_browser(self):
        page = self.attacked_page()
        outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via=frame-top-link"
        self.driver.in_frame(page, "the frame's link set", do="set-link", href=outside,
                             target="_top")
        opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
        self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
        self.assertEqual(self.driver.wait_opened(opened), [outside])
        self.assertEqual([r["path"] for r in self.driver.requests_to(OUTSIDE_HOST, start)
                          if r.get("path", "").startswith("/e2e/landing")], [],
                         "the window itself requested the address it handed to the browser")
        self.assert_page_stays(page, mark, "after a real click on a target=_top frame link")

    def test_the_pages_own_downloads_still_ask_where_to_save(self):
        page = self.attacked_page()
        mark = self.driver.mark()
        self.driver.set_link(page, "link-custom",
                             f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/attachment/own.bin",
                             download=True)
        self.driver.click(page, "link-custom")
        self.cancel_the_save_dialog()

        # A file the page makes itself, saved by a library through a script-made click.
        self.driver.send(page, "the page's own export", do="save-blob", name="notes.txt",
                         text="メモ\n")
        self.cancel_the_save_dialog()
        self.assertEqual(self.driver.since(mark, "load"), [])
        self.assertEqual(Page(self.driver.ping(page)).instance, page.instance)


class FrameContextMenuTest(driver.WindowCase):
    """"リンクを開く" in the context menu of a frame's link is the user's gesture for that link."""

    routes = FrameAttackTest.routes
    start_path = FrameAttackTest.start_path
    extra_hosts = (OUTSIDE_HOST,)
    attacked_page = FrameAttackTest.attacked_page

    def open_link_from_the_menu(self, page):
        popover, menu = self.open_context_menu(page, "frame", hover_host=OUTSIDE_HOST)
        self.assertIsNotNone(menu, "no context menu on the frame's link")
        self.click_item(popover, menu, "リンクを開く")

    def test_open_link_on_a_frames_outside_top_link_reaches_the_browser_once_and_nothing_else(self):
        page = self.attacked_page()
        outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via=open-link"
        self.driver.in_frame(page, "the frame's link set", do="set-link", href=outside,
                             target="_top")
        opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
        self.open_link_from_the_menu(page)
        self.assertEqual(self.driver.wait_opened(opened), [outside])
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [outside])
        self.assertEqual([r["path"] for r in self.driver.requests_to(OUTSIDE_HOST, start)
                          if r.get("path", "").startswith("/e2e/landing")], [],
                         "the window itself requested the link's address")
        self.assert_page_stays(page, mark, "after リンクを開く on the frame's link")

    def test_open_link_on_a_frames_link_to_its_own_blob_does_nothing(self):
        page = self.attacked_page()
        self.driver.in_frame(page, "the frame's link to its blob", do="blob-link")
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.open_link_from_the_menu(page)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [])
        self.assert_page_stays(page, mark, "after リンクを開く on the frame's blob link")


if __name__ == "__main__":
    driver.main()
